#include "workflow/core/preview.h"

#include "engine/controlstringengine.h"

PreviewResult computePreview(std::string_view controlString, const std::vector<std::string> &names,
                             const QByteArrayList &directories, const std::vector<char> &selected,
                             bool showUnselected)
{
    PreviewResult result;
    result.rejected = computePreviewInto(result.rows, controlString, names, directories, selected,
                                         showUnselected);
    if (result.rejected)
        result.rows.clear();
    return result;
}

bool computePreviewInto(std::vector<std::string> &rows, std::string_view controlString,
                        const std::vector<std::string> &names, const QByteArrayList &directories,
                        const std::vector<char> &selected, bool showUnselected)
{
    ControlStringEngine engine;
    engine.load(controlString);
    size_t filled = 0;
    const auto put = [&](const std::string &text) {
        if (filled < rows.size())
            rows[filled].assign(text);
        else
            rows.push_back(text);
        ++filled;
    };
    std::string path;
    int counter = 0;
    for (size_t row = 0; row < names.size(); ++row) {
        const std::string &name = names[row];
        if (row >= selected.size() || !selected[row]) {
            if (showUnselected)
                put(name);
            continue;
        }
        path.clear();
        if (row < size_t(directories.size()))
            path.append(directories[qsizetype(row)].constData(),
                        size_t(directories[qsizetype(row)].size()));
        path += '/';
        path += name;
        const std::string newName = engine.apply(name, path, counter);
        if (engine.failed())
            return true; // the rows are left as they are, to be refilled next time
        put(newName);
        ++counter;
    }
    rows.resize(filled);
    return false;
}
