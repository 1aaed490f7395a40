/*
 * Drives the real main window by its widgets, by keys and mouse, and by its KeSlave object, and
 * checks what the lists, message boxes and files then hold. Each test gets a fresh temporary
 * directory and window; most fill the directory, read it with opendir(), choose rows and a control
 * string, and compare the target list, which previews the new names. The source list,
 * entryDirectories and directoryRows describe the same rows and have to change together. A modal
 * box would block a test, so a timer-driven helper closes it. Tests that send keys through the
 * window activate it first.
 */
#include "tests/windowinput.h"
#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "workflow/keslave.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers every message box that opens while it lives, and remembers what they said.
class BoxAnswerer {
public:
    // The timer also fires inside the event loop a modal box runs, which is how a box is closed
    // while the test waits in the call that opened it. Create the object before that call. Other
    // modal dialogs are left alone.
    BoxAnswerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                titles << box->windowTitle();
                texts << box->text();
                // Ends the box's own event loop, so the call that opened it can go on. The title
                // and text are read before this, while the box is still open.
                box->done(QMessageBox::Ok);
            }
        });
        timer.start(10);
    }
    QStringList titles;
    QStringList texts;

private:
    // The connection ends with the timer, so the lambda does not run with this object gone.
    QTimer timer;
};

QStringList rows(const ListBox *list)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->text(r);
    return out;
}

// Turns the mask of one flag per row into row numbers in rising order: the flags 1, 0, 1 give 0
// and 2. Tests can therefore compare the result with a plain list.
QList<int> selectedRows(const ListBox *list)
{
    QList<int> out;
    const std::vector<char> mask = list->selectionMask();
    for (size_t r = 0; r < mask.size(); ++r)
        if (mask[r])
            out << int(r);
    return out;
}

// One directory per source row, in row order, so a directory that gave five rows stands here five
// times.
QStringList directories(const MainWidget *w)
{
    QStringList out;
    for (const QByteArray &d : w->entryDirectories)
        out << QFile::decodeName(d);
    return out;
}

// Creates an empty file, or empties one that is there. A failed check marks the test as failed but
// returns only from this helper, so the caller still goes on.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around each test and each row of its
// data. A slot ending in _data fills the table for the test of the same name.
class TestMainWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithoutDirectory();
    void widgetsCarryTheirTexts_data();
    void widgetsCarryTheirTexts();
    void logicObjectIsDeletedOnce();
    void layoutKeepsSizeBounds();
    void tabChain();
    void commandsWithoutDirectoryChangeNothing();

    void flatReadListsEntriesAndDirectories();
    void recursiveReadListsOnlyFiles();
    void unreadableDirectoryIsReported();
    void unreadableSubdirectoryIsReportedAndSkipped();
    void secondReadReplacesFirst();
    void openFromDialog();

    void selectionCommands();
    void unselectDirectoriesFollowsTheCheckBoxNow();
    void freeListKeepsTargetRows();
    void contextMenu();
    void invertButtonRefreshesPreview();

    void filter_data();
    void filter();
    void invalidFilterShowsPcre2Error();
    void costlyFilterKeepsSelection();
    void hostileNamesShowEscaped();

    void previewCountsSelectedRows();
    void previewShowsUnselectedRows();
    void previewRejectsAtThirdEntry();
    void previewNoResultRow();
    void typingRefreshesPreview();
    void previewsRefillOnlyRowsNoOneHolds();
    void previewOfFewerRowsLeavesNoRowBehind();
    void typingABadPatternSaysWhyWithoutABox();
    void clickInSourceListRefreshesPreview();
    void previewMarksWhatTheRunWillMeet();
    void selectionFlagsFollowEveryCommand();

    void fontKeys();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void shortcutsReachTheMainActions();
    void undoKeyBelongsToTheFieldWhileItHasTyping_data();
    void undoKeyBelongsToTheFieldWhileItHasTyping();

private:
    void makeTree();
    // The path as bytes in the encoding of the file system, which is what opendir() and the system
    // calls take. Without an argument it is the temporary directory itself, with no slash at the
    // end.
    QByteArray path(const QString &sub = QString()) const
    {
        return QFile::encodeName(sub.isEmpty() ? dir->path() : dir->filePath(sub));
    }

    // Made in init() and deleted in cleanup(). A test that deletes it must set it to null or put a
    // new window here, or cleanup() would delete it twice.
    MainWidget *w = nullptr;
    std::unique_ptr<QTemporaryDir> dir;
};

// Runs are journalled: the journal goes to a temporary home, never the real one.
void TestMainWidget::initTestCase()
{
    // Static, so that the directory lasts until the program ends. A plain local would be removed
    // on return, with HOME still naming it for every test that follows.
    static QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    // These variables take precedence over HOME, so left set they could lead back to the real
    // home.
    for (const char *variable : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qunsetenv(variable);
    // The face and size the program starts with, not whatever sans font the machine has.
    QApplication::setFont(QFont(QStringLiteral("Nimbus Sans"), 8));
    // QFontInfo tells which font was really found, where QFont only repeats what was asked for.
    // Without this check another font would change sizes that tests depend on.
    QVERIFY2(QFontInfo(QApplication::font()).family().startsWith(QStringLiteral("Nimbus Sans")),
             "Nimbus Sans is not installed (scripts/install-deps.sh installs fonts-urw-base35)");
}

void TestMainWidget::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    w = new MainWidget;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// Runs after a failed test as well, where the window may already be null; deleting null does
// nothing. The window goes before the directory it was reading.
void TestMainWidget::cleanup()
{
    delete w;
    w = nullptr;
    // Qt's own removal does not see names that are not UTF-8.
    ::unlink((path() + "/caf\xe9").constData());
    dir.reset();
}

// a.txt, B.txt, b/ (x.txt), c.txt, a hidden file and a link to b.
void TestMainWidget::makeTree()
{
    touch(dir->filePath("a.txt"));
    touch(dir->filePath("B.txt"));
    touch(dir->filePath("c.txt"));
    touch(dir->filePath(".hidden"));
    QVERIFY(QDir(dir->path()).mkdir("b"));
    touch(dir->filePath("b/x.txt"));
    // A link to a directory counts as a directory row in a flat read, while a recursive read
    // neither lists nor follows it. The tests below rely on both.
    QVERIFY(QFile::link(dir->filePath("b"), dir->filePath("link")));
}

void TestMainWidget::startsWithoutDirectory()
{
    QCOMPARE(w->objectName(), QStringLiteral("File Quillet by Kestor"));
    QCOMPARE(w->windowTitle(), QStringLiteral("File Quillet by Kestor"));
    // The placeholder is a real row, so the list has a count of 1 before anything is read. The two
    // lists differ in one word of their text, and both are compared exactly.
    QCOMPARE(rows(w->SourceList), QStringList{"There is no opened directory."});
    QCOMPARE(rows(w->TargetList), QStringList{"There is not opened directory."});
    QCOMPARE(w->slave->directoryOpen, 0);
    // The history starts with one empty item, which is why the first control string entered later
    // becomes item 1.
    QCOMPARE(w->ControlString->count(), 1);
    QCOMPARE(w->ControlString->itemText(0), QString());
    QVERIFY(w->ControlString->isEditable());
    QCOMPARE(w->SourceList->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(w->ProgressBar->maximum(), 10);
    QCOMPARE(w->ProgressBar->value(), 0);
    QCOMPARE(w->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    QVERIFY(w->entryDirectories.isEmpty());
}

// The first column is an object name that findChild() looks up, not a text for the user. Renaming
// a widget's object therefore breaks its row here, odd spelling included.
void TestMainWidget::widgetsCarryTheirTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    const QString window = QStringLiteral("File Quillet by Kestor");
    QTest::newRow("Recursive") << "Recursive" << window << "Recursive read subfolders"
                               << "Recursive read the subdirectories and rename only files. If "
                                  "it's off, the program will rename the directories too";
    QTest::newRow("AboutButton") << "AboutButton" << window << "About"
                                 << "";
    QTest::newRow("HelpButton") << "HelpButton" << window << "Help"
                                << "";
    QTest::newRow("TextLabel3") << "TextLabel3" << window << "Control string:"
                                << "";
    QTest::newRow("GroupBox2") << "GroupBox2" << window << "These (selected) files will be renamed:"
                               << "";
    QTest::newRow("TextLabel1") << "TextLabel1"
                                << "GroupBox2"
                                << "Grep like filter:"
                                << "";
    QTest::newRow("FilterINV") << "FilterINV"
                               << "GroupBox2"
                               << "inv"
                               << "Invert the selection in Source List";
    QTest::newRow("FilterOK") << "FilterOK"
                              << "GroupBox2"
                              << "ok"
                              << "Activate filter";
    QTest::newRow("OpenDirButton") << "OpenDirButton"
                                   << "GroupBox2"
                                   << ""
                                   << "Open the files of source directory ";
    QTest::newRow("GroupBox1") << "GroupBox1" << window << "New filenames"
                               << "";
    QTest::newRow("ShowUnsel") << "ShowUnsel"
                               << "GroupBox1"
                               << "Show unchangable items."
                               << "Show the unselected files in the target list.";
    QTest::newRow("CheckBox64") << "CheckBox64" << window
                                << "Warn me if long filename found. (more than 64 characters)"
                                << "This is useful if you want to write the data to CD";
    QTest::newRow("Wizard") << "Wizard" << window << ""
                            << "Control string builder (wizard)";
    QTest::newRow("RenameButton") << "RenameButton" << window << "Rename!"
                                  << "Rename the files in source list to the target list.";
    QTest::newRow("Usel-Dirs") << "Usel-Dirs"
                               << "GroupBox2"
                               << "Usel-Dirs"
                               << "Uselect the directories in the list";
}

void TestMainWidget::widgetsCarryTheirTexts()
{
    QFETCH(QString, object);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    auto *widget = w->findChild<QWidget *>(object);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->toolTip(), toolTip);
    // A widget that is no button, label or group box leaves this empty, which matches only an
    // empty expected text.
    QString shown;
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        shown = button->text();
    else if (auto *label = qobject_cast<QLabel *>(widget))
        shown = label->text();
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        shown = group->title();
    QCOMPARE(shown, text);
}

// The logic object has no QObject parent, so Qt does not delete it with the window's children; the
// window has to. The QPointer turns null when that has happened.
void TestMainWidget::logicObjectIsDeletedOnce()
{
    const QPointer<KeSlave> slave = w->slave;
    QVERIFY(!slave->parent());
    delete w;
    w = nullptr;
    QVERIFY(slave.isNull());

    w = new MainWidget;
    delete w->slave; // deleted first, not again by the window
    // The window's pointer must turn null by itself when the object is deleted from outside.
    // cleanup() then deletes the window, which would otherwise delete the object a second time.
    QVERIFY(!w->slave);
}

// Resizes the window and waits until the window system has answered and the layout has laid the
// window out at the new size: each takes its own turn of the event loop, later on a loaded
// machine.
static void resizeLaidOut(QWidget *window, const QSize &size)
{
    window->resize(size);
    // The window never gets smaller than its minimum or larger than its maximum, so waiting for
    // the size asked for could fail. With a minimum of 400 by 300, a request for 300 by 200 waits
    // for 400 by 300.
    const QSize allowed = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    QTRY_COMPARE(window->size(), allowed);
    // The size alone is not enough: the children have their new places only once the layout has
    // been given the whole window.
    QTRY_COMPARE(window->layout()->geometry(), window->rect());
}

void TestMainWidget::layoutKeepsSizeBounds()
{
    QCOMPARE(w->OpenDirButton->iconSize(), QSize(22, 22));
    QCOMPARE(w->Wizard->iconSize(), QSize(16, 16));
    QCOMPARE(w->PixmapLabel1->pixmap().size(), QSize(260, 30));
    QCOMPARE(w->PixmapLabel2->pixmap().size(), QSize(22, 22));
    QVERIFY(w->PixmapLabel1->hasScaledContents());
    // A small, a middle and a large window: the limits on the fixed-size widgets must hold whether
    // there is too little room or too much.
    for (const QSize &size : {QSize(300, 200), QSize(720, 417), QSize(1400, 1000)}) {
        resizeLaidOut(w, size);
        QVERIFY(w->Wizard->width() <= 23 && w->Wizard->height() <= 23);
        QVERIFY(w->RenameButton->width() >= 80 && w->RenameButton->height() >= 30);
        QVERIFY(w->PixmapLabel2->width() >= 30 && w->PixmapLabel2->height() >= 30);
        QVERIFY(w->PixmapLabel3->width() >= 30 && w->PixmapLabel3->height() >= 30);
    }
    // Extra width goes to the browser column and the right column as 2 : 6.
    resizeLaidOut(w, QSize(720, 417));
    const int tree = w->dirView->width();
    const int right = w->GroupBox2->width();
    resizeLaidOut(w, QSize(1520, 417));
    const int treeGain = w->dirView->width() - tree;
    const int rightGain = w->GroupBox2->width() - right;
    // The window grows by 800 at the same height, ideally 200 for the browser and 600 for the
    // right column, which makes the difference 0. A twentieth of the gain, 40, is allowed: 205 and
    // 595 differ by 20 and pass, 212 and 588 differ by 48 and fail.
    QVERIFY2(qAbs(rightGain - 3 * treeGain) <= (treeGain + rightGain) / 20,
             qPrintable(QStringLiteral("%1 : %2").arg(treeGain).arg(rightGain)));
}

// Tab goes as the eye reads: the folder column, then the right column from the top, each row
// from left to right, and round again. The keys go through the window, as a user's do.
void TestMainWidget::tabChain()
{
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The first widget stands at the end again, so the last of the 16 Tab presses checks that the
    // chain closes.
    const QList<QWidget *> chain{
        w->dirView,        w->Recursive, w->HelpButton,   w->AboutButton, w->OpenDirButton,
        w->FilterLineEdit, w->FilterOK,  w->FilterINV,    w->UselDirs,    w->SourceList,
        w->ControlString,  w->Wizard,    w->RenameButton, w->TargetList,  w->ShowUnsel,
        w->CheckBox64,     w->dirView};
    w->dirView->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->dirView);
    for (int i = 1; i < chain.size(); ++i) {
        QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // An editable combo box gives the focus to its line edit.
        QVERIFY2(focus == chain[i] || chain[i]->isAncestorOf(focus),
                 qPrintable(chain[i]->objectName() + " but " + focus->objectName()));
    }
}

void TestMainWidget::commandsWithoutDirectoryChangeNothing()
{
    BoxAnswerer boxes;
    // A value other than 0 is planted so that a command which resets the bar gives itself away.
    w->ProgressBar->setValue(5);
    // This is no valid pattern: a filter that got as far as compiling it would open an error box.
    w->FilterLineEdit->setText("(");
    QCOMPARE(w->slave->sfilter(), 0);
    QCOMPARE(w->slave->smodify(), 0);
    QCOMPARE(w->slave->selall(), 0);
    QCOMPARE(w->slave->dselall(), 0);
    QCOMPARE(w->slave->unseldirs(), 0);
    QCOMPARE(w->slave->closedir(), 0);
    QCOMPARE(w->slave->opendir(QByteArray(), 1), 0);
    QCOMPARE(rows(w->SourceList), QStringList{"There is no opened directory."});
    QCOMPARE(rows(w->TargetList), QStringList{"There is not opened directory."});
    QCOMPARE(selectedRows(w->SourceList), QList<int>{});
    // Three turns of the answerer's 10 ms timer, so that a box opened without blocking is noticed
    // too.
    QTest::qWait(30);
    QVERIFY(boxes.texts.isEmpty());
    // Only the null read touched the progress bar.
    QCOMPARE(w->ProgressBar->value(), 0);

    // Inverting acts on the list itself, placeholder row or not.
    QTest::mouseClick(w->FilterINV, Qt::LeftButton);
    QCOMPARE(selectedRows(w->SourceList), QList<int>{0});
    QCOMPARE(rows(w->TargetList), QStringList{"There is not opened directory."});
}

void TestMainWidget::flatReadListsEntriesAndDirectories()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    // The order ignores case, which puts b before B.txt. The hidden file is left out.
    QCOMPARE(rows(w->SourceList), (QStringList{"a.txt", "b", "B.txt", "c.txt", "link"}));
    QCOMPARE(directories(w), QStringList(5, dir->path()));
    // Row 1 is the directory b and row 4 the link to it.
    QCOMPARE(w->slave->directoryRows, (std::vector<int>{1, 4}));
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 1, 2, 3, 4}));
    // A read selects all rows, but with no control string entered yet the target list holds this
    // one row and no preview.
    QCOMPARE(rows(w->TargetList), QStringList{"There is not correct control string."});
    QCOMPARE(w->slave->directoryOpen, 1);
}

void TestMainWidget::recursiveReadListsOnlyFiles()
{
    makeTree();
    w->Recursive->setChecked(true);
    QCOMPARE(w->slave->opendir(path() + "/", 1), 0);
    // The files of b stand where b itself would be sorted, between a.txt and B.txt. Neither b nor
    // the link has a row of its own.
    QCOMPARE(rows(w->SourceList), (QStringList{"a.txt", "x.txt", "B.txt", "c.txt"}));
    const QString top = dir->path() + "/";
    // The path is kept as it was passed, and a subdirectory adds a slash and its name. A path that
    // ends in a slash therefore gives two before b.
    QCOMPARE(directories(w), (QStringList{top, top + "/b", top, top}));
    QVERIFY(w->slave->directoryRows.empty());
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(w->slave->directoryOpen, 1);
}

void TestMainWidget::unreadableDirectoryIsReported()
{
    // Used in two ways: first as a file the read lists, then as a path that exists but cannot be
    // opened as a directory.
    touch(dir->filePath("plain"));
    BoxAnswerer boxes;
    QCOMPARE(w->slave->opendir(path("missing"), 1), -1);
    QCOMPARE(boxes.titles, QStringList{"Error"});
    // The box names the directory it could not open.
    QCOMPARE(boxes.texts,
             QStringList{"I Could not open the directory\n" + QFile::decodeName(path("missing"))});
    QCOMPARE(w->slave->directoryOpen, 0);
    QCOMPARE(w->SourceList->count(), 0);
    QCOMPARE(rows(w->TargetList), QStringList{"There is not correct control string."});

    // A directory that was open stays "open", though its entries went with the clear flag.
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    QCOMPARE(rows(w->SourceList), QStringList{"plain"});
    QCOMPARE(w->slave->opendir(path("plain"), 1), -1);
    QCOMPARE(boxes.texts.size(), 2);
    // After a failed read directoryOpen may be 1 with no rows at all, so the flag alone does not
    // tell that there is something to work on.
    QCOMPARE(w->slave->directoryOpen, 1);
    QCOMPARE(w->SourceList->count(), 0);
    QVERIFY(w->entryDirectories.isEmpty());
}

namespace {

// Catches what goes to a standard stream (1 or 2) while it lives.
class StreamCapture {
public:
    // Works on the file descriptor, so it catches output however it is written. The original is
    // kept as a duplicate, and the stream is flushed first so that text buffered earlier still
    // goes to its old place.
    explicit StreamCapture(int fd) : fd(fd), saved(::dup(fd))
    {
        file.open();
        std::fflush(fd == 1 ? stdout : stderr);
        ::dup2(file.handle(), fd);
    }
    // Puts the stream back even when a failed check leaves the test before text() was called.
    ~StreamCapture() { restore(); }
    // Ends the capture: what is printed afterwards goes to the real stream. The seek is needed
    // because the redirected descriptor shares its position with the file, which stands at the end
    // after the writes.
    QByteArray text()
    {
        restore();
        file.seek(0);
        return file.readAll();
    }

private:
    // Flushes before switching back, or text still buffered would miss the file. The saved
    // descriptor is set to -1, so the destructor does nothing after text() has already restored
    // the stream.
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(fd == 1 ? stdout : stderr);
        ::dup2(saved, fd);
        ::close(saved);
        saved = -1;
    }
    int fd;
    int saved;
    QTemporaryFile file;
};

} // namespace

// CI runs as root, so permission bits stop no read; a path longer than the system accepts does.
void TestMainWidget::unreadableSubdirectoryIsReportedAndSkipped()
{
    touch(dir->filePath("a.txt"));
    touch(dir->filePath("z.txt"));
    // Each level adds 201 bytes to the path, the name and a slash. The 25 levels come to 5025
    // bytes, more than the 4096 a path may take.
    const QByteArray part(200, 'd');
    int fd = ::open(path().constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    // Each directory is made and opened relative to its parent's descriptor, which lets the tree
    // grow deeper than a single path can name.
    for (int level = 0; level < 25; ++level) {
        QCOMPARE(::mkdirat(fd, part.constData(), 0755), 0);
        const int next = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        QVERIFY(next >= 0);
        fd = next;
    }
    ::close(::openat(fd, "lost.txt", O_CREAT | O_WRONLY, 0644));
    ::close(fd);

    w->Recursive->setChecked(true);
    BoxAnswerer boxes;
    StreamCapture out(1);
    StreamCapture err(2);
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    const QByteArray errors = err.text();
    QList<QByteArray> reads;
    for (const QByteArray &line : out.text().split('\n'))
        if (line.startsWith("Reading directory :")) // the test log shares the stream
            reads << line;
    // The read goes on with the top directory after the failure: z.txt comes after the long
    // subdirectory in the order and is still listed. The file lost.txt at the bottom is out of
    // reach.
    QCOMPARE(rows(w->SourceList), (QStringList{"a.txt", "z.txt"}));
    // One box, not one for each level: the read does not try what lies below the level it could
    // not open.
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.front().startsWith("I Could not open the directory\n" +
                                            QFile::decodeName(path() + '/' + part)),
             qPrintable(boxes.texts.front()));
    QVERIFY(errors.contains("Cannot open the directory\n"));
    QCOMPARE(errors.count("Cannot open the directory"), 1);
    QCOMPARE(reads.first(), "Reading directory :" + path());
    // The top, each level whose path the system takes, and the first one it refuses.
    int reachable = 0;
    // The limit of 4096 includes the closing zero byte, hence the strict comparison. With a
    // temporary path of 20 bytes, 20 levels make 4040 and fit, while 21 make 4241, so 20 are
    // reachable and 22 reads are expected.
    while (path().size() + (part.size() + 1) * (reachable + 1) < 4096)
        ++reachable;
    QCOMPARE(reads.size(), 1 + reachable + 1);
    // sizeof counts the zero byte at the end of the literal, so one is taken off. The last line
    // must hold the prefix and a path of at least 4096 bytes.
    QVERIFY(reads.at(reachable + 1).size() >= 4096 + qsizetype(sizeof("Reading directory :")) - 1);
    QCOMPARE(w->slave->directoryOpen, 1);

    // QTemporaryDir cannot remove what it cannot reach by path; take the tree down level by level.
    std::function<void(int, const char *)> remove = [&](int parent, const char *name) {
        // Goes down before it deletes, as a directory must be empty to be removed. The recursion
        // ends where no further level can be opened; the removal tried for that missing name just
        // fails.
        const int d = ::openat(parent, name, O_RDONLY | O_DIRECTORY);
        if (d >= 0) {
            ::unlinkat(d, "lost.txt", 0);
            remove(d, part.constData());
            ::close(d);
        }
        ::unlinkat(parent, name, AT_REMOVEDIR);
    };
    remove(AT_FDCWD, (path() + "/" + part).constData());
}

void TestMainWidget::secondReadReplacesFirst()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    QCOMPARE(w->slave->opendir(path("b"), 1), 0);
    // The second read clears what the first one left: rows, directories and the list of directory
    // rows are all those of b alone.
    QCOMPARE(rows(w->SourceList), QStringList{"x.txt"});
    QCOMPARE(directories(w), QStringList{dir->filePath("b")});
    QVERIFY(w->slave->directoryRows.empty());
}

void TestMainWidget::openFromDialog()
{
    makeTree();
    QString seen;
    // Set up before the call, because open_from_dialog() does not return until its dialog is
    // closed. The timer fires inside the dialog's event loop.
    QTimer::singleShot(50, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = dialog->objectName();
        dialog->reject();
    });
    // A cancelled dialog returns 0 just like an accepted one, so only the lists and directoryOpen
    // show what happened.
    QCOMPARE(w->slave->open_from_dialog(), 0);
    QCOMPARE(seen, QStringLiteral("name"));
    QCOMPARE(w->slave->directoryOpen, 0);
    QCOMPARE(rows(w->SourceList), QStringList{"There is no opened directory."});

    QTimer::singleShot(50, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setDirectory(dir->filePath("b"));
        // accept() is protected in QFileDialog and public in QDialog, hence the cast. The call is
        // virtual and still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(w->slave->open_from_dialog(), 0);
    QCOMPARE(rows(w->SourceList), QStringList{"x.txt"});
    QCOMPARE(w->slave->directoryOpen, 1);
}

void TestMainWidget::selectionCommands()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setEditText("au");
    QCOMPARE(rows(w->TargetList), (QStringList{"A.TXT", "B", "B.TXT", "C.TXT", "LINK"}));

    QCOMPARE(w->slave->dselall(), 0);
    QCOMPARE(selectedRows(w->SourceList), QList<int>{});
    // With nothing selected the target list is empty; it does not show the message about the
    // control string.
    QCOMPARE(w->TargetList->count(), 0);

    QCOMPARE(w->slave->selall(), 0);
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(w->TargetList->count(), 5);

    w->ProgressBar->setValue(7);
    QCOMPARE(w->slave->unseldirs(), 0);
    QCOMPARE(w->ProgressBar->value(), 0);
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 2, 3}));
    // The preview follows at once: it is what the user checks before a rename.
    QCOMPARE(rows(w->TargetList), (QStringList{"A.TXT", "B.TXT", "C.TXT"}));
    // The button does the same as unseldirs(). It clears the directory rows and does not toggle
    // them, so a second time changes nothing.
    QTest::mouseClick(w->UselDirs, Qt::LeftButton);
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 2, 3}));
}

void TestMainWidget::unselectDirectoriesFollowsTheCheckBoxNow()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    // Set after a flat read, so rows 1 and 4 are still directories. unseldirs() goes by the check
    // box as it is now and leaves them selected.
    w->Recursive->setChecked(true);
    QCOMPARE(w->slave->unseldirs(), 0);
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 1, 2, 3, 4}));
}

void TestMainWidget::freeListKeepsTargetRows()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setEditText("au");
    const QStringList preview = rows(w->TargetList);
    QCOMPARE(w->slave->closedir(), 0);
    QCOMPARE(w->slave->directoryOpen, 0);
    QCOMPARE(w->SourceList->count(), 0);
    QVERIFY(w->entryDirectories.isEmpty());
    // Closing empties the source side only. smodify() without an open directory then returns 0 and
    // leaves the old preview standing.
    QCOMPARE(rows(w->TargetList), preview);
    QCOMPARE(w->slave->smodify(), 0);
    QCOMPARE(rows(w->TargetList), preview);
}

void TestMainWidget::contextMenu()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setEditText("au");
    // Changing a row from code does not refresh the preview by itself, so the target list is stale
    // until something calls for a new one.
    w->SourceList->setSelected(0, false);
    QCOMPARE(w->TargetList->count(), 5); // not yet refreshed

    const QRect first = w->SourceList->visualRect(w->SourceList->model()->index(0, 0));
    QTest::mousePress(w->SourceList->viewport(), Qt::RightButton, {}, first.center());
    QMenu *menu = nullptr;
    // The search is repeated until the menu exists, and the assignment leaves it in the pointer
    // for the lines that follow.
    QTRY_VERIFY((menu = w->findChild<QMenu *>("PopupMenu")));
    QCOMPARE(menu->parent(), w);
    // The preview ran when the menu opened, before any choice.
    QCOMPARE(rows(w->TargetList), (QStringList{"B", "B.TXT", "C.TXT", "LINK"}));
    QStringList items;
    for (QAction *action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The steps below trigger entries by position, separators included: "Unselect Directories" is
    // 4 and "Free list!" is 10. A new entry shifts those after it, so the numbers have to be
    // changed with this list.
    QCOMPARE(items, (QStringList{"Select all", "UnSelect All", "Invert selection", "-",
                                 "Unselect Directories", "-", "Sort by", "Reverse",
                                 "Number per directory", "-", "Free list!", "-", "Save as preset…",
                                 "Presets", "-", "Undo last rename", "Clear history"}));

    menu->actions().at(2)->trigger(); // invert: the preview follows, as for the inv button
    // Only row 0 was unselected before, so inverting leaves it as the only selected one.
    QCOMPARE(selectedRows(w->SourceList), QList<int>{0});
    QCOMPARE(rows(w->TargetList), QStringList{"A.TXT"});
    menu->actions().at(0)->trigger();
    QCOMPARE(w->TargetList->count(), 5);
    menu->actions().at(4)->trigger();
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 2, 3}));
    menu->actions().at(1)->trigger();
    QCOMPARE(w->TargetList->count(), 0);

    // Each menu goes away once closed, so right clicks do not pile them up.
    menu->close();
    QTRY_VERIFY(!w->findChild<QMenu *>("PopupMenu"));
    QTest::mousePress(w->SourceList->viewport(), Qt::RightButton, {}, first.center());
    QTRY_VERIFY((menu = w->findChild<QMenu *>("PopupMenu")));
    menu->actions().at(10)->trigger(); // "Free list!"
    QCOMPARE(w->SourceList->count(), 0);
    QCOMPARE(w->slave->directoryOpen, 0);
    menu->close();
    QTRY_COMPARE(w->findChildren<QMenu *>("PopupMenu").size(), 0);
}

void TestMainWidget::invertButtonRefreshesPreview()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setEditText("au");
    w->SourceList->setSelected(0, false);
    w->SourceList->setSelected(2, false);
    QTest::mouseClick(w->FilterINV, Qt::LeftButton);
    // Rows 1, 3 and 4 were selected before the click, so the other two are left.
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 2}));
    QCOMPARE(rows(w->TargetList), (QStringList{"A.TXT", "B.TXT"}));
}

void TestMainWidget::filter_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("selected");
    // Rows: A.TXT a.txt abc ba caf\xE9 txt-notes
    QTest::newRow("anywhere") << "txt" << QList<int>{1, 5};
    // Case counts: row 0, A.TXT, is matched neither by this pattern nor by "txt".
    QTest::newRow("anchored") << "^a" << QList<int>{1, 2};
    QTest::newRow("no match") << "zzz" << QList<int>{};
    QTest::newRow("empty selects all") << "" << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("past a stray byte") << "^caf" << QList<int>{4};
}

void TestMainWidget::filter()
{
    QFETCH(QString, pattern);
    QFETCH(QList<int>, selected);
    for (const char *name : {"a.txt", "abc", "ba", "A.TXT", "txt-notes"})
        touch(dir->filePath(name));
    // The name holds a byte that is not valid UTF-8 and would not survive a QString, so the file
    // is made by a system call with the raw bytes.
    const int fd = ::open((path() + "/caf\xe9").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    QCOMPARE(rows(w->SourceList),
             (QStringList{"A.TXT", "a.txt", "abc", "ba", "caf\\xE9", "txt-notes"}));
    w->SourceList->selectAll(false);
    w->SourceList->setSelected(3, true); // an earlier selection does not survive
    // The name followed by an underscore. The selected row 3 gives ba_, so there is an older
    // preview that the filter has to replace.
    w->ControlString->setEditText("*<_>");
    QCOMPARE(rows(w->TargetList), QStringList{"ba_"});

    w->FilterLineEdit->clear();
    QTest::keyClicks(w->FilterLineEdit, pattern);
    w->ProgressBar->setValue(3);
    QTest::mouseClick(w->FilterOK, Qt::LeftButton);
    QCOMPARE(selectedRows(w->SourceList), selected);
    QCOMPARE(w->ProgressBar->value(), 0);
    // The preview shows the filtered selection, never the one before.
    QStringList preview;
    // The expected preview comes from the listed texts, so the name with the stray byte is
    // compared in its escaped form.
    for (int row : selected)
        preview << w->SourceList->text(row) + '_';
    QCOMPARE(rows(w->TargetList), preview);
}

void TestMainWidget::invalidFilterShowsPcre2Error()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    // Row 1 is cleared first, so that a kept selection can be told from one where all rows were
    // selected again.
    w->SourceList->setSelected(1, false);
    BoxAnswerer boxes;
    w->FilterLineEdit->setText("a(b");
    // A bad pattern returns 0 too, so the box is what tells the user. The pattern is three
    // characters long, and the missing parenthesis is noticed at its end, at offset 3.
    QCOMPARE(w->slave->sfilter(), 0);
    QCOMPARE(boxes.titles, QStringList{"Error"});
    QCOMPARE(boxes.texts,
             QStringList{"Error in regex at offset  3: missing closing parenthesis\n"});
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 2, 3, 4}));
}

void TestMainWidget::costlyFilterKeepsSelection()
{
    // Sorted: the escape-sequence name first, then the shorter and the longer run of a's.
    const QByteArray hostile = "\x1b[2J" + QByteArray(240, 'a') + "b";
    for (const QByteArray &name :
         {QByteArray("aab"), hostile, QByteArray(200, 'a') + "b", QByteArray(250, 'a') + "b"}) {
        const int fd = ::open((path() + "/" + name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    QCOMPARE(w->SourceList->text(0), "\\x1B[2J" + QString(240, 'a') + "b");
    w->SourceList->setSelected(1, false);
    const QList<int> before = selectedRows(w->SourceList);
    BoxAnswerer boxes;
    // The nested repeat can split a run of n letters in 2^(n-1) ways, 4 for "aaa". No split
    // reaches the end because of the b, so the matcher gives up at its limit. One box names the
    // first such row, and the selection stays as it was.
    w->FilterLineEdit->setText("(a+)+$");
    QTest::mouseClick(w->FilterOK, Qt::LeftButton);
    QCOMPARE(boxes.titles, QStringList{"Error"});
    QCOMPARE(boxes.texts,
             QStringList{"The pattern is too costly for these names. Matching gave up at:\n"
                         "\\x1B[2J" +
                         QString(240, 'a') + "b\n"});
    QCOMPARE(selectedRows(w->SourceList), before);

    // An ordinary pattern over the same names still filters.
    w->FilterLineEdit->setText("^a+b$");
    QTest::mouseClick(w->FilterOK, Qt::LeftButton);
    QCOMPARE(boxes.titles.size(), 1);
    // Row 0 is not matched because its name starts with the escape byte; the box count shows that
    // no further error came up.
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{1, 2, 3}));
}

// Names with controls, stray bytes and backslashes show one way each in the list; the filter
// still matches their bytes.
void TestMainWidget::hostileNamesShowEscaped()
{
    const QByteArray names[] = {"evil\nsecond.txt",
                                "caf\\xE9",
                                "caf\xe9",
                                "tab\there",
                                "\x1b[31mred",
                                "del\x7f",
                                "c1\xc2\x9b",
                                "caf\xc3\xa9",
                                "photo\xe2\x80\xaegpj.exe",
                                "zero\xe2\x80\x8bwidth"};
    for (const QByteArray &name : names) {
        const int fd = ::open((path() + "/" + name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY2(fd >= 0, name.constData());
        ::close(fd);
    }
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    // A backslash in a name is doubled. Without that, the name that really contains \xE9 as four
    // characters would look the same as the one with the single byte E9. An accented letter in
    // valid UTF-8 is shown as it is.
    QStringList expected{"\\x1B[31mred",
                         "c1\\xC2\\x9B",
                         "caf\\\\xE9",
                         "caf\\xE9",
                         "del\\x7F",
                         "evil\\x0Asecond.txt",
                         "tab\\x09here",
                         QString::fromUtf8("caf\xc3\xa9"),
                         "photo\\xE2\\x80\\xAEgpj.exe",
                         "zero\\xE2\\x80\\x8Bwidth"};
    QStringList shown = rows(w->SourceList);
    QCOMPARE(shown.size(), expected.size());
    // Both sides are sorted, so the test fixes the texts and leaves the order of the rows open.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(shown, expected);
    for (int r = 0; r < w->SourceList->count(); ++r)
        QVERIFY2(!w->SourceList->text(r).contains(QLatin1Char('\n')), "a row with a line break");

    // The field gets a backslash and an n, which the regular expression reads as a line break. It
    // matches the real byte in the name, although the row shows \x0A in its place.
    w->FilterLineEdit->setText("\\n");
    QTest::mouseClick(w->FilterOK, Qt::LeftButton);
    const QList<int> selected = selectedRows(w->SourceList);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(w->SourceList->text(selected.first()), "evil\\x0Asecond.txt");

    for (const QByteArray &name : names)
        ::unlink((path() + "/" + name).constData());
}

void TestMainWidget::previewCountsSelectedRows()
{
    for (const char *name : {"a", "b", "c", "d", "e"})
        touch(dir->filePath(name));
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->SourceList->selectAll(false);
    w->SourceList->setSelected(1, true);
    w->SourceList->setSelected(3, true);
    w->ControlString->setEditText("n(1)<_>*");
    // The counter goes by selected rows, not by row numbers: b in row 1 gets 1 and d in row 3 gets
    // 2.
    QCOMPARE(rows(w->TargetList), (QStringList{"1_b", "2_d"}));

    // An empty control string shows the selected names as they are.
    w->ControlString->setEditText(QString());
    QCOMPARE(rows(w->TargetList), (QStringList{"b", "d"}));

    // Nothing selected: no rows, and the engine never sees a bad control string.
    w->SourceList->selectAll(false);
    w->ControlString->setEditText("q(");
    // Returns 0 although the control string is bad: with no row to apply it to, it is not
    // rejected.
    QCOMPARE(w->slave->smodify(), 0);
    QCOMPARE(w->TargetList->count(), 0);
}

void TestMainWidget::previewShowsUnselectedRows()
{
    for (const char *name : {"a", "b", "c", "d", "e"})
        touch(dir->filePath(name));
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->SourceList->selectAll(false);
    w->SourceList->setSelected(1, true);
    w->SourceList->setSelected(3, true);
    w->ControlString->setEditText("n(1)<_>*");
    // Clicks the box at the left end. The centre of a wide check box can lie beyond its text,
    // where a click does not toggle it.
    QTest::mouseClick(w->ShowUnsel, Qt::LeftButton, {}, QPoint(8, w->ShowUnsel->height() / 2));
    QVERIFY(w->ShowUnsel->isChecked());
    // Unselected rows keep their old names and take no number, so d still gets 2.
    QCOMPARE(rows(w->TargetList), (QStringList{"a", "1_b", "c", "2_d", "e"}));
    QTest::mouseClick(w->ShowUnsel, Qt::LeftButton, {}, QPoint(8, w->ShowUnsel->height() / 2));
    QCOMPARE(rows(w->TargetList), (QStringList{"1_b", "2_d"}));
}

void TestMainWidget::previewRejectsAtThirdEntry()
{
    for (const char *name : {"a.txt", "b.txt", "c", "d.txt"})
        touch(dir->filePath(name));
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setEditText(".*<x>!");
    QCOMPARE(rows(w->TargetList), QStringList{"There is not correct control string."});
    // The one name without an extension, c, makes the control string fail, and smodify() returns
    // 1. The whole preview gives way to a single message, the two good names before it included;
    // without c the string works.
    QCOMPARE(w->slave->smodify(), 1);
    w->SourceList->setSelected(2, false);
    QCOMPARE(w->slave->smodify(), 0);
    QCOMPARE(rows(w->TargetList), (QStringList{"a.x", "b.x", "d.x"}));
}

void TestMainWidget::previewNoResultRow()
{
    for (const char *name : {"ab", "abcd", "abcde"})
        touch(dir->filePath(name));
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setEditText("+++n(1)*");
    // The number goes in after the third character, so ab is too short and gets the marker row. It
    // still uses up number 1, which is why abcd gets 2.
    QCOMPARE(rows(w->TargetList), (QStringList{"-nothing- !!!", "abc2d", "abc3de"}));
}

void TestMainWidget::typingRefreshesPreview()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setFocus();
    QTest::keyClicks(w->ControlString->lineEdit(), "n(1)<_>*");
    // Checked with a retry, since the preview may come some time after the last key.
    QTRY_COMPARE(rows(w->TargetList),
                 (QStringList{"1_a.txt", "2_b", "3_B.txt", "4_c.txt", "5_link"}));
    // Takes away the closing asterisk, and what is left is rejected. Typing it again makes the
    // string valid for the history.
    QTest::keyClick(w->ControlString->lineEdit(), Qt::Key_Backspace);
    QTRY_COMPARE(rows(w->TargetList), QStringList{"There is not correct control string."});
    QTest::keyClick(w->ControlString->lineEdit(), Qt::Key_Asterisk);
    QTest::keyClick(w->ControlString->lineEdit(), Qt::Key_Return);
    QCOMPARE(w->ControlString->count(), 2);
    QCOMPARE(w->ControlString->itemText(1), QStringLiteral("n(1)<_>*"));
    QCOMPARE(w->TargetList->count(), 5);
    // Picking a history entry shows its preview.
    w->ControlString->setEditText("au");
    QCOMPARE(w->TargetList->text(0), QStringLiteral("A.TXT"));
    w->ControlString->setCurrentIndex(1);
    QCOMPARE(w->TargetList->text(0), QStringLiteral("1_a.txt"));
}

// Rows a preview showed stay as they were for whoever still holds them, whatever comes after.
void TestMainWidget::previewsRefillOnlyRowsNoOneHolds()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    const QStringList upper{"A.TXT", "B", "B.TXT", "C.TXT", "LINK"};
    w->ControlString->setEditText("au");
    QCOMPARE(rows(w->TargetList), upper);
    // Shares the rows the list is showing now, as any other holder would. The copy of the strings
    // beside it is what they are compared with later.
    const std::shared_ptr<const NameList> held = w->TargetList->names()->sharedRows();
    const std::vector<std::string> heldNames = held->toStrings();
    // The steps go from five rows to the single message and back to five, so that rows of another
    // length are tried as well.
    const struct {
        const char *controlString;
        QStringList names;
    } steps[] = {{"al", {"a.txt", "b", "b.txt", "c.txt", "link"}},
                 {"n(1)<_>*", {"1_a.txt", "2_b", "3_B.txt", "4_c.txt", "5_link"}},
                 {"n(1)<_>", {"There is not correct control string."}},
                 {"n(7)*", {"7a.txt", "8b", "9B.txt", "10c.txt", "11link"}},
                 {"au", upper},
                 {"n(1)<->*", {"1-a.txt", "2-b", "3-B.txt", "4-c.txt", "5-link"}}};
    for (const auto &step : steps) {
        w->ControlString->setEditText(QString::fromUtf8(step.controlString));
        QCOMPARE(rows(w->TargetList), step.names);
        // A preview that wrote into rows still held here would change them, and this comparison
        // would show it.
        QCOMPARE(held->toStrings(), heldNames);
    }
    // Rows held elsewhere when the list no longer shows them: a read puts others in.
    const std::shared_ptr<const NameList> last = w->TargetList->names()->sharedRows();
    const std::vector<std::string> lastNames = last->toStrings();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    for (const char *controlString : {"al", "au", "al"}) {
        w->ControlString->setEditText(QString::fromUtf8(controlString));
        QCOMPARE(last->toStrings(), lastNames);
    }
}

// The keyboard's row on the target list goes with a row that the next preview no longer has.
void TestMainWidget::previewOfFewerRowsLeavesNoRowBehind()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setEditText("n(1)<_>*");
    ListBox *list = w->TargetList;
    list->setCurrentIndex(list->names()->index(4));
    QCOMPARE(list->currentIndex().row(), 4);
    // Taking out source row 4 leaves four target rows, and taking out row 3 leaves three. Each
    // time the current row was the last one and has just lost its place.
    for (const int fewer : {4, 3}) {
        w->SourceList->setSelected(fewer, false);
        QCOMPARE(w->slave->smodify(), 0);
        QCOMPARE(list->count(), fewer);
        // No current row at all, which is row -1, passes as well.
        QVERIFY2(list->currentIndex().row() < fewer, "the current row is past the last one");
        list->setCurrentIndex(list->names()->index(fewer - 1));
    }
    QCOMPARE(rows(list), (QStringList{"1_a.txt", "2_b", "3_B.txt"}));
}

void TestMainWidget::typingABadPatternSaysWhyWithoutABox()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    BoxAnswerer boxes;
    w->ControlString->setFocus();
    QTest::keyClicks(w->ControlString->lineEdit(), "r-'(a'-'x'");
    // The reason takes a second row below the usual message. Offset 2 is the end of the pattern
    // "(a", where the closing parenthesis is missed.
    QTRY_COMPARE(rows(w->TargetList),
                 (QStringList{"There is not correct control string.",
                              "Error in the regular expression at offset 2: missing closing "
                              "parenthesis"}));
    QTest::keyClick(w->ControlString->lineEdit(), Qt::Key_End);
    // Five keys remove the quote that closes the pattern and the whole replacement. What is typed
    // next turns the string into r-'(a)'-'x', which changes only a.txt, the one name with an a.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(w->ControlString->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(w->ControlString->lineEdit(), ")'-'x'");
    QTRY_COMPARE(rows(w->TargetList), (QStringList{"x.txt", "b", "B.txt", "c.txt", "link"}));
    QVERIFY(boxes.texts.isEmpty());
}

void TestMainWidget::clickInSourceListRefreshesPreview()
{
    makeTree();
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->ControlString->setEditText("au");
    const QRect second = w->SourceList->visualRect(w->SourceList->model()->index(1, 0));
    QTest::mouseClick(w->SourceList->viewport(), Qt::LeftButton, {}, second.center());
    // A click toggles just the row under it, so the second click at the same place brings back all
    // five.
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 2, 3, 4}));
    QCOMPARE(rows(w->TargetList), (QStringList{"A.TXT", "B.TXT", "C.TXT", "LINK"}));
    QTest::mouseClick(w->SourceList->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(w->TargetList->count(), 5);
}

// Each kind of mark shows its own colour and its reason as the row's tool tip; the texts of the
// rows stay the new names. No row is marked in a shift whose names all come free.
void TestMainWidget::previewMarksWhatTheRunWillMeet()
{
    for (const char *name : {"1.txt", "2.txt", "3.txt", "4.txt", ".4.txt"})
        touch(dir->filePath(name));
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    const auto tip = [&](int row) {
        return w->TargetList->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    };
    // Returned as a variant, so that a row without a mark can be recognised by its invalid value.
    const auto colour = [&](int row) {
        return w->TargetList->model()->index(row, 0).data(Qt::BackgroundRole);
    };

    // Replaces the first character by a counter from 2, so each file takes the name of the next
    // one. Every holder moves away in the same run, and nothing is in the way.
    w->ControlString->setEditText("-n(2)*");
    QCOMPARE(rows(w->TargetList), (QStringList{"2.txt", "3.txt", "4.txt", "5.txt"}));
    for (int r = 0; r < 4; ++r) {
        QVERIFY(tip(r).isEmpty());
        QVERIFY(!colour(r).isValid());
    }

    // The last row stays out of the run and keeps 4.txt, so 3.txt cannot move and keeps its
    // name, and so on down the chain.
    w->SourceList->setSelected(3, false);
    // The blank at the end leaves the names alone but makes the text differ from the one before.
    // That triggers a new preview, which setSelected() does not do.
    w->ControlString->setEditText("-n(2)* ");
    QCOMPARE(rows(w->TargetList), (QStringList{"2.txt", "3.txt", "4.txt"}));
    for (int r = 0; r < 2; ++r)
        QCOMPARE(tip(r), QStringLiteral("A row of the run that cannot move keeps this name: the "
                                        "run will ask."));
    QCOMPARE(tip(2), QStringLiteral("An entry outside the run has this name: the run will ask."));
    const QColor taken = colour(2).value<QColor>();

    w->SourceList->selectAll(true);
    w->ControlString->setEditText("<x>!");
    QCOMPARE(rows(w->TargetList), (QStringList{"x", "x", "x", "x"}));
    // The first row to get a name is not marked; the later ones that repeat it are.
    QVERIFY(tip(0).isEmpty());
    QCOMPARE(tip(1), QStringLiteral("Another row gets the same new name: the run will ask "
                                    "about this one."));
    const QColor same = colour(3).value<QColor>();

    w->ControlString->setEditText("<.>*");
    QCOMPARE(rows(w->TargetList).first(), QStringLiteral(".1.txt"));
    QCOMPARE(tip(0), QStringLiteral("The name starts with \".\": the file will be missing from "
                                    "the next read."));
    const QColor hidden = colour(0).value<QColor>();
    // ".4.txt" is a hidden file of the directory: the name is taken as well.
    QCOMPARE(tip(3).count(QLatin1Char('\n')), 1);

    w->ControlString->setEditText("c-\"1\"-\"/\"");
    QCOMPARE(rows(w->TargetList).first(), QStringLiteral("/.txt"));
    QCOMPARE(tip(0), QStringLiteral("The new name contains \"/\"."));
    const QColor refused = colour(0).value<QColor>();

    const QList<QColor> colours{taken, same, hidden, refused};
    for (int i = 0; i < colours.size(); ++i) {
        QVERIFY(colours[i].isValid());
        // Each pair is compared once, six pairs for the four colours, so no two kinds of mark can
        // look the same.
        for (int j = i + 1; j < colours.size(); ++j)
            QVERIFY2(colours[i] != colours[j], qPrintable(QString("%1 %2").arg(i).arg(j)));
    }
}

// The source list's selection is one flag per row: masks, inversion, Space and clicks all
// change exactly the rows they name, and the view paints from the flags.
void TestMainWidget::selectionFlagsFollowEveryCommand()
{
    for (const char *name : {"a", "b", "c", "d", "e"})
        touch(dir->filePath(name));
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 1, 2, 3, 4}));
    // Shorter than the list: rows 3 and 4 have no flag in the mask and end up cleared.
    w->SourceList->setSelectionMask({1, 0, 1});
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 2}));
    w->SourceList->invertSelection();
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{1, 3, 4}));
    // Qt's own selection model stays empty, so code that asks it for the selected rows learns
    // nothing; selectionMask() has them.
    QVERIFY(w->SourceList->selectionModel()->selection().isEmpty());

    w->SourceList->setFocus();
    w->SourceList->setCurrentIndex(w->SourceList->model()->index(3, 0));
    QTest::keyClick(w->SourceList, Qt::Key_Space);
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{1, 4}));
    QCOMPARE(rows(w->TargetList), (QStringList{"b", "e"})); // Space refreshes like a click
    QTest::keyClick(w->SourceList, Qt::Key_Down);           // moving selects nothing
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{1, 4}));
    const QRect first = w->SourceList->visualRect(w->SourceList->model()->index(0, 0));
    QTest::mouseClick(w->SourceList->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 1, 4}));
    QCOMPARE(rows(w->TargetList), (QStringList{"a", "b", "e"}));

    // Painted as selected exactly where the flags are set.
    // The background is what the viewport fills with: a fixed pixel below the rows is not
    // there when a taller font makes the rows fill the list.
    const QImage shot = w->SourceList->viewport()->grab().toImage();
    const QColor base =
        w->SourceList->viewport()->palette().color(w->SourceList->viewport()->backgroundRole());
    for (int r = 0; r < 5; ++r) {
        const QRect rect = w->SourceList->visualRect(w->SourceList->model()->index(r, 0));
        const QColor at = shot.pixelColor(rect.left() + 1, rect.center().y());
        // Works both ways: a selected row must differ from the background, and an unselected one
        // must equal it.
        QCOMPARE(at != base, r == 0 || r == 1 || r == 4);
    }

    // A drag from row 4 up to row 2 gives rows 3 and 2 the state row 4 took: cleared.
    const auto centre = [&](int r) {
        return w->SourceList->visualRect(w->SourceList->model()->index(r, 0)).center();
    };
    QTest::mousePress(w->SourceList->viewport(), Qt::LeftButton, {}, centre(4));
    // Built by hand, with the left button held and no button as the cause, as Qt reports a drag.
    // It jumps straight from row 4 to row 2, so the list has to fill in row 3 itself.
    QMouseEvent move(QEvent::MouseMove, centre(2),
                     w->SourceList->viewport()->mapToGlobal(centre(2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->SourceList->viewport(), &move);
    QTest::mouseRelease(w->SourceList->viewport(), Qt::LeftButton, {}, centre(2));
    // Rows 2 and 3 were clear before the drag and stay so. If the drag toggled what it passes,
    // they would now be selected.
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 1}));
    // And a drag from a cleared row sets what it passes.
    QTest::mousePress(w->SourceList->viewport(), Qt::LeftButton, {}, centre(2));
    QMouseEvent down(QEvent::MouseMove, centre(4),
                     w->SourceList->viewport()->mapToGlobal(centre(4)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->SourceList->viewport(), &down);
    QTest::mouseRelease(w->SourceList->viewport(), Qt::LeftButton, {}, centre(4));
    QCOMPARE(selectedRows(w->SourceList), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(rows(w->TargetList), (QStringList{"a", "b", "c", "d", "e"}));
}

void TestMainWidget::fontKeys()
{
    // The application font is shared by all tests, so it is kept here and put back at the end.
    const QFont before = QApplication::font();
    QFont start = before;
    start.setPointSize(8);
    QApplication::setFont(start);
    QTest::keyClick(w, Qt::Key_F2);
    QTest::keyClick(w->ControlString->lineEdit(), Qt::Key_F2); // passed up from a child
    // Two presses of F2 go from 8 to 10 points, one at a time, and F3 takes one off again.
    QCOMPARE(QApplication::font().pointSize(), 10);
    QTRY_COMPARE(w->RenameButton->font().pointSize(), 10);
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(QApplication::font().pointSize(), 9);

    start.setPointSize(1);
    QApplication::setFont(start);
    QTest::keyClick(w, Qt::Key_F3);
    // At 1 point F3 changes nothing, because a point size has to stay above 0.
    QCOMPARE(QApplication::font().pointSize(), 1);
    QApplication::setFont(before);
}

void TestMainWidget::returnPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Enter on the keypad is another key than Return and comes with its own modifier, so it gets
    // its own row.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// Return or Enter on a focused Rename! presses it, as Space does: with nothing read, it says
// what to do first.
void TestMainWidget::returnPressesTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->RenameButton->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->RenameButton);
    keyThroughWindow(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // This message comes from the rename itself, which proves that the key pressed the button, and
    // with nothing read no file is touched.
    QCOMPARE(rows(w->TargetList),
             QStringList{"Nothing to rename: read a directory (F5 reads the last one again)."});
}

// The main actions have keys of their own, pressed anywhere in the window.
void TestMainWidget::shortcutsReachTheMainActions()
{
    touch(dir->filePath("a"));
    QCOMPARE(w->slave->opendir(path(), 1), 0);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->SourceList->setFocus();

    keyThroughWindow(w, Qt::Key_L, Qt::ControlModifier);
    // The focus may be on the line edit inside the combo box, so either counts.
    QVERIFY(w->ControlString->isAncestorOf(QApplication::focusWidget()) ||
            QApplication::focusWidget() == w->ControlString);
    keyThroughWindow(w, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w->FilterLineEdit);
    // Return in the filter field applies it.
    QTest::keyClicks(w->FilterLineEdit, QStringLiteral("zzz"));
    keyThroughWindow(w, Qt::Key_Return);
    // Neither name contains zzz, so an empty selection shows that the filter ran.
    QCOMPARE(selectedRows(w->SourceList), QList<int>{});

    // F5 reads the directory again, with what came since.
    touch(dir->filePath("b"));
    keyThroughWindow(w, Qt::Key_F5);
    QCOMPARE(rows(w->SourceList), (QStringList{"a", "b"}));

    // Ctrl+Return runs the rename, wherever the focus is.
    w->slave->journalRuns = false;
    w->ControlString->setEditText(QStringLiteral("*<_x>"));
    w->SourceList->setFocus();
    keyThroughWindow(w, Qt::Key_Return, Qt::ControlModifier);
    // Both files are renamed although the filter had cleared the selection: the read by F5
    // selected all rows again.
    QTRY_COMPARE(QDir(path()).entryList(QDir::Files), (QStringList{"a_x", "b_x"}));
    QCOMPARE(w->ProgressBar->text(), QStringLiteral("2 files renamed"));
}

void TestMainWidget::undoKeyBelongsToTheFieldWhileItHasTyping_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("control string") << "ControlString";
    QTest::newRow("filter") << "FilterLineEdit";
}

// Ctrl+Z in a text field undoes the typing and asks nothing; with no typing left to undo, or
// with the focus elsewhere, it is the rename's undo, with its question. Ctrl+Alt+Z is always
// the rename's.
void TestMainWidget::undoKeyBelongsToTheFieldWhileItHasTyping()
{
    QFETCH(QString, field);
    auto *widget = w->findChild<QWidget *>(field);
    QVERIFY(widget);
    // The combo box is not a line edit itself, so its inner one is used; the filter field is taken
    // directly.
    QLineEdit *edit = qobject_cast<QLineEdit *>(widget);
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        edit = combo->lineEdit();
    QVERIFY(edit);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    BoxAnswerer boxes;
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("au"));
    keyThroughWindow(w, Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(50);
    // Only asks that something was undone, since one undo may take back one letter or both.
    QVERIFY2(edit->text() != QLatin1String("au"), qPrintable(edit->text()));
    QCOMPARE(boxes.texts, QStringList());

    // Empties the undo history, so that the next Ctrl+Z has no typing left to take back and goes
    // to the rename.
    while (edit->isUndoAvailable())
        edit->undo();
    keyThroughWindow(w, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(boxes.texts, QStringList{"There is no rename to undo."});

    // Once the box has gone, the window is the active one again.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->SourceList->setFocus();
    keyThroughWindow(w, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(boxes.texts.size(), 2);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x"));
    keyThroughWindow(w, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    QTRY_COMPARE(boxes.texts.size(), 3);
    // The typed x could have been undone. That it is still there shows that Ctrl+Alt+Z passed the
    // field by.
    QCOMPARE(edit->text(), QStringLiteral("x"));
}

// Supplies main() with an application object. The moc file is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWidget)
#include "tst_mainwidget.moc"
