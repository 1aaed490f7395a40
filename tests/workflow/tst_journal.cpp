/*
 * Drives the real window through renames, undo and the recovery of a half-done run, then checks
 * files on disk, list rows and message box texts. init() gives each test a new home, so the
 * journal starts empty, and a new directory of files to rename. Most tests make files, open the
 * directory, set the control string and call the window's slave. A BoxAnswerer has to exist before
 * a call that asks something, because a modal box holds up that call until it is answered. The
 * recovery test instead builds its interrupted run directly with RenameRun.
 */
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/core/journal.h"
#include "workflow/core/renamerun.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

// Answers every message box as it appears with the next answer: the object name of a button,
// a standard button's name ("Yes", "No", "Ok"), or "Return" for the default button.
class BoxAnswerer : public QObject {
public:
    // Polls every millisecond. The timer also fires inside the nested event loop of a modal box,
    // which is how a box gets answered while the test is still waiting in the call that opened it.
    explicit BoxAnswerer(QStringList answers) : answers(std::move(answers))
    {
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, &BoxAnswerer::answer);
        timer.start();
    }

    // Used up from the front, one entry per box.
    QStringList answers;
    QStringList boxes; // "caption|text" per box
    QList<Qt::TextFormat> formats;

private:
    void answer()
    {
        // No modal widget, another kind of dialog or a box not yet shown: wait for the next tick
        // without using up an answer.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes << box->windowTitle() + '|' + box->text();
        formats << box->textFormat();
        // A box beyond the listed answers gets its default button, so an unexpected one does not
        // hang the test but shows up in the size of boxes.
        const QString next = answers.isEmpty() ? QStringLiteral("Return") : answers.takeFirst();
        if (next == QLatin1String("Return")) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        // An object name wins. Otherwise the answer is compared with the labels of the standard
        // buttons without their mnemonic '&', so it has to match the label exactly, as "OK" does
        // in the tests below.
        QAbstractButton *button = box->findChild<QPushButton *>(next);
        for (QMessageBox::StandardButton standard :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok})
            if (!button && box->button(standard) &&
                box->button(standard)->text().remove('&') == next)
                button = box->button(standard);
        // Closing the box ends its modal loop; left open, it would be recorded again on every tick
        // and the caller would never return.
        if (!button) {
            qWarning("no button %s", qPrintable(next));
            box->reject();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Stops with the object. The tests end one answerer before creating the next, or the older
    // one, out of answers, could press Return on a box meant for the newer.
    QTimer timer;
};

// Drops the end of a run, as a kill would.
class UnfinishedJournal : public RunJournal {
public:
    // Keeps only a reference, so the journal has to outlive this object.
    explicit UnfinishedJournal(Journal &journal) : journal(journal) {}
    bool begin(const RenamePlan &plan, std::string &error) override
    {
        return journal.begin(plan, error);
    }
    // Reports success without passing anything on: the run carries on to its end while the journal
    // knows only what begin() recorded.
    bool stepsDone(std::size_t) override { return true; }
    void finish(std::size_t, bool) override {}

private:
    Journal &journal;
};

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void undoFromTheMenuReadsTheDirectoryAgain();
    void undoWithCtrlZListsWhatStays();
    void unwritableJournalAsksFirst();
    void runReachesTheDatabaseFileAfterTheOutcome();
    void undoReachesTheDatabaseFileAfterTheOutcome();
    void unfinishedRunAtStartUp_data();
    void unfinishedRunAtStartUp();

private:
    void makeFiles(const QStringList &names);
    void open();
    QString disk() const;
    QStringList sourceRows() const;
    QString path(const QString &name) const { return files->path() + '/' + name; }
    // The runs a copy of the journal's database file holds without its log.
    bool historyInFileAlone(std::vector<JournalRun> &runs);

    // Created in init() and deleted in cleanup(), so no test sees the files or the window of
    // another.
    QTemporaryDir *home = nullptr;
    QTemporaryDir *files = nullptr;
    MainWidget *window = nullptr;
    // Numbers the folders of historyInFileAlone().
    int copies = 0;
};

void TestJournal::init()
{
    home = new QTemporaryDir;
    files = new QTemporaryDir;
    QVERIFY(home->isValid() && files->isValid());
    // The environment has to be set before the window exists, so that whatever it looks up lands
    // in the temporary home. Journal::defaultPath() follows it too, which lets the tests find the
    // window's journal.
    qputenv("HOME", QFile::encodeName(home->path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home->path() + "/state"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home->path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path() + "/config"));
    window = new MainWidget;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestJournal::cleanup()
{
    // The window goes first, while the directories it works on still exist.
    delete window;
    delete files;
    delete home;
}

void TestJournal::makeFiles(const QStringList &names)
{
    // Each file contains its own original name, so disk() shows which file ended up where: "a_x=a"
    // is the former a. An existing file is overwritten.
    for (const QString &name : names) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
}

void TestJournal::open()
{
    // Only the directory itself is to be listed, whatever the window's initial setting.
    window->Recursive->setChecked(false);
    QCOMPARE(window->slave->opendir(QFile::encodeName(files->path()), 1), 0);
}

QString TestJournal::disk() const
{
    QString out;
    // Hidden files are included because the temporary names of a run start with a dot. Each entry
    // ends in a space, the last one too, so expected strings need that trailing space.
    for (const QString &name :
         QDir(files->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile f(path(name));
        out +=
            name + '=' + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : "?") + ' ';
    }
    return out;
}

bool TestJournal::historyInFileAlone(std::vector<JournalRun> &runs)
{
    // A new folder for each call: QFile::copy does not overwrite an existing file, and no log of
    // an earlier copy can lie beside the new one. Commits that are still only in the log are
    // therefore absent from the result.
    const QString folder = home->path() + QStringLiteral("/copy%1").arg(++copies);
    QDir().mkdir(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString copy = folder + QStringLiteral("/journal.db");
    QFile::copy(QString::fromStdString(Journal::defaultPath()), copy);
    Journal alone;
    std::string error;
    if (!alone.open(copy.toStdString(), error))
        return false;
    runs = alone.history();
    return true;
}

QStringList TestJournal::sourceRows() const
{
    QStringList rows;
    for (int row = 0; row < window->SourceList->count(); ++row)
        rows << window->SourceList->text(row);
    return rows;
}

// The menu entry names the run, asks, reverses it, and reads the open directory again.
void TestJournal::undoFromTheMenuReadsTheDirectoryAgain()
{
    makeFiles({"a", "b", "c"});
    open();
    window->ControlString->setEditText("*<_x>");
    window->slave->srename();
    QCOMPARE(disk(), QStringLiteral("a_x=a b_x=b c_x=c "));
    open();
    QVERIFY(sourceRows().contains("a_x"));

    // A "No" leaves everything as it is.
    {
        // With the answer used up, this object has to be gone before the menu asks again, hence
        // the block.
        BoxAnswerer answerer({"No"});
        window->slave->undoLast();
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(disk(), QStringLiteral("a_x=a b_x=b c_x=c "));
    }

    QTest::mousePress(
        window->SourceList->viewport(), Qt::RightButton, {},
        window->SourceList->visualRect(window->SourceList->model()->index(0, 0)).center());
    QMenu *menu = nullptr;
    // The assignment sits inside the macro so that the lookup is repeated until the menu exists.
    QTRY_VERIFY((menu = window->findChild<QMenu *>("PopupMenu")));
    QAction *undo = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QLatin1String("Undo last rename"))
            undo = action;
    QVERIFY(undo);
    auto *answerer = new BoxAnswerer({"Yes"});
    undo->trigger();
    // Waits, since the box need not be open yet when trigger() returns.
    QTRY_COMPARE(answerer->boxes.size(), 1);
    const QString asked = answerer->boxes.first();
    // Only the beginning is compared because the time of the run follows.
    QVERIFY2(asked.startsWith("Undo|Undo the rename of 3 files in " + files->path() + " made at "),
             qPrintable(asked));
    QCOMPARE(answerer->formats.first(), Qt::PlainText);
    QTRY_COMPARE(disk(), QStringLiteral("a=a b=b c=c "));
    // The test does not call open() after the undo, so these rows can only come from the window
    // reading the directory itself.
    QTRY_COMPARE(sourceRows(), (QStringList{"a", "b", "c"}));
    delete answerer;

    // Nothing left to undo.
    BoxAnswerer none({"OK"});
    window->slave->undoLast();
    QCOMPARE(none.boxes, QStringList{"Undo|There is no rename to undo."});
}

// What cannot go back is listed in one plain-text box, each name with its reason.
void TestJournal::undoWithCtrlZListsWhatStays()
{
    // As rich text, "<c&>" would be taken for markup; it shows that names reach the box unchanged.
    makeFiles({"a", "b", "<c&>"});
    open();
    window->ControlString->setEditText("*<_x>");
    window->slave->srename();
    // Two obstacles for the undo: b_x is no longer where the run left it, and a new file takes the
    // old name of "<c&>_x". Only a can go back.
    QVERIFY(QFile::rename(path("b_x"), path("b_y")));
    makeFiles({"<c&>"});

    // Typing in the control string field does not keep the key from the window.
    window->activateWindow();
    // Shortcuts work only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->ControlString->lineEdit()->setFocus();
    BoxAnswerer answerer({"Yes", "OK"});
    QTest::keyClick(window->ControlString->lineEdit(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(answerer.boxes.size(), 2);
    QCOMPARE(answerer.boxes.at(1), "Undo|These files were left as they are:\n" + path("b_x") +
                                       ": moved or changed since\n" + path("<c&>_x") +
                                       ": its old name " + path("<c&>") + " is taken");
    QCOMPARE(answerer.formats.at(1), Qt::PlainText);
    QCOMPARE(disk(), QStringLiteral("<c&>=<c&> <c&>_x=<c&> a=a b_y=b "));
}

// A journal that cannot be opened: the box says why, and only a yes renames.
void TestJournal::unwritableJournalAsksFirst()
{
    // The directory must not exist yet, or opening a file of that name would fail. So the window
    // has not created it by the end of init(), and the block is in place before the first rename
    // needs the journal.
    QFile blocker(home->path() + "/state");
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the directory should be
    blocker.close();
    makeFiles({"a", "b"});
    open();
    window->ControlString->setEditText("*<_x>");
    {
        BoxAnswerer answerer({"Return"}); // the default is No
        window->slave->srename();
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes.first().startsWith(
                     "Journal|The journal of rename runs cannot be written:\n" + home->path() +
                     "/state"),
                 qPrintable(answerer.boxes.first()));
        QVERIFY(answerer.boxes.first().endsWith("Rename without the possibility to undo?"));
        QCOMPARE(answerer.formats.first(), Qt::PlainText);
        QCOMPARE(disk(), QStringLiteral("a=a b=b "));
        QCOMPARE(sourceRows(), (QStringList{"a", "b"}));
    }
    // The refused run left the listing as it was, so the second attempt needs no new open().
    BoxAnswerer answerer({"Yes"});
    window->slave->srename();
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(disk(), QStringLiteral("a_x=a b_x=b "));
}

// The run's commits stay in the log until the window checkpoints, after the outcome.
void TestJournal::runReachesTheDatabaseFileAfterTheOutcome()
{
    makeFiles({"a"});
    open();
    window->ControlString->setEditText("*<_x>");
    window->slave->srename();
    QCOMPARE(disk(), QStringLiteral("a_x=a "));
    // -1 keeps an unreadable copy apart from a readable one with no runs.
    const auto runsInFileAlone = [&] {
        std::vector<JournalRun> runs;
        return historyInFileAlone(runs) ? int(runs.size()) : -1;
    };
    // Has to come before anything that runs the event loop: the checkpoint happens there, and the
    // waiting comparison that follows is what lets it happen.
    QCOMPARE(runsInFileAlone(), 0);
    QTRY_COMPARE(runsInFileAlone(), 1);
}

// The undo writes through the connection the run left deferring its checkpoints: it reaches
// the database file once its outcome is shown too, not only at the next run or start.
void TestJournal::undoReachesTheDatabaseFileAfterTheOutcome()
{
    makeFiles({"a"});
    open();
    window->ControlString->setEditText("*<_x>");
    window->slave->srename();
    const auto runInFileAlone = [&] {
        std::vector<JournalRun> runs;
        if (!historyInFileAlone(runs))
            return QStringLiteral("unreadable");
        return runs.empty()          ? QStringLiteral("none")
               : runs.front().undone ? QStringLiteral("undone")
                                     : QStringLiteral("done");
    };
    // Waits for the run's own checkpoint first, so that the later change from "done" to "undone"
    // can come only from the undo.
    QTRY_COMPARE(runInFileAlone(), QStringLiteral("done"));
    BoxAnswerer answerer({"Yes"});
    window->slave->undoLast();
    QCOMPARE(disk(), QStringLiteral("a=a "));
    // Compared at once, before the event loop runs again; a wait here could let the checkpoint
    // through.
    QCOMPARE(runInFileAlone(), QStringLiteral("done"));
    QTRY_COMPARE(runInFileAlone(), QStringLiteral("undone"));
}

void TestJournal::unfinishedRunAtStartUp_data()
{
    // "answer" is the object name of a button. "after" is the expected disk(), except for "later",
    // where it leaves out c because its temporary name differs from run to run.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("asksAgain");
    QTest::newRow("undo it") << "undoIt"
                             << "a=a b=b c=c " << false;
    QTest::newRow("finish it") << "finishIt"
                               << "a_x=a b_x=b c_x=c " << false;
    QTest::newRow("later") << "later"
                           << "a=a b_x=b " << true;
}

// A run recorded but never finished, one file renamed, one under its temporary name.
void TestJournal::unfinishedRunAtStartUp()
{
    QFETCH(QString, answer);
    QFETCH(QString, after);
    QFETCH(bool, asksAgain);
    makeFiles({"a", "b", "c"});
    {
        // The block closes this journal before the window's slave looks for unfinished runs in the
        // same database.
        Journal journal;
        std::string error;
        QVERIFY2(journal.open(Journal::defaultPath(), error), error.c_str());
        UnfinishedJournal unfinished(journal);
        RenameRun run;
        run.directories.push_back(
            PlanDirectory{QFile::encodeName(files->path()).toStdString(), {}});
        for (const char *name : {"a", "b", "c"}) {
            RenameRow row;
            row.name = name;
            row.selected = true;
            run.rows.push_back(row);
        }
        run.newName = [](const std::string &name, const std::string &, int) {
            return RenameRun::NewName{name + "_x", false};
        };
        run.journal = &unfinished;
        // The run really renames all three files; only its end is missing from the journal.
        QCOMPARE(int(run.run()), int(RenameRun::End::Completed));
        // Undo by hand what the kill would not have done: a back, c at its temporary name.
        QVERIFY(QFile::rename(path("a_x"), path("a")));
        // 2 is the index of c among the rows. The files are now a (old name), b_x (new name) and c
        // under a temporary name, which gives the 1, 1 and 1 in the box text.
        QVERIFY(QFile::rename(
            path("c_x"), path(QString::fromStdString(temporaryNameFor(run.plan.runToken, 2)))));
    }

    auto *answerer = new BoxAnswerer({answer});
    window->slave->recoverInterrupted();
    QCOMPARE(answerer->boxes.size(), 1);
    const QString text = answerer->boxes.first();
    QVERIFY2(text.startsWith("Unfinished rename|A rename run started at "), qPrintable(text));
    QVERIFY2(text.contains(" did not finish (3 files in " + files->path() +
                           ").\n1 file has its new name, 1 still has its old name, "
                           "1 is under a temporary name."),
             qPrintable(text));
    QCOMPARE(answerer->formats.first(), Qt::PlainText);
    delete answerer;
    if (asksAgain) {
        // The temporary name starts with a dot and sorts first, so the whole text reads
        // ".quillet-", a varying part, ".tmp=c ", then "a=a b_x=b ".
        QVERIFY2(disk().startsWith(".quillet-") && disk().endsWith(".tmp=c " + after),
                 qPrintable(disk()));
    } else {
        QCOMPARE(disk(), after);
    }

    // Undoing or finishing settles the run, so the second call opens no box; "later" leaves it
    // unfinished and the question returns.
    BoxAnswerer again({"later"});
    window->slave->recoverInterrupted();
    QCOMPARE(again.boxes.size(), asksAgain ? 1 : 0);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file, not
// in a header.
QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
