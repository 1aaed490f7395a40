// Long directory reads in the real window: the event loop keeps running, the progress bar
// counts, and "Stop" (the Rename! button) or Escape ends the read with what was read.
#include "tests/windowinput.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "workflow/core/directorylisting.h"
#include "workflow/keslave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TestLongRead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void timerFiresDuringTheRead();
    void stopButtonEndsTheRead();
    void escapeEndsTheRead();

private:
    // Names are hard links to one file: 200 000 entries without 200 000 inodes.
    void fill(const std::string &dir, int count, const std::string &prefix);
    QByteArray path(const char *sub) const { return QFile::encodeName(tree->path()) + "/" + sub; }

    std::unique_ptr<QTemporaryDir> tree;
    MainWidget *w = nullptr;
    static constexpr int directories = 100;
    static constexpr int perDirectory = 2000;
};

void TestLongRead::fill(const std::string &dir, int count, const std::string &prefix)
{
    QVERIFY(::mkdir(dir.c_str(), 0755) == 0);
    const std::string first = dir + "/" + prefix + "0";
    const int fd = ::open(first.c_str(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    for (int i = 1; i < count; ++i)
        QVERIFY(::link(first.c_str(), (dir + "/" + prefix + std::to_string(i)).c_str()) == 0);
}

void TestLongRead::initTestCase()
{
    // In memory where the system has it: 200 000 names on a busy disk take long to make.
    if (::access("/dev/shm", W_OK) == 0)
        tree = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/quillet-longread-XXXXXX"));
    else
        tree = std::make_unique<QTemporaryDir>();
    QVERIFY(tree->isValid());
    const std::string root = tree->path().toStdString();
    QVERIFY(::mkdir((root + "/deep").c_str(), 0755) == 0);
    for (int d = 0; d < directories; ++d)
        fill(root + "/deep/d" + std::to_string(1000 + d), perDirectory, "f");
}

void TestLongRead::init()
{
    w = new MainWidget;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Every read here goes through the watched path, however fast the disk is.
    w->slave->readWaitMs = 0;
}

void TestLongRead::cleanup()
{
    delete w;
    w = nullptr;
}

void TestLongRead::cleanupTestCase()
{
    tree.reset();
}

void TestLongRead::timerFiresDuringTheRead()
{
    int ticks = 0;
    QStringList buttonTexts;
    QStringList barTexts;
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        buttonTexts << w->RenameButton->text();
        barTexts << w->ProgressBar->text();
    });
    timer.start();
    w->Recursive->setChecked(true);
    QCOMPARE(w->slave->opendir(path("deep"), 1), 0);
    timer.stop();

    QVERIFY(ticks > 0);
    QVERIFY(buttonTexts.contains(QStringLiteral("Stop")));
    QVERIFY2(barTexts.last().endsWith(QStringLiteral(" entries read")),
             qPrintable(barTexts.last()));
    QCOMPARE(w->RenameButton->text(), QStringLiteral("Rename!"));
    // The rows are those of a plain read, in its order.
    const DirectoryListing plain = listDirectory(path("deep").toStdString(), true);
    QCOMPARE(w->SourceList->count(), directories * perDirectory);
    QVERIFY(w->SourceList->names()->rows() == plain.names);
    QCOMPARE(w->entryDirectories.size(), w->SourceList->count());
    QCOMPARE(w->entryDirectories.last(), path("deep") + "/d1099");
}

namespace {

// The rows of a stopped recursive read: whole directories, in the order of a full read.
void checkWholeDirectoriesInOrder(MainWidget *w, int perDirectory)
{
    const KeSlave *slave = w->slave;
    QVERIFY(slave->listing);
    const DirectoryListing &listing = *slave->listing;
    QVERIFY(listing.stopped());
    const int rows = w->SourceList->count();
    QVERIFY(rows % perDirectory == 0);
    QVERIFY(rows < 100 * perDirectory);
    const DirectoryListing full = listDirectory(listing.reads.front().path, true);
    for (int r = 0; r < rows; ++r) {
        QCOMPARE(listing.names[size_t(r)], full.names[size_t(r)]);
        QCOMPARE(listing.directoryOf(size_t(r)), full.directoryOf(size_t(r)));
    }
}

} // namespace

void TestLongRead::stopButtonEndsTheRead()
{
    w->Recursive->setChecked(true);
    bool clicked = false;
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, [&] {
        if (clicked || w->RenameButton->text() != QStringLiteral("Stop"))
            return;
        clicked = true;
        clickThroughWindow(w->RenameButton);
    });
    timer.start();
    QCOMPARE(w->slave->opendir(path("deep"), 1), 0);
    timer.stop();
    QVERIFY(clicked);
    checkWholeDirectoriesInOrder(w, perDirectory);
    QCOMPARE(w->RenameButton->text(), QStringLiteral("Rename!"));
    // The click stopped the read; it started no rename.
    QCOMPARE(w->slave->directoryOpen, 1);
}

void TestLongRead::escapeEndsTheRead()
{
    w->Recursive->setChecked(true);
    bool pressed = false;
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, [&] {
        if (pressed || w->RenameButton->text() != QStringLiteral("Stop"))
            return;
        pressed = true;
        keyThroughWindow(w->ControlString, Qt::Key_Escape);
    });
    timer.start();
    QCOMPARE(w->slave->opendir(path("deep"), 1), 0);
    timer.stop();
    QVERIFY(pressed);
    checkWholeDirectoriesInOrder(w, perDirectory);
}

QTEST_MAIN(TestLongRead)
#include "tst_longread.moc"
