#include "workflow/keslave.h"

#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/displayname.h"
#include "workflow/core/journal.h"
#include "workflow/core/namepattern.h"
#include "workflow/core/preview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>

#include <cstdio>

KeSlave::KeSlave(MainWidget *window) : QObject(nullptr), mainWindow(window)
{
    QProgressBar *bar = mainWindow->ProgressBar;
    bar->reset();
    bar->setTextVisible(true);
    bar->setRange(0, 10);
    bar->setValue(10);
    bar->setValue(0);
    installUndoShortcut();
}

int KeSlave::opendir(const QByteArray &path, int clear)
{
    MainWidget *w = mainWindow;
    w->ProgressBar->setValue(0);
    if (path.isNull())
        return 0;

    // With no directory open the list holds a placeholder or a finished rename's rest, never
    // entries to append to.
    if (clear || !directoryOpen) {
        w->SourceList->clear();
        w->TargetList->clear();
        w->entryDirectories.clear();
        w->TargetList->insertItem(tr("There is not correct control string.").toStdString());
    }

    DirectoryListing listing = listDirectory(path.toStdString(), w->Recursive->isChecked());
    for (const DirectoryListing::Read &read : listing.reads) {
        // Shown by the same rule as in the lists, so that a folder name cannot drive the terminal.
        std::fprintf(stdout, "Reading directory :%s\n",
                     displayName(read.path).toUtf8().constData());
        std::fflush(stdout);
        if (read.readable)
            continue;
        std::fprintf(stderr, "Cannot open the directory\n");
        QMessageBox::warning(w, tr("Error"), tr("I Could not open the directory"));
    }
    if (!listing.readable())
        return -1;

    // Rows are appended after what the list holds; the directories' rows count from there.
    const int first = w->SourceList->count();
    std::vector<QByteArray> directories;
    directories.reserve(listing.reads.size());
    for (const DirectoryListing::Read &read : listing.reads)
        directories.emplace_back(read.path.data(), qsizetype(read.path.size()));
    w->entryDirectories.reserve(first + qsizetype(listing.names.size()));
    for (size_t read : listing.readOf)
        w->entryDirectories.append(directories[read]); // shared, one copy per directory

    std::vector<std::string> rows;
    if (first > 0)
        rows = w->SourceList->names()->rows();
    if (rows.empty())
        rows = std::move(listing.names);
    else
        rows.insert(rows.end(), std::make_move_iterator(listing.names.begin()),
                    std::make_move_iterator(listing.names.end()));
    w->SourceList->setItems(std::move(rows));

    directoryRows.clear();
    for (int row : listing.directoryRows)
        directoryRows.push_back(first + row);
    w->SourceList->selectAll(true);
    directoryOpen = 1;
    rememberDirectory(path);
    openedPath = path;
    return 0;
}

int KeSlave::open_from_dialog()
{
    QFileDialog dialog(mainWindow);
    dialog.setObjectName(tr("name"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (const QString start = dialogStart(); !start.isEmpty())
        dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 0;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return 0;
    return opendir(QFile::encodeName(chosen), 1);
}

int KeSlave::sfilter()
{
    if (!directoryOpen)
        return 0;
    MainWidget *w = mainWindow;
    w->ProgressBar->setValue(0);
    NamePattern pattern(w->FilterLineEdit->text().toUtf8().toStdString());
    switch (pattern.status()) {
    case NamePattern::Status::CompileError:
        QMessageBox::warning(w, QStringLiteral("Error"),
                             QStringLiteral("%1 %2: %3\n")
                                 .arg(tr("Error in regex at offset "))
                                 .arg(pattern.errorOffset())
                                 .arg(QString::fromStdString(pattern.errorMessage())));
        return 0;
    case NamePattern::Status::JitError:
        QMessageBox::warning(w, QStringLiteral("Error"),
                             QStringLiteral("%1: %2\n")
                                 .arg(tr("Error while studing regex:"),
                                      QString::fromStdString(pattern.errorMessage())));
        return 0;
    case NamePattern::Status::Ok:
        break;
    }
    const std::vector<std::string> &names = w->SourceList->names()->rows();
    const NamePattern::Filtered filtered = pattern.filter(names);
    if (filtered.tooCostly) {
        QMessageBox::warning(
            w, QStringLiteral("Error"),
            QStringLiteral("%1\n%2\n")
                .arg(tr("The pattern is too costly for these names. Matching gave up at:"),
                     displayName(names[filtered.costlyName])));
        return 0;
    }
    w->SourceList->setSelectionMask(filtered.mask);
    return 0;
}

int KeSlave::smodify()
{
    if (!directoryOpen)
        return 0;
    MainWidget *w = mainWindow;
    const QByteArray controlString = w->ControlString->currentText().toUtf8();
    w->ProgressBar->setValue(0);
    const bool rejected = computePreviewInto(
        spareRows, std::string_view(controlString.constData(), size_t(controlString.size())),
        w->SourceList->names()->rows(), w->entryDirectories, w->SourceList->selectionMask(),
        w->ShowUnsel->isChecked());
    if (!rejected) {
        w->TargetList->swapItems(spareRows);
        return 0;
    }
    std::vector<std::string> row{tr("There is not correct control string.").toStdString()};
    w->TargetList->swapItems(row);
    // Keep the larger set of strings for the next preview to refill.
    if (row.size() > spareRows.size())
        spareRows.swap(row);
    return 1;
}

int KeSlave::unseldirs()
{
    if (!directoryOpen)
        return 0;
    MainWidget *w = mainWindow;
    w->ProgressBar->setValue(0);
    // The box as it is now decides: a recursive read lists no directories.
    if (w->Recursive->isChecked())
        return 0;
    std::vector<char> mask = w->SourceList->selectionMask();
    for (int row : directoryRows)
        if (row >= 0 && size_t(row) < mask.size())
            mask[size_t(row)] = 0;
    w->SourceList->setSelectionMask(mask);
    return 0;
}

int KeSlave::popp(int, const QPoint &globalPos)
{
    auto *menu = new QMenu(mainWindow);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    // Each right click makes a new menu; it goes when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Select all"), this, &KeSlave::selall);
    menu->addAction(tr("UnSelect All"), this, &KeSlave::dselall);
    QAction *invert =
        menu->addAction(tr("Invert selection"), mainWindow->SourceList, &ListBox::invertSelection);
    // As the inv button does, the preview follows the inverted selection.
    connect(invert, &QAction::triggered, this, &KeSlave::smodify);
    menu->addSeparator();
    menu->addAction(tr("Unselect Directories"), this, &KeSlave::unseldirs);
    menu->addSeparator();
    menu->addAction(tr("Free list!"), this, &KeSlave::closedir);
    menu->addSeparator();
    menu->addAction(tr("Undo last rename"), this, &KeSlave::undoLast);
    menu->addAction(tr("Clear history"), this, &KeSlave::clearhistory);
    menu->popup(globalPos);
    return smodify();
}

int KeSlave::selall()
{
    if (!directoryOpen)
        return 0;
    mainWindow->SourceList->selectAll(true);
    return smodify();
}

int KeSlave::dselall()
{
    if (!directoryOpen)
        return 0;
    mainWindow->SourceList->selectAll(false);
    return smodify();
}

int KeSlave::closedir()
{
    if (!directoryOpen)
        return 0;
    mainWindow->SourceList->clear();
    mainWindow->entryDirectories.clear();
    directoryOpen = 0;
    return 0;
}
