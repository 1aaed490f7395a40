// Starting the program with paths: what is read, what is selected, what is reported.
#include "ui/directoryview.h"
#include "ui/folderitem.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Walks the rows from top to bottom, so a comparison with the result checks the order as well as
// the names. With selectedOnly false the selection is not looked at.
QStringList rows(const ListBox *list, bool selectedOnly)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        if (!selectedOnly || list->isSelected(r))
            out << list->text(r);
    return out;
}

} // namespace

// init() gives each test a fresh tree on disk and a fresh window, and cleanup() takes both away.
// While openpaths() sits in a message box, boxWatch records the box in boxes and closes it, so a
// test can compare the messages once the call has returned.
class TestOpenPaths : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWhatItIsGiven_data();
    void opensWhatItIsGiven();
    void missingPathShowsTheUsualBoxAndTheStartWindow();
    void recursiveReadSelectsTheWholeTree();

private:
    QByteArray path(const QString &relative) const
    {
        // openpaths() takes paths as bytes, so the name goes through the file system's encoding
        // here.
        return QFile::encodeName(dir->filePath(relative));
    }

    std::unique_ptr<QTemporaryDir> dir;
    MainWidget *w = nullptr;
    QStringList boxes;
    // This member outlives the single test, unlike the window and the directory, so init() has to
    // drop its old connection and cleanup() has to stop it.
    QTimer boxWatch;
};

void TestOpenPaths::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QDir root(dir->path());
    // The finished tree has sub, w.txt, x.mp3 and y.mp3 in a, and v.txt and z.txt in b. The
    // expected lists below are built on it.
    QVERIFY(root.mkpath(QStringLiteral("a/sub")));
    QVERIFY(root.mkpath(QStringLiteral("b")));
    for (const char *name : {"a/x.mp3", "a/y.mp3", "a/w.txt", "b/z.txt", "b/v.txt"}) {
        QFile f(dir->filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    w = new MainWidget(nullptr, "mainW");
    boxes.clear();
    // Without this, one more handler would be added to the same timer for each test that runs.
    boxWatch.disconnect();
    connect(&boxWatch, &QTimer::timeout, this, [this] {
        // A modal box runs its own event loop inside the call under test, so the timer still fires
        // there. done() ends that loop; otherwise the test would wait for a user.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + ": " + box->text();
            box->done(QMessageBox::Ok);
        }
    });
    boxWatch.start(10);
}

void TestOpenPaths::cleanup()
{
    boxWatch.stop();
    // The slave has to be read before the window is gone. The QPointer turns null if deleting the
    // window destroys the slave too, and deleting null does nothing, so it is deleted once in
    // either case.
    const QPointer<KeSlave> slave = w->slave;
    delete w;
    delete slave.data();
    w = nullptr;
    dir.reset();
}

void TestOpenPaths::opensWhatItIsGiven_data()
{
    // listed and directories run in parallel, one directory for each row of the source list;
    // selected is the part of listed that must be highlighted.
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("directories");
    QTest::newRow("a directory, as a press in the tree")
        << QStringList{"a"} << QStringList{"sub", "w.txt", "x.mp3", "y.mp3"}
        << QStringList{"sub", "w.txt", "x.mp3", "y.mp3"} << QStringList{"a/", "a/", "a/", "a/"};
    // The files are given as y, x but expected as x, y: the selection is read in list order, not
    // in the order of the arguments.
    QTest::newRow("files of one directory")
        << QStringList{"a/y.mp3", "a/x.mp3"} << QStringList{"sub", "w.txt", "x.mp3", "y.mp3"}
        << QStringList{"x.mp3", "y.mp3"} << QStringList{"a/", "a/", "a/", "a/"};
    // The groups follow the order of the arguments, b before a, while the rows inside a group are
    // sorted. Both directories are listed in full although one file of each was given.
    QTest::newRow("files of two directories, appended")
        << QStringList{"b/z.txt", "a/w.txt"}
        << QStringList{"v.txt", "z.txt", "sub", "w.txt", "x.mp3", "y.mp3"}
        << QStringList{"z.txt", "w.txt"} << QStringList{"b/", "b/", "a/", "a/", "a/", "a/"};
    // b is given as a whole, so both its rows are selected; a is read because of x.mp3, and that
    // row alone is selected in it.
    QTest::newRow("a directory and a file elsewhere")
        << QStringList{"b", "a/x.mp3"}
        << QStringList{"v.txt", "z.txt", "sub", "w.txt", "x.mp3", "y.mp3"}
        << QStringList{"v.txt", "z.txt", "x.mp3"}
        << QStringList{"b/", "b/", "a/", "a/", "a/", "a/"};
}

void TestOpenPaths::opensWhatItIsGiven()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, directories);
    QByteArrayList paths;
    for (const QString &p : given)
        paths << path(p);
    w->dirView->setDir(QFile::encodeName(dir->path())); // where an earlier start left it
    QCOMPARE(w->slave->openpaths(paths), 0);
    QCOMPARE(boxes, QStringList());
    QCOMPARE(w->slave->directoryOpen, 1);
    QCOMPARE(rows(w->SourceList, false), listed);
    QCOMPARE(rows(w->SourceList, true), selected);
    QStringList dirs;
    for (const QByteArray &d : w->entryDirectories)
        dirs << QFile::decodeName(d).mid(dir->path().size() + 1);
    QCOMPARE(dirs, directories);
    // The tree shows the first directory read, whatever it showed before.
    auto *current = static_cast<FolderItem *>(w->dirView->currentItem());
    QVERIFY(current);
    // section() takes the part before the first "/": "b/z.txt" gives "b", and "a" stays "a". The
    // folder's own path ends in "/", so one is added.
    QCOMPARE(current->folderPath(), path(given.front().section('/', 0, 0)) + '/');
    // The preview shows that selection at once, before anything is typed.
    QCOMPARE(rows(w->TargetList, false), selected);

    // What the preview and a rename then work on is exactly that selection.
    w->ControlString->setEditText(QStringLiteral("au"));
    // "au" turns the names into upper case, x.mp3 into X.MP3. Unselected rows get no preview row,
    // so the expected list has the length of selected, not of listed.
    QStringList upper;
    for (const QString &name : selected)
        upper << name.toUpper();
    QCOMPARE(rows(w->TargetList, false), upper);
}

void TestOpenPaths::missingPathShowsTheUsualBoxAndTheStartWindow()
{
    // With no path left to open, the result is -1, directoryOpen stays 0 and both lists show their
    // placeholder line.
    QCOMPARE(w->slave->openpaths({path("nothing-here")}), -1);
    QCOMPARE(boxes, QStringList{"Error: I Could not open the directory\n" +
                                QFile::decodeName(path("nothing-here"))});
    QCOMPARE(w->slave->directoryOpen, 0);
    QCOMPARE(rows(w->SourceList, false), QStringList{"There is no opened directory."});
    QCOMPARE(rows(w->TargetList, false), QStringList{"There is not opened directory."});

    // Beside a path that is there, the box comes and the rest is opened all the same.
    boxes.clear();
    // The result is -1 as soon as one path is missing, even though b was read and z.txt selected.
    // A caller can't take -1 to mean that nothing was opened.
    QCOMPARE(w->slave->openpaths({path("gone.txt"), path("b/z.txt")}), -1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(rows(w->SourceList, true), QStringList{"z.txt"});
}

void TestOpenPaths::recursiveReadSelectsTheWholeTree()
{
    QFile deeper(dir->filePath(QStringLiteral("a/sub/deeper.txt")));
    QVERIFY(deeper.open(QIODevice::WriteOnly));
    // With Recursive on, the row "sub" is replaced by the file inside it, so deeper.txt comes
    // first in the list. v.txt is listed because b was read, but it stays unselected since only
    // z.txt was asked for there.
    w->Recursive->setChecked(true);
    QCOMPARE(w->slave->openpaths({path("a"), path("b/z.txt")}), 0);
    QCOMPARE(rows(w->SourceList, false),
             (QStringList{"deeper.txt", "w.txt", "x.mp3", "y.mp3", "v.txt", "z.txt"}));
    QCOMPARE(rows(w->SourceList, true),
             (QStringList{"deeper.txt", "w.txt", "x.mp3", "y.mp3", "z.txt"}));
}

QTEST_MAIN(TestOpenPaths)
#include "tst_openpaths.moc"
