#include "workflow/keslave.h"

#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/displayname.h"
#include "workflow/core/journal.h"
#include "workflow/core/namepattern.h"
#include "workflow/core/preview.h"
#include "workflow/core/problemtext.h"
#include "workflow/core/sortorder.h"
#include "workflow/core/workerpool.h"
#include "workflow/plainbox.h"
#include "workflow/presetslave.h"

#include "workflow/stopguard.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <future>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Reads on a worker thread. A read that is not done within waitMs keeps the window painting,
// shows its count of entries on the progress bar and can be stopped; the rows reach the
// widgets only at the end, on this thread.
DirectoryListing readWatched(MainWidget *w, const std::string &path, bool recursive, int waitMs,
                             SortOrder order)
{
    auto control = std::make_shared<ReadControl>();
    std::future<DirectoryListing> result =
        std::async(std::launch::async, [path, recursive, control, order] {
            DirectoryListing read = listDirectory(path, recursive, control.get());
            // A listing comes in name order; any other is put while the window still waits.
            if (order != SortOrder())
                sortListing(read, order, WorkerPool::shared());
            return read;
        });
    const auto done = [&] {
        return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    if (result.wait_for(std::chrono::milliseconds(std::max(waitMs, 0))) ==
        std::future_status::ready)
        return result.get();

    QProgressBar *bar = w->ProgressBar;
    const QString format = bar->format();
    const int minimum = bar->minimum(), maximum = bar->maximum();
    bar->setRange(0, 1);
    bar->setValue(0);
    {
        StopGuard guard(w, [control] { control->stop = true; });
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(50);
        const auto showCount = [&] {
            bar->setFormat(
                KeSlave::tr("%Ln entries read", nullptr, qlonglong(control->entries.load())));
        };
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            showCount();
            if (done())
                loop.quit();
        });
        showCount();
        tick.start();
        if (!done())
            loop.exec();
    }
    bar->setFormat(format);
    bar->setRange(minimum, maximum);
    bar->setValue(0);
    return result.get();
}

// How many rows computePreview gives when it accepts the control string.
std::size_t previewRowCount(const DirectoryListing &names, const std::vector<char> &selected,
                            bool showUnselected)
{
    if (showUnselected)
        return names.size();
    const std::size_t flags = std::min(selected.size(), names.size());
    return std::size_t(std::count_if(selected.begin(), selected.begin() + std::ptrdiff_t(flags),
                                     [](char flag) { return flag != 0; }));
}

} // namespace

KeSlave::KeSlave(MainWidget *window) : QObject(nullptr), mainWindow(window)
{
    QProgressBar *bar = mainWindow->ProgressBar;
    bar->reset();
    bar->setTextVisible(true);
    bar->setRange(0, 10);
    bar->setValue(10);
    bar->setValue(0);
    installUndoShortcut();
    connect(mainWindow->TargetList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &KeSlave::showMarks);
}

void KeSlave::showStatus(const QString &text, int value)
{
    QProgressBar *bar = mainWindow->ProgressBar;
    bar->setFormat(text);
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

void KeSlave::clearStatus()
{
    showStatus(QStringLiteral("%p%"), 0);
}

void KeSlave::showMarks()
{
    MainWidget *w = mainWindow;
    ListBox *list = w->TargetList;
    const QModelIndex current = list->currentIndex();
    const QString here = current.isValid() ? list->names()->reasons(current.row()) : QString();
    const QString count =
        markedRows ? tr("%Ln new name(s) marked", nullptr, qlonglong(markedRows)) : QString();
    QString text = count;
    if (!here.isEmpty())
        text = QString(here).replace(QLatin1Char('\n'), QLatin1Char(' '));
    w->MarkSummary->setText(text);
    w->MarkSummary->setToolTip(text);
    w->TargetList->setAccessibleDescription(count);
}

void KeSlave::showNothingToRename()
{
    auto row = std::make_shared<NameList>();
    row->push_back(
        tr("Nothing to rename: read a directory (F5 reads the last one again).").toStdString());
    mainWindow->TargetList->setRows(std::move(row));
    previewRows.reset();
    markedRows = 0;
    showMarks();
}

int KeSlave::opendir(const QByteArray &path, int clear)
{
    MainWidget *w = mainWindow;
    clearStatus();
    if (path.isNull())
        return 0;

    // With no directory open the list holds a placeholder or a finished rename's rest, never
    // entries to append to.
    const bool fresh = clear || !directoryOpen || !listing ||
                       w->SourceList->names()->sharedRows().get() != &listing->names;
    if (fresh) {
        w->SourceList->clear();
        w->TargetList->clear();
        w->entryDirectories.clear();
        listing.reset();
        previewRows.reset();
        w->TargetList->insertItem(tr("There is not correct control string.").toStdString());
        markedRows = 0;
        showMarks();
    }

    // Appended rows are put in order with the rest, below.
    DirectoryListing read = readWatched(w, path.toStdString(), w->Recursive->isChecked(),
                                        readWaitMs, listing ? SortOrder() : sortOrder);
    for (const DirectoryListing::Read &r : read.reads) {
        // Shown by the same rule as in the lists, so that a folder name cannot drive the terminal.
        std::fprintf(stdout, "Reading directory :%s\n", displayName(r.path).toUtf8().constData());
        std::fflush(stdout);
        if (r.readable || r.stopped)
            continue;
        std::fprintf(stderr, "Cannot open the directory\n");
        // Named, so that the user knows which of several reads it was.
        warnPlain(w, tr("Error"),
                  tr("I Could not open the directory") + QLatin1Char('\n') + displayName(r.path));
    }
    if (!read.readable() && !read.reads.front().stopped)
        return -1;

    std::shared_ptr<DirectoryListing> next;
    if (listing) {
        next = std::make_shared<DirectoryListing>(*listing);
        next->append(read);
        if (sortOrder != SortOrder())
            sortListing(*next, sortOrder, WorkerPool::shared());
    } else {
        next = std::make_shared<DirectoryListing>(std::move(read));
    }
    showListing(std::move(next));
    w->SourceList->selectAll(true);
    directoryOpen = 1;
#ifdef __GLIBC__
    // The read's threads freed their sorting room into their own heaps; hand it back now
    // rather than keep it for as long as the window lives.
    ::malloc_trim(0);
#endif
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
    const QByteArray path = QFile::encodeName(chosen);
    const int result = opendir(path, 1);
    if (result == 0)
        mainWindow->dirView->setDir(path);
    return result;
}

int KeSlave::sfilter()
{
    if (!directoryOpen)
        return 0;
    MainWidget *w = mainWindow;
    clearStatus();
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
    const NameList &names = w->SourceList->names()->rows();
    const NamePattern::Filtered filtered =
        pattern.filter(names.size(), [&names](std::size_t row) { return names[row]; });
    if (filtered.tooCostly) {
        // The box names a file, so it is plain text like every box that does.
        warnPlain(w, QStringLiteral("Error"),
                  QStringLiteral("%1\n%2\n")
                      .arg(tr("The pattern is too costly for these names. Matching gave up at:"),
                           displayName(names[filtered.costlyName])));
        return 0;
    }
    w->SourceList->setSelectionMask(filtered.mask);
    // The preview is the user's one look before a rename: it follows every selection change.
    smodify();
    return 0;
}

int KeSlave::smodify()
{
    if (!directoryOpen)
        return 0;
    MainWidget *w = mainWindow;
    const QByteArray controlString = w->ControlString->currentText().toUtf8();
    clearStatus();

    // A rename run that stopped short empties the list but leaves the listing.
    static const DirectoryListing nothing;
    const bool listed = listing && w->SourceList->names()->sharedRows().get() == &listing->names;
    const DirectoryListing &names = listed ? *listing : nothing;
    const std::vector<char> selected = w->SourceList->selectionMask();
    const bool showUnselected = w->ShowUnsel->isChecked();
    std::shared_ptr<NameList> room = previewRoom(previewRowCount(names, selected, showUnselected));
    Preview preview;
    preview.marks.swap(spareMarks);
    // Nothing reads the list while the preview fills its buffers: no event runs meanwhile.
    std::swap(preview.rows, *room);
    computePreview(preview,
                   std::string_view(controlString.constData(), size_t(controlString.size())), names,
                   selected, showUnselected, true, &WorkerPool::shared(), numbering);
    std::swap(preview.rows, *room);
    previewRows = room;
    if (!preview.rejected) {
        markedRows = std::size_t(std::count_if(preview.marks.begin(), preview.marks.end(),
                                               [](std::uint8_t m) { return m != 0; }));
        // The marks shown before are room for the next preview's.
        w->TargetList->setRows(std::move(room), std::move(preview.marks), &spareMarks,
                               std::move(preview.notes));
        showMarks();
        return 0;
    }
    spareMarks.swap(preview.marks);
    auto row = std::make_shared<NameList>();
    row->push_back(tr("There is not correct control string.").toStdString());
    // The reason goes under it, not into a box: the user is still typing.
    if (const QString reason = problemText(preview.problem); !reason.isEmpty())
        row->push_back(reason.toStdString());
    w->TargetList->setRows(std::move(row));
    markedRows = 0;
    showMarks();
    return 1;
}

std::shared_ptr<NameList> KeSlave::previewRoom(std::size_t rows)
{
    const NameListModel *shown = mainWindow->TargetList->names();
    const bool showsIt = previewRows && shown->sharedRows().get() == previewRows.get();
    // Only the list and this slave hold it, and as many rows keep the view's layout valid.
    if (previewRows && (showsIt ? previewRows.use_count() == 2 && shown->rowCount() == int(rows)
                                : previewRows.use_count() == 1))
        return previewRows;
    previewRows.reset();
    return std::make_shared<NameList>();
}

int KeSlave::unseldirs()
{
    if (!directoryOpen)
        return 0;
    MainWidget *w = mainWindow;
    clearStatus();
    // The box as it is now decides: a recursive read lists no directories.
    if (w->Recursive->isChecked())
        return 0;
    std::vector<char> mask = w->SourceList->selectionMask();
    for (int row : directoryRows)
        if (row >= 0 && size_t(row) < mask.size())
            mask[size_t(row)] = 0;
    w->SourceList->setSelectionMask(mask);
    smodify();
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
    addSortTo(menu);
    menu->addSeparator();
    menu->addAction(tr("Free list!"), this, &KeSlave::closedir);
    menu->addSeparator();
    presetSlave()->addTo(menu);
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

int KeSlave::reread()
{
    if (openedPath.isNull())
        return 0;
    return opendir(openedPath, 1);
}

int KeSlave::closedir()
{
    if (!directoryOpen)
        return 0;
    mainWindow->SourceList->clear();
    mainWindow->entryDirectories.clear();
    listing.reset();
    previewRows.reset();
    directoryOpen = 0;
    return 0;
}
