/*
 * Runs whole renames through the main window on real files in a temporary directory, and compares
 * the disk, the lists, the progress bar and the message boxes afterwards. A test makes its files
 * with makeFiles(), lists them with open(), types a control string with type() and starts the run
 * with rename(). While the run is under way, an Answerer polls for modal windows and answers them
 * from a prepared list, so it has to exist before rename() wherever a window may come up. Each
 * file's content is its original name, so disk() shows which file ended up where. Hooks in
 * saferename imitate file systems with fewer abilities and changes made in the middle of a run.
 */
#include "tests/windowinput.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/core/saferename.h"
#include "workflow/core/syscallfaults.h"
#include "workflow/keslave.h"
#include "workflow/question.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <ctime>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

// Answers every modal window of a run as it appears: the conflict dialog from a list of
// answers (then "Skip"), message boxes with OK after recording them.
class Answerer : public QObject {
public:
    // The timer starts at once and runs until the object is deleted, so whatever modal window
    // comes up in that time gets answered.
    explicit Answerer(QStringList questionAnswers) : answers(std::move(questionAnswers))
    {
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, &Answerer::answerOpenWindow);
        timer.start();
    }

    QStringList answers;  // object name of the button; "othbutton:text" types text first
    QStringList asked;    // "taken path|proposed name" per question
    QStringList askedFor; // the line naming the file that wants the name, per question
    QStringList boxes;    // "caption|text" per message box
    // Runs while the box is still open, for example to see what is on disk at the moment of a
    // warning.
    std::function<void()> onBox;
    std::function<void()> afterBox; // once the box is gone, before the run goes on

private:
    void answerOpenWindow()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *question = qobject_cast<Question *>(modal)) {
            // Recorded before the answer is given, since an answer may change the text in the
            // input line.
            asked << question->filename->text() + '|' + question->Le->text();
            askedFor << question->asking->text();
            const QString answer =
                answers.isEmpty() ? QStringLiteral("sbutton") : answers.takeFirst();
            if (answer == QLatin1String("escape")) {
                QTest::keyClick(question, Qt::Key_Escape);
            } else if (answer == QLatin1String("close")) {
                question->close();
            } else {
                // In "othbutton:c1" the colon is at 9: "c1" is typed and left(9) names the button.
                // Without a colon the index is -1, and left(-1) returns the whole answer.
                // "othbutton:" clears the field and types nothing.
                const int colon = answer.indexOf(':');
                if (colon >= 0) {
                    question->Le->clear();
                    QTest::keyClicks(question->Le, answer.mid(colon + 1));
                }
                auto *button = question->findChild<QPushButton *>(answer.left(colon));
                QVERIFY2(button, qPrintable(answer));
                QTest::mouseClick(button, Qt::LeftButton);
            }
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->windowTitle() + '|' + box->text();
            if (onBox)
                onBox();
            // These boxes only inform, so a second button would mean a question that the test
            // doesn't expect.
            QCOMPARE(box->buttons().size(), 1);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            if (afterBox)
                afterBox();
        }
    }

    QTimer timer;
};

// How the file system answers: natively, refusing RENAME_NOREPLACE, or without hard links too.
static void simulateFileSystem(const QString &fs)
{
    // Both hooks are reset first, so the result depends on the argument alone and not on an
    // earlier call.
    saferename::hooks::renameat2 = nullptr;
    saferename::hooks::linkat = nullptr;
    if (fs == QLatin1String("native"))
        return;
    saferename::hooks::renameat2 = [](int fromDir, const char *from, int toDir, const char *to,
                                      unsigned flags) {
        // EINVAL is how the kernel refuses a rename flag that the file system does not support. A
        // plain rename, with no flags, still goes through to the real call.
        if (flags != 0) {
            errno = EINVAL;
            return -1;
        }
        return ::renameat2(fromDir, from, toDir, to, 0);
    };
    if (fs == QLatin1String("no hard links"))
        saferename::hooks::linkat = [](int, const char *, int, const char *) {
            // EPERM is what linkat() reports where hard links are not supported. The refusal set
            // above stays in force, so both ways of renaming without replacing are closed.
            errno = EPERM;
            return -1;
        };
}

// init() and cleanup() wrap each test and each table row in a new directory and a new window. The
// saferename hooks are global, not part of the window, so cleanup() has to reset them as well.
class TestRename : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void completes_data();
    void completes();
    void numberingWithSkip();
    void conflictAnswers_data();
    void conflictAnswers();
    void faults_data();
    void faults();
    void overwriteToTrash_data();
    void overwriteToTrash();
    void longNameWarning_data();
    void longNameWarning();
    void noDirectoryOpen();
    void rejectedControlString();
    void rejectedForALaterEntryAsksNothing();
    void stopDuringRun_data();
    void stopDuringRun();
    void stopWhileDeciding();

private:
    void makeFiles(const QStringList &names, const QString &in = QString());
    void open(const QStringList &unselected = {});
    void type(const QString &controlString);
    void rename();
    QString disk(const QString &in = QString()) const;
    QString path(const QString &name) const { return dir->path() + '/' + name; }

    QTemporaryDir *dir = nullptr;
    MainWidget *window = nullptr;
    // Set by the tests that need one; cleanup() deletes it and sets it back to null for the
    // others.
    Answerer *answerer = nullptr;
};

// Runs are journalled: the journal goes to a temporary home, never the real one.
void TestRename::initTestCase()
{
    // Static, so that the directory stays until the program ends; HOME points to it during all the
    // tests.
    static QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    // These variables would take precedence over HOME. Without them the journal and the trash fall
    // back to places below the temporary home.
    for (const char *variable : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qunsetenv(variable);
}

void TestRename::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    window = new MainWidget;
    window->show();
}

void TestRename::cleanup()
{
    // A hook may hold references to the local variables of the test that has just ended, so it
    // must not survive into the next one.
    saferename::hooks::renameat2 = nullptr;
    saferename::hooks::linkat = nullptr;
    saferename::hooks::beforeRename = nullptr;
    delete answerer;
    answerer = nullptr;
    // The window goes before the directory it has listed.
    delete window;
    delete dir;
}

void TestRename::makeFiles(const QStringList &names, const QString &in)
{
    for (const QString &name : names) {
        // A name ending in "/" makes a directory; chopped() removes the slash for mkdir().
        if (name.endsWith('/')) {
            QVERIFY(QDir(in.isEmpty() ? dir->path() : in).mkdir(name.chopped(1)));
            continue;
        }
        QFile f((in.isEmpty() ? dir->path() : in) + '/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content is the file's own name. After a run "b1=a1" means that the file once called
        // a1 is now b1, and "b1=b1" that it was not replaced.
        f.write(name.toUtf8());
    }
}

void TestRename::open(const QStringList &unselected)
{
    // With Recursive off, a directory is a row of its own and can be renamed like a file.
    window->Recursive->setChecked(false);
    // Spelt as the folder tree spells a directory, with its "/" at the end.
    QCOMPARE(window->slave->opendir(QFile::encodeName(dir->path() + '/'), 1), 0);
    // The rows arrive selected, so the exceptions are taken out one by one.
    for (int row = 0; row < window->SourceList->count(); ++row)
        if (unselected.contains(window->SourceList->text(row)))
            window->SourceList->setSelected(row, false);
}

void TestRename::type(const QString &controlString)
{
    // Real keystrokes, so the window reacts as it does to a user. The check after it makes sure
    // that the field holds just what was typed.
    QTest::keyClicks(window->ControlString->lineEdit(), controlString);
    QCOMPARE(window->ControlString->currentText(), controlString);
}

// A user's click, through the window: the questions it leads to must come up all the same.
void TestRename::rename()
{
    clickThroughWindow(window->RenameButton);
}

// "name=content " for every entry, sorted, one level into directories ("d/inner=...").
QString TestRename::disk(const QString &in) const
{
    const QString root = in.isEmpty() ? dir->path() : in;
    QString out;
    // Hidden and system entries are included, so a leftover temporary file would show up in the
    // comparison.
    const QFileInfoList entries = QDir(root).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (info.isDir()) {
            for (const QFileInfo &inner : QDir(info.filePath()).entryInfoList(QDir::Files))
                out += info.fileName() + '/' + inner.fileName() + '=' + [&] {
                    QFile f(inner.filePath());
                    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                                       : QStringLiteral("?");
                }() + ' ';
            continue;
        }
        QFile f(info.filePath());
        out +=
            info.fileName() + '=' +
            (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("?")) +
            ' ';
    }
    return out;
}

void TestRename::completes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("unselected");
    QTest::addColumn<QString>("controlString");
    QTest::addColumn<QString>("after");
    // "*<_x>" keeps the name and adds "_x", so a.txt becomes a.txt_x. Many of the tests below use
    // it.
    QTest::newRow("plain run") << QStringList{"a.txt", "b.txt"} << QStringList{} << "*<_x>"
                               << "a.txt_x=a.txt b.txt_x=b.txt ";
    QTest::newRow("empty control string") << QStringList{"a.txt", "b.txt"} << QStringList{} << ""
                                          << "a.txt=a.txt b.txt=b.txt ";
    // Nothing is renamed, yet the run counts as completed: the checks on the closed list and the
    // history hold for this row too.
    QTest::newRow("no entry selected")
        << QStringList{"a.txt", "b.txt"} << QStringList{"a.txt", "b.txt"} << "*<_x>"
        << "a.txt=a.txt b.txt=b.txt ";
    QTest::newRow("unselected entry stays")
        << QStringList{"a.txt", "b.txt"} << QStringList{"a.txt"} << "*<_x>"
        << "a.txt=a.txt b.txt_x=b.txt ";
    QTest::newRow("no-result name stays") << QStringList{"ab", "abcd"} << QStringList{} << "+++*"
                                          << "ab=ab abcd=abcd ";
    // Each new name is held by the next file, which leaves it first: no question at all.
    QTest::newRow("numbering shifted by one")
        << QStringList{"1.txt", "2.txt", "3.txt"} << QStringList{} << "-n(2)*"
        << "2.txt=1.txt 3.txt=2.txt 4.txt=3.txt ";
    // The directory itself gets the new name, and the file inside moves along with its own name
    // unchanged.
    QTest::newRow("directory with Recursive off")
        << QStringList{"d/", "e"} << QStringList{} << "*<_x>"
        << "d_x/inner=inner e_x=e ";
}

void TestRename::completes()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, unselected);
    QFETCH(QString, controlString);
    QFETCH(QString, after);
    makeFiles(files);
    if (files.contains("d/"))
        makeFiles({"inner"}, path("d"));
    open(unselected);
    type(controlString);
    // A completed run adds one entry to the history, at the top, and empties the field. The field
    // is full here, before the run, so it is the count that has to be remembered.
    const int historyBefore = window->ControlString->count();
    answerer = new Answerer({});
    rename();
    QCOMPARE(disk(), after);
    QCOMPARE(answerer->asked, QStringList());
    QCOMPARE(answerer->boxes, QStringList());
    // A completed run closes the directory: the list is empty and directoryOpen is 0.
    QCOMPARE(window->SourceList->count(), 0);
    QCOMPARE(window->slave->directoryOpen, 0);
    QCOMPARE(window->ControlString->count(), historyBefore + 1);
    QCOMPARE(window->ControlString->itemText(0), controlString);
    QCOMPARE(window->ControlString->currentText(), QString());
    // The bar ends at the number of listed entries, including those not selected or not changed.
    QCOMPARE(window->ProgressBar->value(), files.size());
}

// Rows 0 to 3 selected, "Skip" for row 1: the run hands out 0, 1, 2 where the preview showed
// 0, 2, 3.
void TestRename::numberingWithSkip()
{
    // The fifth file holds the name that r1 is to get. It is unselected and so stays where it is,
    // which forces the question.
    makeFiles({"r0", "r1", "r2", "r3", "1_r1"});
    open({"1_r1"});
    type("n<_>*");
    QCOMPARE(window->TargetList->count(), 4);
    QCOMPARE(window->TargetList->text(3), QStringLiteral("3_r3"));
    answerer = new Answerer({"sbutton"});
    rename();
    QCOMPARE(answerer->asked, QStringList{path("1_r1") + "|1_r1"});
    // r0 becomes 0_r0. r1 wants 1_r1, is skipped and gives its number back, so r2 becomes 1_r2 and
    // r3 becomes 2_r3.
    QCOMPARE(disk(), QStringLiteral("0_r0=r0 1_r1=1_r1 1_r2=r2 2_r3=r3 r1=r1 "));
    QCOMPARE(window->slave->directoryOpen, 0);
}

void TestRename::conflictAnswers_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("end");
    // a1, a2, a3 become b1, b2, b3; b1 and b2 are taken. A second question is answered "Skip".
    const QString untouched = "a1=a1 a2=a2 a3=a3 b1=b1 b2=b2 ";
    // a1 replaces b1. The second question, for a2 and b2, falls to the default "Skip", so a2 and
    // b2 stay, and a3 gets the free name b3.
    QTest::newRow("Overwrite") << QStringList{"owbutton"} << "a2=a2 b1=a1 b2=b2 b3=a3 " << 2
                               << "completed";
    QTest::newRow("Skip") << QStringList{"sbutton"} << "a1=a1 a2=a2 b1=b1 b2=b2 b3=a3 " << 2
                          << "completed";
    // The one answer covers b2 as well, so there is no second question and both old files are
    // replaced.
    QTest::newRow("Overwrite All")
        << QStringList{"owabutton"} << "b1=a1 b2=a2 b3=a3 " << 1 << "completed";
    QTest::newRow("Skip All") << QStringList{"sabutton"} << "a1=a1 a2=a2 b1=b1 b2=b2 b3=a3 " << 1
                              << "completed";
    QTest::newRow("T Overwrite") << QStringList{"towbutton"} << "a2=a2 b1=a1 b2=b2 b3=a3 " << 2
                                 << "completed";
    QTest::newRow("T Overwrite All")
        << QStringList{"towabutton"} << "b1=a1 b2=a2 b3=a3 " << 1 << "completed";
    // Nothing at all is renamed, not even a3, whose new name is free: the conflicts are settled
    // before the first rename.
    QTest::newRow("Abort") << QStringList{"AbortButton"} << untouched << 1 << "aborted";
    // a1 goes to c1 and leaves b1 alone. The answer holds for a1 only, so a2 still brings up a
    // question of its own.
    QTest::newRow("Use this name: free")
        << QStringList{"othbutton:c1"} << "a2=a2 b1=b1 b2=b2 b3=a3 c1=a1 " << 2 << "completed";
    // A chosen name that is taken too does not lead to another question; the run fails with an
    // Error box and the files stay as they were.
    QTest::newRow("Use this name: taken")
        << QStringList{"othbutton:b2"} << untouched << 1 << "failed";
    QTest::newRow("Use this name: as proposed")
        << QStringList{"othbutton"} << untouched << 1 << "failed";
    QTest::newRow("Use this name: emptied")
        << QStringList{"othbutton:"} << untouched << 1 << "failed";
    QTest::newRow("Escape") << QStringList{"escape"} << "a1=a1 a2=a2 b1=b1 b2=b2 b3=a3 " << 2
                            << "completed";
    QTest::newRow("window closed")
        << QStringList{"close"} << "a1=a1 a2=a2 b1=b1 b2=b2 b3=a3 " << 2 << "completed";
}

void TestRename::conflictAnswers()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, after);
    QFETCH(int, questions);
    QFETCH(QString, end);
    makeFiles({"a1", "a2", "a3", "b1", "b2"});
    open({"b1", "b2"});
    // "-<b>*" drops the first character and puts "b" in its place, so a1 becomes b1.
    type("-<b>*");
    const int historyBefore = window->ControlString->count();
    answerer = new Answerer(answers);
    rename();
    QCOMPARE(disk(), after);
    QCOMPARE(answerer->asked.size(), questions);
    QCOMPARE(answerer->asked.first(), path("b1") + "|b1");
    // The question names the file that wants the taken name, with no doubled "/".
    QCOMPARE(answerer->askedFor.first(), "as the new name of " + path("a1"));
    // An aborted run and a failed one both leave directoryOpen at 1, but they differ in the list:
    // the abort leaves it empty, while the failure shows all 5 entries.
    QCOMPARE(window->slave->directoryOpen, end == "completed" ? 0 : 1);
    QCOMPARE(window->SourceList->count(), end == "failed" ? 5 : 0);
    // A control string enters the history after a completed run only.
    QCOMPARE(window->ControlString->count(), historyBefore + (end == "completed" ? 1 : 0));
    if (end != "failed") {
        QCOMPARE(answerer->boxes, QStringList());
        // An abort comes before any rename: the bar stays at the start.
        QCOMPARE(window->ProgressBar->value(), end == "completed" ? 5 : 0);
        return;
    }
    QCOMPARE(answerer->boxes.size(), 1);
    // Without a colon indexOf() gives -1 and mid(0) returns the whole answer, so the line below
    // uses the proposed b1 in that case.
    const QString typed = answers.first().mid(answers.first().indexOf(':') + 1);
    const QString newName = answers.first().contains(':') ? typed : QStringLiteral("b1");
    const QString box = answerer->boxes.first();
    // An empty name is refused before any rename: the second part gives the reason.
    const QString second = path("a1") + (newName.isEmpty() ? ": the new name is empty" : "");
    const QString partText = "Error|I coudn't rename the file:\n" + second + ",\n" + path(newName);
    // A name that is taken adds a third line with the system's text for EEXIST. For an empty name
    // the box ends with the second path.
    if (newName.isEmpty())
        QCOMPARE(box, partText);
    else
        QCOMPARE(box,
                 partText + '\n' + path(newName) + ": " + QString::fromLocal8Bit(strerror(EEXIST)));
}

void TestRename::faults_data()
{
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("error"); // the end of the Error box
    // Each of the nine faults is run on all three kinds of file system, 27 rows in all. The
    // expected result depends on the fault alone, so the fallbacks have to behave like the native
    // call.
    for (const char *fs : {"native", "no RENAME_NOREPLACE", "no hard links"}) {
        // Fills the first two columns and returns the row, so that each call below adds just the
        // disk contents and the error.
        const auto row = [&](const char *fault) -> QTestData & {
            return QTest::addRow("%s, %s", fault, fs)
                   << QString::fromLatin1(fs) << QString::fromLatin1(fault);
        };
        row("source removed") << "a=a c=c "
                              << "/b: changed since the directory was read";
        // Here a has its new name when b is refused, and keeps it, while c keeps its old one. In
        // the row before, with b missing, a keeps its old name.
        row("source made again after the read") << "a_x=a b=b c=c "
                                                << "/b: changed since the directory was read";
        row("target appears") << "a=a a_x=late b=b "
                              << "/a_x: File exists";
        // Temporary names are the run's own: a file of the old fixed name is left alone.
        row("old temporary name taken") << "b1=a1 quillet_temp_file=T "
                                        << "";
        row("old temporary name taken for all") << "b1=a1 quillet_temp_file=T "
                                                << "";
        // a.txt and b.txt would both become x.txt. The first gets the name, and the question about
        // the second is answered with "Skip".
        row("two entries, one new name") << "b.txt=b.txt x.txt=a.txt "
                                         << "";
        row("tag with slash") << "song.mp3=<mp3> "
                              << "the new name contains \"/\"";
        row("tag with dot-dot") << "song.mp3=<mp3> "
                                << "\".\" and \"..\" are no file names";
        // The old name has 200 bytes and the control string adds 60, which makes 260. The markers
        // in angle brackets stand for values that faults() fills in.
        row("name over 255 bytes") << "<long>=<long> "
                                   << "the new name is longer than 255 bytes";
    }
}

// Each fault ends with every file of the fixture present under its old or new name, content
// unchanged.
void TestRename::faults()
{
    QFETCH(QString, fs);
    QFETCH(QString, fault);
    QFETCH(QString, after);
    QFETCH(QString, error);
    // Set before the directory is read, so the whole run sees the same kind of file system.
    simulateFileSystem(fs);
    QTemporaryDir elsewhere;
    QStringList answers;
    QString controlString = "*<_x>";
    QStringList unselected;
    QByteArray mp3 = QByteArray(64, 'M');
    const QString longName(200, 'n');
    if (fault == "source removed" || fault == "source made again after the read") {
        // These two faults happen after the directory has been read, so only the files are made
        // here and the rest follows after open().
        makeFiles({"a", "b", "c"});
    } else if (fault == "target appears") {
        makeFiles({"a", "b"});
        // Called just before a rename, this puts a file under the new name at the last moment. It
        // must survive with its content "late", and a must keep its old name.
        saferename::hooks::beforeRename = [&](const std::string &, const std::string &to) {
            if (to == "a_x") {
                QFile f(path("a_x"));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("late");
            }
        };
    } else if (fault.startsWith("old temporary name taken")) {
        makeFiles({"a1", "b1"});
        QFile f(path("quillet_temp_file"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("T");
        f.close();
        // Both are left out of the run: b1 to force the conflict, the other to show that a run
        // does not touch it.
        unselected = QStringList{"b1", "quillet_temp_file"};
        controlString = "-<b>*";
        const bool forAll = fault.endsWith("for all");
        answers << (forAll ? "towabutton" : "towbutton");
    } else if (fault == "two entries, one new name") {
        makeFiles({"a.txt", "b.txt"});
        controlString = "-<x>*";
        answers << "sbutton";
    } else if (fault.startsWith("tag with")) {
        // Builds an ID3v1 tag, which takes up the last 128 bytes of the file: 3 for "TAG", 30 each
        // for title, artist and album, 4 for the year, 30 for the comment and 1 for the genre. The
        // title becomes the new name, so it carries the "/" or the "..".
        QByteArray tag = "TAG";
        QByteArray title = fault.endsWith("slash") ? "../../x" : "..";
        tag += title.leftJustified(30, '\0') + QByteArray(30, '\0') + QByteArray(30, '\0') +
               "2001" + QByteArray(30, '\0') + '\0';
        QCOMPARE(tag.size(), 128);
        mp3 += tag;
        QFile f(path("song.mp3"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mp3);
        controlString = "Tt!";
    } else if (fault == "name over 255 bytes") {
        makeFiles({longName});
        controlString = "*<" + QString(60, 'x') + '>';
    }
    // The table can't hold these values because they are made above, so its markers are replaced
    // now.
    after.replace("<mp3>", QString::fromUtf8(mp3)).replace("<long>", longName);

    open(unselected);
    type(controlString);
    if (fault == "source removed")
        QVERIFY(QFile::rename(path("b"), elsewhere.path() + "/b"));
    // As if b were deleted and made again with its inode number: born after the listing.
    SyscallFault reborn{Syscall::Statat, 0, "b"};
    reborn.times = 0;
    // Gives b a birth time 100 seconds in the future. The mask bit marks that time as filled in,
    // so the test also works where the file system reports none.
    reborn.alter = [](struct statx &st) {
        st.stx_mask |= STATX_BTIME;
        st.stx_btime.tv_sec = std::int64_t(::time(nullptr)) + 100;
    };
    // Made after open(), so the directory has been read without it, and kept to the end of the
    // test, so it covers the run. For the other faults the list is empty.
    const SyscallFaults faults(fault == "source made again after the read"
                                   ? std::vector<SyscallFault>{reborn}
                                   : std::vector<SyscallFault>{});
    answerer = new Answerer(answers);
    rename();
    QCOMPARE(disk(), after);
    // The file was moved, not deleted, so its content can still be checked.
    if (fault == "source removed")
        QCOMPARE(disk(elsewhere.path()), QStringLiteral("b=b "));
    QVERIFY(!QFileInfo::exists(dir->path() + "/../x"));
    // An empty error means that the run copes with the fault and completes like any other.
    if (error.isEmpty()) {
        QCOMPARE(answerer->boxes, QStringList());
        QCOMPARE(window->slave->directoryOpen, 0);
        return;
    }
    QCOMPARE(answerer->boxes.size(), 1);
    QVERIFY2(answerer->boxes.first().startsWith("Error|I coudn't rename the file:\n"),
             qPrintable(answerer->boxes.first()));
    QVERIFY2(answerer->boxes.first().contains(error), qPrintable(answerer->boxes.first()));
    // After a failure the directory is open and listed, so the user can go on from there.
    QCOMPARE(window->slave->directoryOpen, 1);
    QVERIFY(window->SourceList->count() > 0);
}

void TestRename::overwriteToTrash_data()
{
    QTest::addColumn<bool>("usable");
    QTest::newRow("home trash") << true;
    QTest::newRow("no usable trash") << false;
}

// The entry an overwrite replaces goes to the trash; where none can take it, the Error box
// says why and both files stay.
void TestRename::overwriteToTrash()
{
    QFETCH(bool, usable);
    // initTestCase() has unset XDG_DATA_HOME, so the home trash lies at its default place below
    // the temporary HOME.
    const QString trash = QFile::decodeName(qgetenv("HOME")) + "/.local/share/Trash";
    // The rows leave different things at this path, a directory or a plain file. The first call
    // removes the one and the second the other.
    QDir(trash).removeRecursively();
    QFile::remove(trash);
    if (!usable) {
        // Only the parent is made. A plain file then stands where the trash directory should be,
        // so nothing can be created below it.
        QVERIFY(QDir().mkpath(QFileInfo(trash).path()));
        QFile f(trash);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    makeFiles({"a1", "b1"});
    open({"b1"});
    type("-<b>*");
    answerer = new Answerer({"owbutton"});
    rename();
    if (usable) {
        QCOMPARE(disk(), QStringLiteral("b1=a1 "));
        // The replaced b1 is in the trash with its old content, beside the .trashinfo file that
        // the trash keeps for it.
        QCOMPARE(disk(trash + "/files"), QStringLiteral("b1=b1 "));
        QVERIFY(QFileInfo::exists(trash + "/info/b1.trashinfo"));
        QCOMPARE(answerer->boxes, QStringList());
        QDir(trash).removeRecursively();
        return;
    }
    QCOMPARE(disk(), QStringLiteral("a1=a1 b1=b1 "));
    QCOMPARE(answerer->boxes.size(), 1);
    const QString box = answerer->boxes.first();
    // The box names both files and the trash that failed. The system's reason follows the last
    // colon and is not compared.
    QVERIFY2(box.startsWith("Error|I coudn't rename the file:\n" + path("a1") + ",\n" + path("b1") +
                            "\nThe file to replace cannot be moved to the trash: " + trash + ": "),
             qPrintable(box));
    // Clears the plain file away, so later tests can have a trash again.
    QVERIFY(QFile::remove(trash));
}

void TestRename::longNameWarning_data()
{
    QTest::addColumn<int>("length"); // of the old names; the new ones are 2 longer
    QTest::addColumn<bool>("warn");
    QTest::addColumn<int>("warnings");
    // 68 and the 2 of "_x" make 70, which is over 64. Both names are too long, yet one warning
    // stands for the whole run.
    QTest::newRow("two names of 70") << 68 << true << 1;
    // 62 and 2 make exactly 64, which is still allowed; the next row, with 65, is the first to
    // warn.
    QTest::newRow("names of 64") << 62 << true << 0;
    QTest::newRow("names of 65") << 63 << true << 1;
    QTest::newRow("box off") << 68 << false << 0;
}

void TestRename::longNameWarning()
{
    QFETCH(int, length);
    QFETCH(bool, warn);
    QFETCH(int, warnings);
    const QString first = QString(length, 'a');
    const QString second = QString(length, 'b');
    makeFiles({first, second});
    window->CheckBox64->setChecked(warn);
    open();
    type("*<_x>");
    answerer = new Answerer({});
    QStringList diskAtWarning;
    // Reads the disk while the warning is open. The old names found there show that the warning
    // comes before the first rename.
    answerer->onBox = [&] { diskAtWarning << disk(); };
    rename();
    // The warning holds nothing back: the files get their long names whether it was shown or not.
    QCOMPARE(disk(), first + "_x=" + first + ' ' + second + "_x=" + second + ' ');
    QCOMPARE(answerer->boxes.size(), warnings);
    for (const QString &box : answerer->boxes)
        QCOMPARE(box, QStringLiteral("Warning!|There is more than 64 char. long new filename!"));
    if (warnings)
        QCOMPARE(diskAtWarning.first(), first + '=' + first + ' ' + second + '=' + second + ' ');
    QCOMPARE(window->slave->directoryOpen, 0);
}

void TestRename::noDirectoryOpen()
{
    makeFiles({"a"});
    open();
    type("*<_x>");
    // Closed after typing, so a control string is there and the missing directory alone stops the
    // run.
    QCOMPARE(window->slave->closedir(), 0);
    const int history = window->ControlString->count();
    // An arbitrary mark: if the bar still shows 3 afterwards, the run did not touch it.
    window->ProgressBar->setValue(3);
    rename();
    QCOMPARE(disk(), QStringLiteral("a=a "));
    QCOMPARE(window->ControlString->count(), history);
    QCOMPARE(window->ProgressBar->value(), 3);
}

void TestRename::rejectedControlString()
{
    makeFiles({"a", "b"});
    open();
    // "*" alone is refused as a control string. The run then ends without a box; the message
    // stands in the preview list, and the files, the list and the history stay as they were.
    type("*");
    const int history = window->ControlString->count();
    answerer = new Answerer({});
    rename();
    QCOMPARE(disk(), QStringLiteral("a=a b=b "));
    QCOMPARE(window->SourceList->count(), 2);
    QCOMPARE(window->slave->directoryOpen, 1);
    QCOMPARE(window->ControlString->count(), history);
    QCOMPARE(window->TargetList->text(0), QStringLiteral("There is not correct control string."));
    QCOMPARE(answerer->boxes, QStringList());
}

// The engine refuses the control string only for the last entry: nothing is asked about the
// earlier ones, whose new name is taken, before the run finds that out.
void TestRename::rejectedForALaterEntryAsksNothing()
{
    // a.zip would become a.txt, which exists. c, the last one, is the only name without a dot, and
    // the string fails on it.
    makeFiles({"a.txt", "a.zip", "c"});
    open();
    type(".*<txt>!");
    answerer = new Answerer({});
    rename();
    QCOMPARE(disk(), QStringLiteral("a.txt=a.txt a.zip=a.zip c=c "));
    // A question about a.zip would have been pointless, since the run can't go ahead because of c.
    QCOMPARE(answerer->asked, QStringList());
    QCOMPARE(window->SourceList->count(), 3);
    QCOMPARE(window->TargetList->text(0), QStringLiteral("There is not correct control string."));
}

void TestRename::stopDuringRun_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Stop button") << false;
    QTest::newRow("Escape") << true;
}

// The window keeps running its event loop during a run: the button reads "Stop", and it or
// Escape ends the run between files, as an abort ends it.
void TestRename::stopDuringRun()
{
    QFETCH(bool, escape);
    QStringList names;
    // The number is padded to three digits, so the names run from f000 to f299.
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'));
    makeFiles(names);
    open();
    type("*<_x>");
    const int historyBefore = window->ControlString->count();
    // Static, so the hook can use it without a capture, and atomic, so the count stays right if
    // the hook runs in another thread than the poll. It keeps its value between the two rows and
    // is therefore set back below.
    static std::atomic<int> tried{0};
    tried = 0;
    saferename::hooks::beforeRename = [](const std::string &, const std::string &) {
        ++tried;
        // Slows the run to at least 600 ms for 300 files, so the stop arrives while there are
        // files left.
        QThread::msleep(2);
    };
    QString during;
    QTimer poll;
    poll.setInterval(1);
    // Once the renames are under way, through the window, as a user's click or key arrives.
    connect(&poll, &QTimer::timeout, window, [&] {
        // Waits for the fifth rename and then acts once: during is no longer empty after that.
        if (tried < 5 || !during.isEmpty())
            return;
        during = window->RenameButton->text();
        if (escape)
            keyThroughWindow(window, Qt::Key_Escape);
        else
            clickThroughWindow(window->RenameButton);
    });
    // Started before rename(), which may not return until the run is over.
    poll.start();
    answerer = new Answerer({});
    rename();
    poll.stop();
    QCOMPARE(during, QStringLiteral("Stop"));
    QCOMPARE(window->RenameButton->text(), QStringLiteral("Rename!"));
    int renamed = 0;
    for (const QString &name : QDir(dir->path()).entryList(QDir::Files | QDir::Hidden)) {
        // Hidden files are listed too, so this shows that the stop leaves no temporary name
        // starting with "." behind.
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
        // The comparison counts as 1 or 0, so this adds up the files that have their new name.
        renamed += name.endsWith("_x");
    }
    // Zero would mean that the run never got going, and 300 that the stop had no effect.
    QVERIFY2(renamed > 0 && renamed < names.size(), qPrintable(QString::number(renamed)));
    QCOMPARE(answerer->boxes, QStringList());
    // The same state as after an abort: an empty list, directoryOpen at 1 and nothing new in the
    // history.
    QCOMPARE(window->SourceList->count(), 0);
    QCOMPARE(window->slave->directoryOpen, 1);
    QCOMPARE(window->ControlString->count(), historyBefore);
    // The bar says how far it got, not that it is done.
    QCOMPARE(window->ProgressBar->text(), QStringLiteral("Stopped after %1 of 300").arg(renamed));
    QVERIFY(window->ProgressBar->value() < window->ProgressBar->maximum());

    // The undo question counts what the run renamed, not what it was to rename.
    QString question;
    QTimer answer;
    answer.setInterval(1);
    connect(&answer, &QTimer::timeout, window, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Waits for a box with a No button and presses it, so the undo is only asked about and not
        // carried out.
        if (!box || !box->button(QMessageBox::No))
            return;
        question = box->text();
        box->button(QMessageBox::No)->click();
    });
    // The Answerer expects message boxes with a single button and would get at the undo question
    // too, so it has to go first. The pointer is cleared so that cleanup() does not delete it
    // again.
    delete answerer;
    answerer = nullptr;
    answer.start();
    // The question comes up inside this call, which is why the timer is started before it and
    // stopped after it.
    window->slave->undoLast();
    answer.stop();
    QVERIFY2(question.startsWith(QStringLiteral("Undo the rename of %1 files in ").arg(renamed)),
             qPrintable(question));
}

// While the run decides (before its first rename) the bar says so, and Stop works already:
// nothing is renamed and the list stays.
void TestRename::stopWhileDeciding()
{
    constexpr int files = 20000;
    const QByteArray base = QFile::encodeName(dir->path()) + "/f";
    // The leading :: picks the system calls, because the class has an open() of its own. Each file
    // is empty and is closed at once.
    for (int i = 0; i < files; ++i)
        ::close(::open((base + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY, 0644));
    // Needed for the warning that holds the run in its deciding phase.
    window->CheckBox64->setChecked(true);
    open();
    // Long names: the run warns at its first row and waits, still deciding, until the warning
    // is answered; the Escape comes then, whatever the machine's load.
    type("*<" + QString(70, 'x') + '>');
    std::atomic<int> tried{0};
    // The hook has no capture, so it reaches the local counter through this static pointer.
    static std::atomic<int> *count = nullptr;
    count = &tried;
    saferename::hooks::beforeRename = [](const std::string &, const std::string &) { ++*count; };
    QString firstText;
    answerer = new Answerer({});
    // Runs when the warning has just been answered, while the run is still deciding and has
    // renamed nothing.
    answerer->afterBox = [&] {
        // Reads the bar and sends Escape once, even if another box were to follow.
        if (!firstText.isEmpty())
            return;
        QCOMPARE(window->RenameButton->text(), QStringLiteral("Stop"));
        firstText = window->ProgressBar->text();
        keyThroughWindow(window, Qt::Key_Escape);
    };
    rename();
    // One warning, although all 20000 new names are too long: f0 and 70 times "x" already make 72.
    QCOMPARE(answerer->boxes.size(), 1);
    // The number is written as the locale groups it, for example 20,000 in English.
    QCOMPARE(firstText, QStringLiteral("Checking %1 names…").arg(QLocale().toString(files)));
    // The hook was not called once, so no rename was even tried.
    QCOMPARE(tried.load(), 0);
    QCOMPARE(window->ProgressBar->text(), QStringLiteral("Stopped: nothing renamed"));
    QCOMPARE(window->SourceList->count(), files);
    QCOMPARE(window->slave->directoryOpen, 1);
    // The new names would end in a row of "x", so no file matching "*xx" means that the old names
    // are all still there.
    QCOMPARE(int(QDir(dir->path()).entryList(QStringList{"*xx"}, QDir::Files).size()), 0);
}

QTEST_MAIN(TestRename)
#include "tst_rename.moc"
