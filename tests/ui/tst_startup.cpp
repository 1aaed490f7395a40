/*
 * Checks the program's start, both in this process through startUp() and as the built program run
 * in a child process. The in-process tests share one application object, and several enter a
 * temporary working directory through InDirectory, so the current directory and the installed
 * translator have to be put back before the next test. The helpers around start-up are tested
 * apart: the call after the first paint with plain widgets, the processor check and the command
 * line with tables of input and expected result.
 */
#include "tests/temporaryhome.h"
#include "tests/ui/paints.h"
#include "ui/commandline.h"
#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/startup.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

// Start-up keeps the user's settings; these starts keep them in a home of their own.
static const TemporaryHome temporaryHome;

namespace {

// The context names must match the ones the window and the logic object look up. "Name" and
// "Directory Browser" are listed although the window shows them untranslated, and "About" is left
// out, so both ways of keeping a built-in text can be checked.
const char catalogue[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainWidget</name>
    <message><source>File Quillet by Kestor</source><translation>Quillet: Dateien umbenennen</translation></message>
    <message><source>Help</source><translation>Hilfe</translation></message>
    <message><source>Activate filter</source><translation>Filter anwenden</translation></message>
    <message><source>These (selected) files will be renamed:</source><translation>Diese (ausgewählten) Dateien werden umbenannt:</translation></message>
    <message><source>There is no opened directory.</source><translation>Kein Verzeichnis geöffnet.</translation></message>
    <message><source>Name</source><translation>Bezeichnung</translation></message>
    <message><source>Directory Browser</source><translation>Verzeichnisse</translation></message>
</context>
<context>
    <name>KeSlave</name>
    <message><source>There is not correct control string.</source><translation>Die Steuerzeichenkette ist nicht korrekt.</translation></message>
</context>
</TS>
)";

// Prefers the tool of the Qt in use; the fallback path is returned untested, and the compile step
// fails if it can't be run.
QString lrelease()
{
    const QString installed = QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lrelease";
    return QFile::exists(installed) ? installed : QStringLiteral("/usr/lib/qt6/bin/lrelease");
}

// Runs start-up in a working directory of its own, as the program does when started there.
class InDirectory {
public:
    explicit InDirectory(const QString &path) : before(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    // Tests declare this after their QTemporaryDir, so it is destroyed first and the directory is
    // no longer current when it is removed.
    ~InDirectory() { QDir::setCurrent(before); }

private:
    QString before;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void withoutCatalogueShowsBuiltInTexts();
    void catalogueTranslatesTheWindow();
    void closingTheWindowEndsTheLoop();
    void afterFirstPaintWaitsForThePaint();
    void afterFirstPaintComesWithoutAPaint();
    void processorToSpare_data();
    void processorToSpare();
    void firstPaintFillsOnOneThread_data();
    void firstPaintFillsOnOneThread();
    void commandLine_data();
    void commandLine();
    void programAnswersOptions_data();
    void programAnswersOptions();
};

void TestStartup::withoutCatalogueShowsBuiltInTexts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    InDirectory here(dir.path());
    // As the program starts: the font configuration read aside while the window is made.
    readFontConfigurationAside();
    std::unique_ptr<MainWidget> w(startUp(*qApp));
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    QCOMPARE(w->objectName(), QStringLiteral("mainW"));
    QCOMPARE(w->windowTitle(), QStringLiteral("File Quillet by Kestor"));
    QCOMPARE(w->HelpButton->text(), QStringLiteral("Help"));
    QCOMPARE(w->SourceList->text(0), QStringLiteral("There is no opened directory."));
    QVERIFY(w->isVisible());
    QCOMPARE(w->geometry().topLeft(), QPoint(100, 100));
    QCOMPARE(w->size(), QSize(720, 417));
    // The application font keeps the name asked for; QFontInfo below gives the face really used in
    // its place.
    QCOMPARE(QApplication::font().family(), QStringLiteral("Cronyx-Helvetica"));
    QCOMPARE(QApplication::font().pointSize(), 8);
    QCOMPARE(w->HelpButton->font().pointSize(), 8);
    // The toolkit finds the faces through the configuration read aside.
    const QString face = QFontInfo(w->HelpButton->font()).family();
    // Allows a bracketed suffix after the family, but not a longer family name such as Nimbus Sans
    // Narrow.
    QVERIFY2(QRegularExpression(QStringLiteral("^Nimbus Sans( \\[.*\\])?$")).match(face).hasMatch(),
             qPrintable(face));
}

void TestStartup::catalogueTranslatesTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile ts(dir.filePath("qlt_lang.ts"));
    QVERIFY(ts.open(QIODevice::WriteOnly));
    ts.write(catalogue);
    ts.close();
    QProcess compile;
    compile.start(lrelease(), {ts.fileName(), "-qm", dir.filePath("qlt_lang.qm")});
    // False also when the tool could not be started, hence its path as the message.
    QVERIFY2(compile.waitForFinished(30000), qPrintable(lrelease()));
    QCOMPARE(compile.exitCode(), 0);
    QVERIFY(QFile::exists(dir.filePath("qlt_lang.qm")));

    // Entered only now that the .qm file exists, because startUp() gets no path and finds the
    // catalogue in the working directory.
    InDirectory here(dir.path());
    std::unique_ptr<MainWidget> w(startUp(*qApp));
    QCOMPARE(w->windowTitle(), QStringLiteral("Quillet: Dateien umbenennen"));
    QCOMPARE(w->HelpButton->text(), QStringLiteral("Hilfe"));
    QCOMPARE(w->FilterOK->toolTip(), QStringLiteral("Filter anwenden"));
    QCOMPARE(w->GroupBox2->title(),
             QString::fromUtf8("Diese (ausgewählten) Dateien werden umbenannt:"));
    QCOMPARE(w->SourceList->text(0), QString::fromUtf8("Kein Verzeichnis geöffnet."));
    // Texts without a translation in the catalogue stay as built in ...
    QCOMPARE(w->AboutButton->text(), QStringLiteral("About"));
    // ... and so do the ones the window never translates.
    QCOMPARE(w->dirView->headerItem()->text(0), QStringLiteral("Name"));
    QCOMPARE(w->dirView->windowTitle(), QStringLiteral("Directory Browser"));

    // The logic object looks its texts up in its own context.
    QCOMPARE(w->slave->opendir(QFile::encodeName(dir.path()), 1), 0);
    QCOMPARE(w->TargetList->text(0), QStringLiteral("Die Steuerzeichenkette ist nicht korrekt."));
    // The application outlives this test; a translator left in it would translate the texts that
    // later tests expect as built in.
    QCoreApplication::removeTranslator(programTranslator());
}

void TestStartup::closingTheWindowEndsTheLoop()
{
    QTemporaryDir dir;
    InDirectory here(dir.path());
    std::unique_ptr<MainWidget> w(startUp(*qApp));
    // Another top-level window, as the help window would be, does not keep the program running.
    QWidget other;
    other.show();
    QTimer::singleShot(0, w.get(), &QWidget::close);
    // If the loop doesn't end within 10 seconds, the guard ends it with 99, which fails the
    // comparison instead of hanging the test.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    QCOMPARE(QApplication::exec(), 0);
}

// The question about an interrupted run waits until the window has been painted, and comes once.
void TestStartup::afterFirstPaintWaitsForThePaint()
{
    QWidget window;
    window.resize(200, 100);
    Paints paints(&window);
    // -1 stands for no call yet; a value above 0 proves that a paint came before the call.
    int calls = 0, paintsAtCall = -1;
    afterFirstPaint(&window, [&] {
        ++calls;
        paintsAtCall = paints.count;
    });
    window.show();
    QTRY_COMPARE(calls, 1);
    QVERIFY(paintsAtCall > 0);
    window.update();
    QTRY_VERIFY(paints.count > paintsAtCall);
    QTest::qWait(50);
    QCOMPARE(calls, 1);
}

// A window that is never painted still gets the call, once, after a while.
void TestStartup::afterFirstPaintComesWithoutAPaint()
{
    QWidget window;
    Paints paints(&window);
    int calls = 0;
    QElapsedTimer clock;
    clock.start();
    // The window is never shown, so only the time limit can bring the call: not before 1500 ms,
    // and within the 5000 ms waited for.
    afterFirstPaint(&window, [&] { ++calls; });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    QVERIFY(clock.elapsed() >= 1500);
    QCOMPARE(paints.count, 0);
    QTest::qWait(50);
    QCOMPARE(calls, 1);
}

// The fourth field of loadavg is the number of running tasks over all tasks. Each readable row
// fits one rule, fewer running than processors: 1 running on 2 leaves one to spare, 2 on 2
// doesn't, and 1 on 1 doesn't. Text that can't be read counts as no.
void TestStartup::processorToSpare_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<QByteArray>("loadavg");
    QTest::addColumn<bool>("spare");
    QTest::newRow("idle machine") << 15 << QByteArray("0.10 0.20 0.30 1/300 999\n") << true;
    QTest::newRow("idle pair") << 2 << QByteArray("0.00 0.00 0.00 1/300 999\n") << true;
    QTest::newRow("pair with one other task")
        << 2 << QByteArray("1.00 1.00 1.00 2/300 9\n") << false;
    QTest::newRow("busy pair") << 2 << QByteArray("3.00 2.00 1.00 3/300 999\n") << false;
    QTest::newRow("more running than processors")
        << 15 << QByteArray("19.0 13.0 15.0 19/900 9\n") << false;
    QTest::newRow("one processor") << 1 << QByteArray("0.00 0.00 0.00 1/300 999\n") << false;
    QTest::newRow("unreadable") << 15 << QByteArray() << false;
    QTest::newRow("garbled") << 15 << QByteArray("0.1 0.2 0.3 x/300 9\n") << false;
}

// The font configuration is read aside only where a processor is free for it.
void TestStartup::processorToSpare()
{
    QFETCH(int, processors);
    QFETCH(QByteArray, loadavg);
    QFETCH(bool, spare);
    // The slot has the same name and hides the free function, hence the leading ::.
    QCOMPARE(::processorToSpare(processors, loadavg), spare);
}

void TestStartup::firstPaintFillsOnOneThread_data()
{
    QTest::addColumn<bool>("painted");
    QTest::newRow("painted") << true;
    QTest::newRow("closed before its paint") << false;
}

// The pool the raster engine fills with is held to one thread for the first paint only.
void TestStartup::firstPaintFillsOnOneThread()
{
    QFETCH(bool, painted);
    QTemporaryDir dir;
    InDirectory here(dir.path());
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread, the limit and its removal could not be told apart.
    QVERIFY(threads > 1);
    std::unique_ptr<MainWidget> w(startUp(*qApp));
    QCOMPARE(pool->maxThreadCount(), 1);
    // A window destroyed before it paints must give the threads back too, or the whole process
    // would stay at one.
    if (!painted)
        w.reset();
    QTRY_COMPARE(pool->maxThreadCount(), threads);
}

// The lists hold the arguments without the program name. The action travels as an int, cast the
// same way in both functions.
void TestStartup::commandLine_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArrayList>("paths");
    QTest::addColumn<QByteArray>("badOption");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QByteArrayList{} << int(A::Open) << QByteArrayList{}
                             << QByteArray();
    QTest::newRow("paths") << QByteArrayList{"a", "b/c"} << int(A::Open)
                           << QByteArrayList{"a", "b/c"} << QByteArray();
    QTest::newRow("--help") << QByteArrayList{"--help"} << int(A::Help) << QByteArrayList{}
                            << QByteArray();
    QTest::newRow("-h after a path")
        << QByteArrayList{"a", "-h"} << int(A::Help) << QByteArrayList{"a"} << QByteArray();
    QTest::newRow("--version") << QByteArrayList{"--version"} << int(A::Version) << QByteArrayList{}
                               << QByteArray();
    QTest::newRow("-v") << QByteArrayList{"-v"} << int(A::Version) << QByteArrayList{}
                        << QByteArray();
    // Help is found even after a bad option, and the bad option is then not reported.
    QTest::newRow("help wins over a bad option")
        << QByteArrayList{"-x", "--help"} << int(A::Help) << QByteArrayList{} << QByteArray();
    // The first unknown option is the one reported, so -q goes unmentioned, while the path before
    // it is kept.
    QTest::newRow("unknown option")
        << QByteArrayList{"a", "--frobnicate", "-q"} << int(A::BadOption) << QByteArrayList{"a"}
        << QByteArray("--frobnicate");
    // After -- even -h is a path; the -- itself is dropped.
    QTest::newRow("-- ends options") << QByteArrayList{"--", "-h", "--x"} << int(A::Open)
                                     << QByteArrayList{"-h", "--x"} << QByteArray();
    QTest::newRow("lone dash is a path")
        << QByteArrayList{"-"} << int(A::Open) << QByteArrayList{"-"} << QByteArray();
}

void TestStartup::commandLine()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, action);
    QFETCH(QByteArrayList, paths);
    QFETCH(QByteArray, badOption);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.paths, paths);
    QCOMPARE(line.badOption, badOption);
}

// out is the expected beginning of standard output and err a part of standard error; an empty
// string means that nothing from the program may appear there.
void TestStartup::programAnswersOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: quillet"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: quillet"
                        << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "quillet " QUILLET_VERSION "\n"
                               << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "quillet " QUILLET_VERSION "\n"
                        << "";
    QTest::newRow("unknown") << QStringList{"--nope"} << 2 << ""
                             << "quillet: unknown option --nope";
}

// The built program, as a shell runs it: the answers go to the right stream, with the right
// exit code, and no window opens for them.
void TestStartup::programAnswersOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUILLET_GUI), arguments);
    // A start that opened the window and waited in its event loop would fail here.
    QVERIFY(program.waitForFinished(20000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    // Qt may write messages of its own to standard error, so only text naming the program is
    // refused.
    if (err.isEmpty())
        QVERIFY2(!stdErr.contains(QStringLiteral("quillet")), qPrintable(stdErr));
    else
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
