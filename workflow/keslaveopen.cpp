/*
 * Opens the paths given at start. planOpen sorts them into missing ones and directories to read;
 * opendir gathers the directories into one list, and a mask then selects the rows the plan asks
 * for before smodify runs.
 */
#include "workflow/keslave.h"

#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/core/displayname.h"
#include "workflow/core/openplan.h"
#include "workflow/plainbox.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int KeSlave::openpaths(const QByteArrayList &paths)
{
    std::vector<std::string> given;
    given.reserve(size_t(paths.size()));
    for (const QByteArray &path : paths)
        given.push_back(path.toStdString());
    const OpenPlan plan = planOpen(given, QFile::encodeName(QDir::currentPath()).toStdString());

    int result = 0;
    // The box a failed read shows, without the read: the window stays as it starts.
    for (const std::string &missing : plan.missing) {
        std::fprintf(stderr, "Cannot open the directory\n");
        warnPlain(mainWindow, tr("Error"),
                  tr("I Could not open the directory") + QLatin1Char('\n') + displayName(missing));
        result = -1;
    }
    bool first = true;
    for (const OpenPlan::Read &read : plan.reads) {
        // Only the first successful read clears the list, and later ones add to it. If the first
        // of three fails, the second clears and the third adds.
        if (opendir(QByteArray::fromStdString(read.directory), first ? 1 : 0) != 0)
            result = -1;
        else
            first = false;
    }
    // Still set when no directory could be read.
    if (first)
        return result;
    // The tree shows where the list comes from, not where the last start left it.
    mainWindow->dirView->setDir(QByteArray::fromStdString(plan.reads.front().directory));

    ListBox *list = mainWindow->SourceList;
    std::vector<char> mask(size_t(list->count()), 0);
    // Rows without a known directory stay unselected.
    for (int row = 0; row < list->count() && row < mainWindow->entryDirectories.size(); ++row)
        mask[size_t(row)] =
            plan.selects(mainWindow->entryDirectories.at(row).toStdString(), list->bytes(row));
    list->setSelectionMask(mask);
    smodify();
    return result;
}
