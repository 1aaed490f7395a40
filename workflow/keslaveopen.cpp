#include "workflow/keslave.h"

#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/core/openplan.h"

#include <QDir>
#include <QFile>

int KeSlave::openpaths(const QByteArrayList &paths)
{
    std::vector<std::string> given;
    given.reserve(size_t(paths.size()));
    for (const QByteArray &path : paths)
        given.push_back(path.toStdString());
    const OpenPlan plan = planOpen(given, QFile::encodeName(QDir::currentPath()).toStdString());

    int result = 0;
    // Reading a path that is not there shows the usual box; done first, since such a read
    // empties the lists.
    for (const std::string &path : plan.missing)
        result = opendir(QByteArray::fromStdString(path), 1);
    bool first = true;
    for (const OpenPlan::Read &read : plan.reads) {
        if (opendir(QByteArray::fromStdString(read.directory), first ? 1 : 0) != 0)
            result = -1;
        else
            first = false;
    }
    if (first)
        return result;

    ListBox *list = mainWindow->SourceList;
    std::vector<char> mask(size_t(list->count()), 0);
    for (int row = 0; row < list->count() && row < mainWindow->entryDirectories.size(); ++row)
        mask[size_t(row)] =
            plan.selects(mainWindow->entryDirectories.at(row).toStdString(), list->bytes(row));
    list->setSelectionMask(mask);
    return result;
}
