/*
 * Opens the journal of rename runs when first needed and lets the user reverse or finish what it
 * recorded. The undo keys lead to undoLast and start-up leads to recoverInterrupted; both ask in a
 * box first, then let the journal work on another thread through offGuiThread. Each passes its
 * count of moved files to afterJournalWork, which reads the directory again, shows the outcome and
 * plans a checkpoint. The renaming flag keeps both away from the journal while a rename run is
 * writing it.
 */
#include "workflow/keslave.h"

#include "ui/mainwidget.h"
#include "workflow/core/displayname.h"
#include "workflow/core/journal.h"
#include "workflow/core/reason.h"
#include "workflow/plainbox.h"
#include "workflow/stopguard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QTimer>

namespace {

QString runTime(const JournalRun &run)
{
    // The stored time is in seconds since the epoch; it is shown as local time in the user's short
    // format.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(run.time), QLocale::ShortFormat);
}

QString runDirectory(const JournalRun &run)
{
    // A run with no directories gives an empty text. With three, the text is the first one "and 2
    // more directories".
    if (run.directories.empty())
        return QString();
    QString text = displayName(run.directories.front());
    if (run.directories.size() > 1)
        text = KeSlave::tr("%1 and %Ln more directories", nullptr,
                           qlonglong(run.directories.size() - 1))
                   .arg(text);
    return text;
}

QString problemLine(const JournalProblem &problem, bool forward)
{
    // Both texts go in with one arg call, so a "%2" inside a file name is not taken for a place
    // marker. forward is true when finishing a run and false when undoing one.
    return QStringLiteral("%1: %2").arg(displayName(problem.path), reasonText(problem, forward));
}

// Runs f on a worker thread while the window keeps painting but takes no input, its progress
// bar saying what is being done.
template <typename F> void offGuiThread(MainWidget *window, const QString &doing, F f)
{
    QProgressBar *bar = window->ProgressBar;
    const QString format = bar->format();
    const int minimum = bar->minimum(), maximum = bar->maximum(), value = bar->value();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The stop callback is empty because f is given no way to be told to stop.
        StopGuard guard(window, {});
        // A range of 0 to 1 at value 0 keeps the bar empty behind its text; a range of 0 to 0
        // would make it a busy indicator.
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setFormat(doing);
        QEventLoop loop;
        QThread *worker = QThread::create(f);
        // The loop lives in the GUI thread, so quit arrives there as a queued call. A worker that
        // ends before exec starts therefore still ends the loop.
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        // The finished signal comes slightly before the thread has really ended, and a QThread
        // must not be deleted while running. After the wait, callers can read what f stored
        // through its references.
        worker->wait();
        delete worker;
    }
    QApplication::restoreOverrideCursor();
    bar->setFormat(format);
    // The range goes back before the value: QProgressBar ignores a value outside its range, so 40
    // would be lost while the range is still 0 to 1.
    bar->setRange(minimum, maximum);
    bar->setValue(value);
}

// A text field keeps the undo key for its own typing while it has any to undo; otherwise the
// key goes on to the window, where it undoes the last rename.
class UndoKeyFilter : public QObject {
public:
    using QObject::QObject;
    // Qt offers a key to the focused widget as a ShortcutOverride first, and a widget that accepts
    // it keeps it from the shortcuts. Returning true here stops the field from seeing that offer.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo)) {
            auto *edit = qobject_cast<QLineEdit *>(watched);
            // A combo box that is not editable has no line edit; edit is then null and the key
            // goes to the window.
            if (auto *combo = qobject_cast<QComboBox *>(watched))
                edit = combo->lineEdit();
            if (!edit || !edit->isUndoAvailable())
                return true; // not accepted: the window's shortcut gets the key
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Defined here, where Journal is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it.
KeSlave::~KeSlave() = default;

// Call this once, after the window's fields exist. findChildren finds only the present ones, and a
// second call would give each key two shortcuts, which Qt treats as ambiguous and does not
// activate.
void KeSlave::installUndoShortcut()
{
    auto *undo = new QShortcut(QKeySequence::Undo, mainWindow);
    undo->setObjectName(QStringLiteral("UndoShortcut"));
    connect(undo, &QShortcut::activated, this, &KeSlave::undoLast);
    // The rename's own key, which no text field claims.
    auto *undoRename = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), mainWindow);
    undoRename->setObjectName(QStringLiteral("UndoRenameShortcut"));
    connect(undoRename, &QShortcut::activated, this, &KeSlave::undoLast);
    auto *filter = new UndoKeyFilter(mainWindow);
    // An editable combo box takes the key for its line edit before any filter there sees it.
    for (QWidget *edit : mainWindow->findChildren<QLineEdit *>())
        edit->installEventFilter(filter);
    for (QWidget *edit : mainWindow->findChildren<QComboBox *>())
        edit->installEventFilter(filter);
}

Journal *KeSlave::openJournal(QString &reason)
{
    if (journal && journal->isOpen())
        return journal.get();
    // The new journal becomes the member only after it has opened, so a failed attempt leaves
    // nothing half open and the next call tries again. The caller gets a pointer that this object
    // still owns.
    auto opened = std::make_unique<Journal>();
    std::string error;
    if (!opened->open(Journal::defaultPath(), error)) {
        reason = displayName(error);
        return nullptr;
    }
    if (!opened->setAsidePath.empty())
        warnPlain(mainWindow, tr("Journal"),
                  tr("The journal of rename runs was damaged. It was kept as %1 and a new one "
                     "was started.")
                      .arg(displayName(opened->setAsidePath)));
    journal = std::move(opened);
    return journal.get();
}

int KeSlave::undoLast()
{
    if (renaming)
        return 0;
    MainWidget *w = mainWindow;
    QString reason;
    Journal *j = openJournal(reason);
    if (!j) {
        warnPlain(w, tr("Undo"), tr("The journal of rename runs cannot be read:\n%1").arg(reason));
        return 0;
    }
    JournalRun run;
    const std::int64_t id = j->latestUndoable();
    // No run to undo and a failed read both end up here; lastError tells them apart.
    if (id == 0 || !j->run(id, run)) {
        if (!j->lastError.empty()) {
            warnPlain(w, tr("Undo"),
                      tr("The journal of rename runs cannot be read:\n%1")
                          .arg(displayName(j->lastError)));
            return 0;
        }
        QMessageBox box(QMessageBox::Information, tr("Undo"), tr("There is no rename to undo."),
                        QMessageBox::Ok, w);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    }
    // A run that stopped short renamed fewer files than it was to: the disk tells how many.
    std::size_t renamed = run.files;
    if (!run.completed) {
        JournalCounts counts;
        offGuiThread(w, tr("Looking at the files of the rename…"),
                     [&] { counts = j->inspect(id); });
        // Files under temporary names have left their old names too, so they count. With 4 at new
        // names, 1 at a temporary name and 5 at old ones, the question speaks of 5 files.
        renamed = counts.atNew + counts.atTemporary;
    }
    QMessageBox ask(
        QMessageBox::Question, tr("Undo"),
        tr("Undo the rename of %Ln file(s) in %1 made at %2?", nullptr, qlonglong(renamed))
            .arg(runDirectory(run), runTime(run)),
        QMessageBox::Yes | QMessageBox::No, w);
    ask.setTextFormat(Qt::PlainText);
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes)
        return 0;

    JournalResult result;
    offGuiThread(w, tr("Undoing the rename…"), [&] { result = j->undo(id); });
    // Nonzero means the run is still going on elsewhere. A positive value is a pid that can be
    // shown; a negative one gets the message without it.
    if (result.runningPid != 0) {
        warnPlain(
            w, tr("Undo"),
            result.runningPid > 0
                ? tr("A rename of these files is still running (pid %1).").arg(result.runningPid)
                : tr("A rename of these files is still running."));
        return 0;
    }
    // Neither an error nor a list of problems ends the undo here: some files may have moved
    // already, so the lists must still be read again below.
    if (!result.ok) {
        warnPlain(
            w, tr("Undo"),
            tr("The journal of rename runs cannot be written:\n%1").arg(displayName(result.error)));
    }
    if (!result.problems.empty()) {
        QStringList lines{tr("These files were left as they are:")};
        for (const JournalProblem &problem : result.problems)
            lines << problemLine(problem, false);
        warnPlain(w, tr("Undo"), lines.join(QLatin1Char('\n')));
    }
    afterJournalWork(
        tr("%Ln file(s) back under their old names", nullptr, qlonglong(result.moved)));
    return 0;
}

void KeSlave::afterJournalWork(const QString &outcome)
{
    // The names on disk changed: the lists show them, and no mark of before stays.
    if (directoryOpen && !openedPath.isNull()) {
        opendir(openedPath, 1);
        smodify();
    } else {
        showNothingToRename();
    }
    // This comes last because a read or a preview clears the status line. The maximum as value
    // shows a full bar.
    showStatus(outcome, mainWindow->ProgressBar->maximum());
    // The connection a run left deferring its checkpoints would keep this in the log.
    checkpointSoon();
}

void KeSlave::checkpointSoon()
{
    // Long enough for the outcome to be painted before the checkpoint takes the GUI thread.
    constexpr int checkpointDelay = 500;
    // With this object as context, the timer's call is dropped if the object is destroyed first.
    QTimer::singleShot(checkpointDelay, this, [this] {
        // A run begun meanwhile writes the journal from its thread: its end checkpoints.
        if (!renaming && journal)
            journal->checkpoint();
    });
}

int KeSlave::recoverInterrupted()
{
    // The window's own run is under way, and it is not interrupted: look once it has ended.
    if (renaming) {
        // Looks again every 250 ms until the run has ended.
        QTimer::singleShot(250, this, [this] { recoverInterrupted(); });
        return 0;
    }
    // No journal yet means no run to recover; do not create one just to look.
    if (!journal && !QFile::exists(QFile::decodeName(Journal::defaultPath().c_str())))
        return 0;
    MainWidget *w = mainWindow;
    QString reason;
    Journal *j = openJournal(reason);
    if (!j) {
        warnPlain(w, tr("Journal"),
                  tr("The journal of rename runs cannot be read:\n%1").arg(reason));
        return 0;
    }
    std::size_t moved = 0;
    bool acted = false;
    const std::vector<JournalRun> interrupted = j->interruptedRuns();
    // An empty list could also mean that the read failed, so the error is checked before the list
    // is used.
    if (!j->lastError.empty()) {
        warnPlain(
            w, tr("Journal"),
            tr("The journal of rename runs cannot be read:\n%1").arg(displayName(j->lastError)));
        return 0;
    }
    for (const JournalRun &run : interrupted) {
        JournalCounts counts;
        // Each run is inspected just before its own box, so the counts include what the answers to
        // earlier boxes moved.
        offGuiThread(w, tr("Looking at the files of the rename…"),
                     [&] { counts = j->inspect(run.id); });
        QString text = tr("A rename run started at %1 did not finish (%Ln file(s) in %2).", nullptr,
                          qlonglong(run.files))
                           .arg(runTime(run), runDirectory(run)) +
                       QLatin1Char('\n') +
                       tr("%Ln file(s) have their new names,", nullptr, qlonglong(counts.atNew)) +
                       QLatin1Char(' ') +
                       tr("%Ln still have their old names,", nullptr, qlonglong(counts.atOld)) +
                       QLatin1Char(' ') +
                       tr("%Ln are under temporary names.", nullptr, qlonglong(counts.atTemporary));
        if (counts.elsewhere > 0)
            text += QLatin1Char('\n') + tr("%Ln file(s) are under none of these names.", nullptr,
                                           qlonglong(counts.elsewhere));
        QMessageBox box(QMessageBox::Warning, tr("Unfinished rename"), text, QMessageBox::NoButton,
                        w);
        box.setTextFormat(Qt::PlainText);
        QPushButton *undoIt = box.addButton(tr("Undo it"), QMessageBox::AcceptRole);
        undoIt->setObjectName(QStringLiteral("undoIt"));
        QPushButton *finishIt = box.addButton(tr("Finish it"), QMessageBox::AcceptRole);
        finishIt->setObjectName(QStringLiteral("finishIt"));
        QPushButton *later = box.addButton(tr("Later"), QMessageBox::RejectRole);
        later->setObjectName(QStringLiteral("later"));
        // Enter, Escape and closing the box all mean "Later", which leaves the run as it is.
        box.setDefaultButton(later);
        box.setEscapeButton(later);
        box.exec();
        // Two buttons share the accept role, so the clicked button itself is compared.
        const bool forward = box.clickedButton() == finishIt;
        if (box.clickedButton() != undoIt && !forward)
            continue;
        JournalResult result;
        offGuiThread(w, forward ? tr("Finishing the rename…") : tr("Undoing the rename…"),
                     [&] { result = forward ? j->finishRun(run.id) : j->undo(run.id); });
        moved += result.moved;
        acted = true;
        if (!result.ok)
            warnPlain(w, tr("Journal"),
                      tr("The journal of rename runs cannot be written:\n%1")
                          .arg(displayName(result.error)));
        if (!result.problems.empty()) {
            QStringList lines{tr("These files were left as they are:")};
            for (const JournalProblem &problem : result.problems)
                lines << problemLine(problem, forward);
            warnPlain(w, tr("Unfinished rename"), lines.join(QLatin1Char('\n')));
        }
    }
    // One refresh serves all the runs: 3 files undone in one and 4 finished in another are
    // reported as 7 moved. If every answer was "Later", the lists stay as they are.
    if (acted)
        afterJournalWork(tr("%Ln file(s) moved", nullptr, qlonglong(moved)));
    return 0;
}
