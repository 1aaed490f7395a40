#include "workflow/keslave.h"

#include "engine/controlstringengine.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/displayname.h"
#include "workflow/core/journal.h"
#include "workflow/core/reason.h"
#include "workflow/core/renamerun.h"
#include "workflow/core/workerpool.h"
#include "workflow/plainbox.h"
#include "workflow/question.h"
#include "workflow/stopguard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Runs f on the GUI thread and waits for it: dialogs belong there.
template <typename F> void onGuiThread(QObject *context, F f)
{
    if (QThread::currentThread() == context->thread())
        f();
    else
        QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
}

QString failureText(const RenameFailure &failure)
{
    const Reason reason = reasonOf(failure);
    const QString why = reasonText(failure);
    QString second = displayName(failure.oldPath);
    QString line;
    if (failure.problem != NameProblem::None)
        second = QStringLiteral("%1: %2").arg(second, why);
    else if (reasonNamesEntry(reason))
        line = QStringLiteral("%1: %2").arg(second, why);
    else
        line = asSentence(reason, why);
    QString text =
        QStringLiteral("%1\n%2,\n%3")
            .arg(KeSlave::tr("I coudn't rename the file:"), second, displayName(failure.newPath));
    if (!line.isEmpty())
        text += QLatin1Char('\n') + line;
    if (!failure.leftAt.empty())
        text += QLatin1Char('\n') +
                KeSlave::tr("The file is now named %1").arg(displayName(failure.leftAt));
    return text;
}

// Whether the engine gives every selected row a name (or no result) rather than failing.
bool acceptedForAll(ControlStringEngine &engine, const RenameRun &run)
{
    const bool withPath = engine.readsTags();
    std::string path;
    Counter counter(run.numbering);
    for (const RenameRow &row : run.rows) {
        if (!row.selected)
            continue;
        if (withPath)
            path.assign(run.directories[row.directory].path).append(1, '/').append(row.name);
        engine.applyView(row.name, path, counter.at(row.directory));
        counter.advance(row.directory);
        if (engine.failed())
            return false;
    }
    return true;
}

// Without a journal a run cannot be undone: only a yes starts it.
bool renameWithoutUndo(QWidget *parent, const QString &reason)
{
    QMessageBox box(QMessageBox::Warning, KeSlave::tr("Journal"),
                    KeSlave::tr("The journal of rename runs cannot be written:\n%1").arg(reason) +
                        QStringLiteral("\n\n") +
                        KeSlave::tr("Rename without the possibility to undo?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

int KeSlave::srename()
{
    if (renaming) {
        stopRequested = true;
        return 0;
    }
    if (!directoryOpen) {
        // Pressed with nothing listed, it says why nothing happens.
        showNothingToRename();
        return 0;
    }
    MainWidget *w = mainWindow;
    const QString controlText = w->ControlString->currentText();
    const QByteArray controlString = controlText.toUtf8();

    QProgressBar *bar = w->ProgressBar;
    bar->setTextVisible(true);
    const int total = w->SourceList->count();
    const std::vector<char> selected = w->SourceList->selectionMask();
    const bool warnLong = w->CheckBox64->isChecked();

    // The worker gets plain data: rows, directories, and the engine it alone uses. Each row
    // renames the entry it listed: the read's inode of it and the identity of its directory
    // then. The list shows the listing's rows whenever a directory is open.
    auto run = std::make_unique<RenameRun>();
    const bool listed = listing && w->SourceList->names()->sharedRows().get() == &listing->names &&
                        listing->size() == size_t(total);
    if (listed)
        run->rows.resize(size_t(total));
    std::vector<long> planDirectoryOfRead(listed ? listing->reads.size() : 0, -1);
    for (std::size_t row = 0; row < run->rows.size(); ++row) {
        RenameRow &r = run->rows[row];
        r.selected = selected[row] != 0;
        if (!r.selected)
            continue;
        r.name = std::string(listing->names[row]);
        const std::size_t read = listing->readOf[row];
        const DirectoryListing::Read &from = listing->reads[read];
        if (planDirectoryOfRead[read] < 0) {
            planDirectoryOfRead[read] = long(run->directories.size());
            run->directories.push_back(
                PlanDirectory{from.path, FileIdentity{from.device, from.inode}, from.readAt});
        }
        r.directory = size_t(planDirectoryOfRead[read]);
        r.entry = FileIdentity{from.device, listing->inodes[row]};
    }
    run->numbering = numbering;
    ControlStringEngine engine;
    engine.load(std::string_view(controlString.constData(), size_t(controlString.size())));
    // The preview on screen already shows the names and marks; the run needs only to know
    // that the engine takes the control string for every entry, before it asks anything.
    // Where it does not, the preview shows why.
    if (!acceptedForAll(engine, *run)) {
        smodify();
        return 0;
    }
    run->newName = [&engine](const std::string &name, const std::string &oldPath, int counter) {
        RenameRun::NewName next;
        next.name = engine.apply(name, oldPath, counter);
        next.failed = engine.failed();
        return next;
    };
    // The run waits while it asks, so the file it asks about is read from it then.
    const RenameRun *asking = run.get();
    run->ask = [this, asking](const std::string &newPath, const std::string &newName) {
        RenameAnswer reply;
        onGuiThread(this, [&] {
            Question dialog(nullptr, " ", true);
            dialog.setConflict(QByteArray::fromStdString(newPath),
                               QByteArray::fromStdString(newName));
            dialog.setAsking(QByteArray::fromStdString(asking->failure.oldPath));
            dialog.exec();
            reply.temporary = dialog.temporary;
            reply.action = dialog.action;
            reply.forAll = dialog.forAll;
            if (dialog.action == RenameAnswer::Action::UseOtherName)
                reply.otherName = dialog.otherNameBytes().toStdString();
        });
        return reply;
    };
    if (warnLong)
        run->warnLongName = [this, w] {
            onGuiThread(this, [w] {
                warnPlain(w, tr("Warning!"), tr("There is more than 64 char. long new filename!"));
            });
        };
    bool journalRefused = false;
    if (journalRuns) {
        QString reason;
        Journal *j = openJournal(reason);
        if (!j && !renameWithoutUndo(w, reason))
            return 0;
        if (j) {
            // The begin's commit must not copy a large log into the database before the
            // first rename: the window checkpoints once the run's outcome is shown.
            j->deferCheckpoints();
            j->setRunInfo(controlString.toStdString());
            run->journal = j;
        }
        run->journalFailed = [this, w, &journalRefused](const std::string &reason) {
            bool yes = false;
            onGuiThread(this, [&] { yes = renameWithoutUndo(w, displayName(reason)); });
            journalRefused = !yes;
            return yes;
        };
    }
    stopRequested = false;
    run->stop = &stopRequested;
    run->pool = &WorkerPool::shared();

    renaming = true;
    RenameRun::End end = RenameRun::End::Completed;
    {
        // The window paints but takes no input; Rename! reads "Stop", and it or Escape stops.
        StopGuard guard(w, [this] { stopRequested = true; });
        bar->setRange(0, std::max(total, 1));
        bar->setValue(0);

        QEventLoop loop;
        QThread *worker = QThread::create([&] { end = run->run(); });
        connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        // The bar moves at most every 50 ms, so a fast run is not slowed by painting.
        QTimer progress;
        progress.setInterval(50);
        connect(&progress, &QTimer::timeout, this, [&] {
            const std::size_t planned = run->movesPlanned.load();
            if (planned == 0)
                return;
            const std::size_t done = run->movesDone.load(std::memory_order_relaxed);
            bar->setFormat(QStringLiteral("%p%"));
            bar->setValue(int(double(done) / double(planned) * std::max(total, 1)));
        });
        // Until the plan is made, the run decides: it says so, and Stop works already.
        showStatus(tr("Checking %Ln name(s)…", nullptr,
                      qlonglong(std::count(selected.begin(), selected.end(), 1))));
        progress.start();
        worker->start();
        loop.exec();
        worker->wait();
        delete worker;
    }
    renaming = false;
    // A run that failed to record its end shows up as unfinished at the next start: say why.
    if (journal && !journal->lastError.empty() &&
        !(end == RenameRun::End::Failed && run->failure.step == StepProblem::NotRecorded)) {
        warnPlain(w, tr("Journal"),
                  tr("The journal of rename runs cannot be written:\n%1")
                      .arg(displayName(journal->lastError)));
        journal->lastError.clear();
    }

    const std::size_t planned = run->plan.moves.size();
    const std::size_t done = run->execution.movesDone;
    const std::size_t chosen = std::size_t(std::count(selected.begin(), selected.end(), 1));
    const int full = std::max(total, 1);
    const int reached = planned ? int(double(done) / double(planned) * full) : 0;
    switch (end) {
    case RenameRun::End::Completed:
        w->SourceList->clear();
        directoryOpen = 0;
        w->ControlString->insertItem(0, controlText);
        rememberControlString(controlText);
        w->ControlString->setEditText(QString());
        showNothingToRename();
        showStatus(chosen > planned
                       ? tr("%1 renamed, %Ln left unchanged", nullptr, qlonglong(chosen - planned))
                             .arg(QLocale().toString(qulonglong(done)))
                       : tr("%Ln file(s) renamed", nullptr, qlonglong(done)),
                   full);
        break;
    case RenameRun::End::Aborted:
        if (journalRefused) {
            clearStatus();
            break; // nothing was renamed and nothing was asked: the list stays
        }
        w->SourceList->clear();
        showNothingToRename();
        showStatus(tr("Aborted: nothing renamed"));
        break;
    case RenameRun::End::Stopped:
        if (run->movesPlanned.load() == 0) {
            // Stopped while it decided: nothing was renamed, and the list stays.
            showStatus(tr("Stopped: nothing renamed"));
            break;
        }
        w->SourceList->clear();
        showNothingToRename();
        showStatus(tr("Stopped after %1 of %Ln", nullptr, qlonglong(planned))
                       .arg(QLocale().toString(qulonglong(done))),
                   reached);
        break;
    case RenameRun::End::Failed:
        showStatus(tr("%1 of %Ln renamed, then an error", nullptr, qlonglong(planned))
                       .arg(QLocale().toString(qulonglong(done))),
                   reached);
        warnPlain(w, tr("Error"), failureText(run->failure));
        break;
    case RenameRun::End::EngineFailed:
        clearStatus();
        break;
    }
    if (run->journal)
        checkpointSoon();
    return 0;
}
