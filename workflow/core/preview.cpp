#include "workflow/core/preview.h"

#include "engine/controlstringengine.h"

PreviewResult computePreview(std::string_view controlString, const std::vector<std::string> &names,
                             const QByteArrayList &directories, const std::vector<char> &selected,
                             bool showUnselected)
{
    PreviewResult result;
    ControlStringEngine engine;
    engine.load(controlString);
    result.rows.reserve(names.size());
    std::string path;
    int counter = 0;
    for (size_t row = 0; row < names.size(); ++row) {
        const std::string &name = names[row];
        if (row >= selected.size() || !selected[row]) {
            if (showUnselected)
                result.rows.push_back(name);
            continue;
        }
        path.clear();
        if (row < size_t(directories.size()))
            path.append(directories[qsizetype(row)].constData(),
                        size_t(directories[qsizetype(row)].size()));
        path += '/';
        path += name;
        std::string newName = engine.apply(name, path, counter);
        if (engine.failed()) {
            result.rejected = true;
            result.rows.clear();
            return result;
        }
        result.rows.push_back(std::move(newName));
        ++counter;
    }
    return result;
}
