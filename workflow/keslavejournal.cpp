#include "workflow/keslave.h"

#include "ui/mainwidget.h"
#include "workflow/core/displayname.h"
#include "workflow/core/journal.h"
#include "workflow/core/reason.h"
#include "workflow/plainbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QThread>

namespace {

QString runTime(const JournalRun &run)
{
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(run.time), QLocale::ShortFormat);
}

QString runDirectory(const JournalRun &run)
{
    if (run.directories.empty())
        return QString();
    QString text = displayName(run.directories.front());
    if (run.directories.size() > 1)
        text = KeSlave::tr("%1 and %2 more directories")
                   .arg(text, QString::number(run.directories.size() - 1));
    return text;
}

QString problemLine(const JournalProblem &problem, bool forward)
{
    return QStringLiteral("%1: %2").arg(displayName(problem.path), reasonText(problem, forward));
}

// Runs f on a worker thread while the window takes no input, so that it keeps painting.
template <typename F> void offGuiThread(QWidget *window, F f)
{
    window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QThread *worker = QThread::create(f);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    window->setEnabled(true);
}

// A line edit claims Ctrl+Z for its own text; in this window the key belongs to the rename.
class UndoKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Z))
                return true; // not accepted: the window's shortcut gets the key
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

KeSlave::~KeSlave() = default;

void KeSlave::installUndoShortcut()
{
    auto *undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), mainWindow);
    undo->setObjectName(QStringLiteral("UndoShortcut"));
    connect(undo, &QShortcut::activated, this, &KeSlave::undoLast);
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
    if (id == 0 || !j->run(id, run)) {
        QMessageBox box(QMessageBox::Information, tr("Undo"), tr("There is no rename to undo."),
                        QMessageBox::Ok, w);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    }
    QMessageBox ask(QMessageBox::Question, tr("Undo"),
                    tr("Undo the rename of %1 files in %2 made at %3?")
                        .arg(QString::number(run.files), runDirectory(run), runTime(run)),
                    QMessageBox::Yes | QMessageBox::No, w);
    ask.setTextFormat(Qt::PlainText);
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes)
        return 0;

    JournalResult result;
    offGuiThread(w, [&] { result = j->undo(id); });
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
    if (directoryOpen && !openedPath.isNull())
        opendir(openedPath, 1);
    return 0;
}

int KeSlave::recoverInterrupted()
{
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
    for (const JournalRun &run : j->interruptedRuns()) {
        JournalCounts counts;
        offGuiThread(w, [&] { counts = j->inspect(run.id); });
        QString text =
            tr("A rename run started at %1 did not finish (%2 files in %3).")
                .arg(runTime(run), QString::number(run.files), runDirectory(run)) +
            QLatin1Char('\n') +
            tr("%1 files have their new names, %2 still have their old names, %3 are under "
               "temporary names.")
                .arg(QString::number(counts.atNew), QString::number(counts.atOld),
                     QString::number(counts.atTemporary));
        if (counts.elsewhere > 0)
            text += QLatin1Char('\n') + tr("%1 files are under none of these names.")
                                            .arg(QString::number(counts.elsewhere));
        QMessageBox box(QMessageBox::Warning, tr("Unfinished rename"), text, QMessageBox::NoButton,
                        w);
        box.setTextFormat(Qt::PlainText);
        QPushButton *undoIt = box.addButton(tr("Undo it"), QMessageBox::AcceptRole);
        undoIt->setObjectName(QStringLiteral("undoIt"));
        QPushButton *finishIt = box.addButton(tr("Finish it"), QMessageBox::AcceptRole);
        finishIt->setObjectName(QStringLiteral("finishIt"));
        QPushButton *later = box.addButton(tr("Later"), QMessageBox::RejectRole);
        later->setObjectName(QStringLiteral("later"));
        box.setDefaultButton(later);
        box.setEscapeButton(later);
        box.exec();
        const bool forward = box.clickedButton() == finishIt;
        if (box.clickedButton() != undoIt && !forward)
            continue;
        JournalResult result;
        offGuiThread(w, [&] { result = forward ? j->finishRun(run.id) : j->undo(run.id); });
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
    if (directoryOpen && !openedPath.isNull())
        opendir(openedPath, 1);
    return 0;
}
