// What the program remembers between starts, seen the way a user sees it: start, work, close,
// start again.
#include "builder/wizardform.h"
#include "tests/temporaryhome.h"
#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/startup.h"
#include "workflow/core/usersettings.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

// Before the first window: the program reads its settings at start-up.
static const TemporaryHome temporaryHome;

namespace {

// A click on the box itself: a check box takes clicks on its box and text only, and these are
// wider than that.
void tick(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The lines the program writes to standard error while the object lives.
class StandardErrorLines {
public:
    StandardErrorLines()
    {
        std::fflush(stderr);
        if (!file.open())
            return;
        saved = ::dup(2);
        ::dup2(file.handle(), 2);
    }
    ~StandardErrorLines() { restore(); }

    // Only the program's own lines: the toolkit may warn about its environment as well.
    QStringList programLines()
    {
        restore();
        file.seek(0);
        QStringList out;
        for (const QString &line : QString::fromLocal8Bit(file.readAll()).split('\n'))
            if (line.startsWith(QLatin1String("Quillet:")))
                out << line;
        return out;
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    int saved = -1;
};

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runCloseStartAgain();
    void sixtyRunsKeepFifty();
    void unwritableSettings_data();
    void unwritableSettings();
    void damagedFile();
    void clearHistory();
    void aReadSinceTheStartKeepsTheTree();

private:
    MainWidget *start();
    void stop();
    // A completed run with nothing selected: no file changes, the string enters the history.
    void emptyRun(const QString &controlString);
    QString settingsFolder() const { return QFileInfo(defaultUserSettingsPath()).absolutePath(); }
    bool noBoxShown() const;
    static WizardForm *openBuilder();

    MainWidget *window = nullptr;
    QTemporaryDir *data = nullptr;
};

void TestSettings::init()
{
    QCOMPARE(defaultUserSettingsPath(), temporaryHome.path() + "/.config/Kestor/Quillet.conf");
    data = new QTemporaryDir;
    QVERIFY(data->isValid());
}

void TestSettings::cleanup()
{
    stop();
    delete data;
    data = nullptr;
    // Whatever a test left in the way, the next one starts without settings.
    const QString folder = settingsFolder();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(folder).removeRecursively();
    QFile::remove(folder);
}

MainWidget *TestSettings::start()
{
    window = startUp(*qApp);
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

void TestSettings::stop()
{
    if (!window)
        return;
    window->close();
    delete window;
    window = nullptr;
}

void TestSettings::emptyRun(const QString &controlString)
{
    QCOMPARE(window->slave->opendir(QFile::encodeName(data->path()), 1), 0);
    window->SourceList->selectAll(false);
    window->ControlString->setEditText(controlString);
    window->slave->srename();
    QCOMPARE(window->slave->directoryOpen, 0);
}

bool TestSettings::noBoxShown() const
{
    if (QApplication::activeModalWidget())
        return false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            return false;
    return true;
}

WizardForm *TestSettings::openBuilder()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<WizardForm *>(w); form && form->isVisible())
            return form;
    return nullptr;
}

void TestSettings::runCloseStartAgain()
{
    QFile file(data->filePath("old_name.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString controlString = QStringLiteral("c-\"_\"-\" \"|awl|n(1)< - >*");

    QVERIFY(start());
    QCOMPARE(items(window->ControlString), QStringList{QString()});
    QVERIFY(!window->Recursive->isChecked());

    tick(window->ShowUnsel);
    tick(window->CheckBox64);
    QCOMPARE(window->slave->opendir(QFile::encodeName(data->path()), 1), 0);
    window->ControlString->setFocus();
    QTest::keyClicks(window->ControlString, controlString);
    QTest::mouseClick(window->RenameButton, Qt::LeftButton);
    QCOMPARE(window->slave->directoryOpen, 0);
    const QStringList files = QDir(data->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files[0] != QLatin1String("old_name.txt"), qPrintable(files[0]));
    // Switched on after the read, so the read above was not recursive.
    tick(window->Recursive);

    QTest::mouseClick(window->Wizard, Qt::LeftButton);
    WizardForm *builder = openBuilder();
    QVERIFY(builder);
    QVERIFY(builder->ConcatenateCommands->isChecked());
    tick(builder->ConcatenateCommands);
    builder->close();
    window->move(300, 250);
    window->resize(500, 300);
    stop();

    QVERIFY(start());
    // Below an empty edit text: nothing is previewed until the user picks or types.
    QCOMPARE(items(window->ControlString), (QStringList{QString(), controlString}));
    QCOMPARE(window->ControlString->currentIndex(), 0);
    QCOMPARE(window->ControlString->currentText(), QString());
    QVERIFY(window->Recursive->isChecked());
    QVERIFY(window->ShowUnsel->isChecked());
    QVERIFY(window->CheckBox64->isChecked());
    // The directory is shown in the tree, not read.
    QCOMPARE(window->slave->directoryOpen, 0);
    QCOMPARE(window->SourceList->text(0), QStringLiteral("There is no opened directory."));
    QCOMPARE(window->TargetList->text(0), QStringLiteral("There is not opened directory."));
    // Once the window is painted: the walk reads every folder on the way.
    if (!data->path().contains("/.")) // the tree leaves hidden folders out
        QTRY_COMPARE(QFile::decodeName(window->dirView->itemPath(window->dirView->currentItem())),
                     data->path());
    // The window goes where start-up always puts it.
    QCOMPARE(window->geometry().topLeft(), QPoint(100, 100));
    QCOMPARE(window->size(), QSize(720, 417));

    QString dialogDirectory;
    QTimer::singleShot(50, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialogDirectory = dialog->directory().absolutePath();
        dialog->reject();
    });
    QCOMPARE(window->slave->open_from_dialog(), 0);
    QCOMPARE(dialogDirectory, QDir(data->path()).absolutePath());

    QTest::mouseClick(window->Wizard, Qt::LeftButton);
    builder = openBuilder();
    QVERIFY(builder);
    QVERIFY(!builder->ConcatenateCommands->isChecked());
    builder->close();
}

void TestSettings::sixtyRunsKeepFifty()
{
    QVERIFY(start());
    for (int i = 1; i <= 60; ++i)
        emptyRun(QStringLiteral("c-\"%1\"-\"x\"").arg(i));
    // Runs of this start: each inserted first, as the run does.
    QCOMPARE(window->ControlString->count(), 61);
    // A string used again moves up in the stored history, appears twice in this start's list.
    emptyRun(QStringLiteral("c-\"30\"-\"x\""));
    QCOMPARE(window->ControlString->count(), 62);
    stop();

    QVERIFY(start());
    QStringList expected{QString(), QStringLiteral("c-\"30\"-\"x\"")};
    for (int i = 60; expected.size() < 51; --i)
        if (i != 30)
            expected << QStringLiteral("c-\"%1\"-\"x\"").arg(i);
    QCOMPARE(items(window->ControlString), expected);
}

void TestSettings::unwritableSettings_data()
{
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << false << "read-only";
    QTest::newRow("a file where the folder belongs") << true << "is no folder";
}

void TestSettings::unwritableSettings()
{
    QFETCH(bool, folderBlocked);
    QFETCH(QString, reason);
    UserSettings stored;
    if (folderBlocked) {
        QDir().mkpath(QFileInfo(settingsFolder()).absolutePath());
        QFile blocker(settingsFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        stored.history = {QStringLiteral("c-\"a\"-\"b\"")};
        stored.recursive = true;
        QCOMPARE(writeUserSettings(defaultUserSettingsPath(), stored), QString());
        QVERIFY(QFile::setPermissions(settingsFolder(), QFile::ReadOwner | QFile::ExeOwner));
    }

    StandardErrorLines err;
    QVERIFY(start());
    // What can be read shows; nothing else is different.
    QCOMPARE(items(window->ControlString).mid(1), stored.history);
    QCOMPARE(window->Recursive->isChecked(), stored.recursive);
    tick(window->CheckBox64);
    emptyRun(QStringLiteral("c-\"x\"-\"y\""));
    tick(window->ShowUnsel);
    QVERIFY(noBoxShown());
    QCOMPARE(window->ControlString->itemText(0), QStringLiteral("c-\"x\"-\"y\""));
    stop();
    const QStringList lines = err.programLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(defaultUserSettingsPath()) && lines[0].contains(reason),
             qPrintable(lines[0]));

    QVERIFY(start());
    QCOMPARE(items(window->ControlString).mid(1), stored.history);
    QVERIFY(!window->CheckBox64->isChecked());
}

void TestSettings::damagedFile()
{
    QVERIFY(QDir().mkpath(settingsFolder()));
    const QByteArray damaged("[General\nrecursive=true\n\x01\x02\xff");
    {
        QFile file(defaultUserSettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }

    QStringList lines;
    {
        StandardErrorLines err;
        QVERIFY(start());
        lines = err.programLines();
    }
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(defaultUserSettingsPath()) && lines[0].contains("damaged"),
             qPrintable(lines[0]));
    QVERIFY(noBoxShown());
    QCOMPARE(items(window->ControlString), QStringList{QString()});
    QVERIFY(!window->Recursive->isChecked());

    // The next change writes a sound file; the damaged one is kept beside it.
    tick(window->CheckBox64);
    stop();
    QFile kept(defaultUserSettingsPath() + ".damaged");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
    QVERIFY(start());
    QVERIFY(window->CheckBox64->isChecked());
    QVERIFY(!window->Recursive->isChecked());
}

void TestSettings::clearHistory()
{
    UserSettings stored;
    stored.history = {QStringLiteral("c-\"a\"-\"b\""), QStringLiteral("c-\"c\"-\"d\"")};
    stored.warnLongNames = true;
    QCOMPARE(writeUserSettings(defaultUserSettingsPath(), stored), QString());

    QVERIFY(start());
    QCOMPARE(window->ControlString->count(), 3);
    QCOMPARE(window->slave->opendir(QFile::encodeName(data->path()), 1), 0);
    window->ControlString->setEditText(QStringLiteral("c-\"typed\"-\"t\""));
    window->ControlString->addItem(QStringLiteral("typed in this start"));

    window->slave->popp(0, window->mapToGlobal(QPoint(20, 20)));
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = window->findChild<QMenu *>("PopupMenu")));
    QAction *clear = menu->actions().last();
    QCOMPARE(clear->text(), QStringLiteral("Clear history"));
    clear->trigger();
    menu->close();

    // The list is empty again; what is being typed stays.
    QCOMPARE(items(window->ControlString), QStringList{QString()});
    QCOMPARE(window->ControlString->currentText(), QStringLiteral("c-\"typed\"-\"t\""));
    stop();

    QVERIFY(start());
    QCOMPARE(items(window->ControlString), QStringList{QString()});
    QVERIFY(window->CheckBox64->isChecked());
}

// Paths on the command line put the tree where the list comes from, the first of them; the
// last directory read, shown once the window is painted otherwise, does not take it away.
void TestSettings::aReadSinceTheStartKeepsTheTree()
{
    QTemporaryDir first, second;
    QVERIFY(first.isValid() && second.isValid());
    window = startUp(*qApp, {QFile::encodeName(first.path()), QFile::encodeName(second.path())});
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->slave->directoryOpen, 1);
    window->slave->showLastDirectory();
    QTest::qWait(50);
    QVERIFY(!first.path().contains("/.")); // the tree leaves hidden folders out
    QCOMPARE(QFile::decodeName(window->dirView->itemPath(window->dirView->currentItem())),
             first.path());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
