// The source list's "Sort by", "Reverse" and "Number per directory", chosen with the mouse
// through the window system, remembered, and followed by the preview and the run.
#include "tests/temporaryhome.h"
#include "tests/windowinput.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Copies the texts in row order, so one comparison checks content, order and count together.
QStringList rows(const ListBox *list)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->text(r);
    return out;
}

// Creates a file of exactly the size and modification time that the sort orders are checked
// against. A failed check returns from this helper only; the calling test goes on, already marked
// as failed.
void file(const QString &path, qint64 size, std::time_t mtime)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(QByteArray(size, 'x'));
    f.close();
    // Set after the close, since writing would stamp the file with the present time. The first
    // entry is the access time, the second the modification time.
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Matches the whole text, case included; null when no action has it, which clickItem() turns into
// a failure.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Clicks a menu's item where it shows, as the pointer would.
void clickItem(QMenu *menu, QAction *action)
{
    QVERIFY(action);
    const QPoint at = menu->actionGeometry(action).center();
    QTest::mouseMove(menu->windowHandle(), at);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
}

} // namespace

class TestSortMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sortByFromTheMenu();
    void numberPerDirectoryInThePreviewAndTheRun();

private:
    // Right-clicks the source list's first row through the window; the menu that opens.
    QMenu *openMenu();
    void choose(const QString &item, const QString &subItem = QString());
    void openWindow();

    std::unique_ptr<QTemporaryDir> dir;
    QString settingsPath;
    // Owned by hand: openWindow() makes it, cleanup() deletes it, and a test may delete it and
    // call openWindow() again to stand for a restart.
    MainWidget *w = nullptr;
};

void TestSortMenu::initTestCase()
{
    static TemporaryHome home;
    QApplication::setFont(QFont(QStringLiteral("Nimbus Sans"), 8));
    QVERIFY2(QFontInfo(QApplication::font()).family().startsWith(QStringLiteral("Nimbus Sans")),
             "Nimbus Sans is not installed (scripts/install-deps.sh installs fonts-urw-base35)");
}

void TestSortMenu::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The settings lie beside the listed "files" directory, not in it, so they don't turn up as a
    // row.
    settingsPath = dir->filePath(QStringLiteral("settings/Quillet.conf"));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("files")));
    openWindow();
}

void TestSortMenu::openWindow()
{
    w = new MainWidget;
    // Given before the window shows; a second window with the same path picks up what the first
    // one kept.
    w->slave->keepSettings(settingsPath);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestSortMenu::cleanup()
{
    // The window goes before the directory that holds its settings and files. The pointer is null
    // afterwards, so a repeated delete does nothing.
    delete w;
    w = nullptr;
    dir.reset();
}

QMenu *TestSortMenu::openMenu()
{
    ListBox *list = w->SourceList;
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // The click goes to the top-level window, so the row's centre is mapped from the list's
    // viewport to it. The list needs at least one row for this.
    const QPoint at = list->viewport()->mapTo(w, first.center());
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, at);
    QMenu *menu = nullptr;
    // The macros contain a plain return, which a function returning a pointer can't hold; the
    // lambda takes it. On a timeout menu stays null, and the callers check for that.
    [&] { QTRY_VERIFY((menu = w->findChild<QMenu *>(QStringLiteral("PopupMenu")))); }();
    if (menu)
        [&] { QVERIFY(QTest::qWaitForWindowExposed(menu)); }();
    return menu;
}

void TestSortMenu::choose(const QString &item, const QString &subItem)
{
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QAction *action = actionNamed(menu, item);
    QVERIFY2(action, qPrintable(item));
    if (subItem.isEmpty()) {
        clickItem(menu, action);
    } else {
        // Pointing at "Sort by" opens its submenu, as it does for a user.
        clickItem(menu, action);
        QMenu *sub = action->menu();
        QVERIFY(sub);
        QTRY_VERIFY(sub->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(sub));
        clickItem(sub, actionNamed(sub, subItem));
    }
    // Waits until the closed menu is gone from the window's children; otherwise the next
    // openMenu() could find this one instead of its own.
    QTRY_VERIFY(!w->findChild<QMenu *>(QStringLiteral("PopupMenu")));
}

void TestSortMenu::sortByFromTheMenu()
{
    const QString files = dir->filePath(QStringLiteral("files"));
    // Sizes and times make each key give another order: by time p10, p2, q, P9; by size p2 and q
    // tie at 10, then P9 at 20 and p10 at 30.
    file(files + "/p10", 30, 1000000000);
    file(files + "/P9", 20, 1300000000);
    file(files + "/p2", 10, 1100000000);
    file(files + "/q", 10, 1200000000);
    QCOMPARE(w->slave->opendir(QFile::encodeName(files), 1), 0);
    QTest::keyClicks(w->ControlString->lineEdit(), QStringLiteral("#<_>*"));
    // Name order ignores case, as P9 stands between p2 and q, and compares character by character,
    // so p10 comes before p2.
    QCOMPARE(rows(w->SourceList), (QStringList{"p10", "p2", "P9", "q"}));
    QCOMPARE(rows(w->TargetList), (QStringList{"0_p10", "1_p2", "2_P9", "3_q"}));
    // q is left out; the selection stays with it through every order.
    w->SourceList->setSelected(3, false);

    QMenu *menu = openMenu();
    QVERIFY(menu);
    QMenu *sortBy = actionNamed(menu, QStringLiteral("Sort by"))->menu();
    QVERIFY(sortBy);
    QStringList keys;
    for (QAction *a : sortBy->actions())
        keys << a->text() + (a->isChecked() ? "*" : "");
    QCOMPARE(keys, (QStringList{"Name*", "Natural", "Modification time", "Date taken", "Size"}));
    QVERIFY(!actionNamed(menu, QStringLiteral("Reverse"))->isChecked());
    menu->close();
    QTRY_VERIFY(!w->findChild<QMenu *>(QStringLiteral("PopupMenu")));

    choose(QStringLiteral("Sort by"), QStringLiteral("Natural"));
    // Natural order compares runs of digits as numbers: 2, 9, 10.
    QCOMPARE(rows(w->SourceList), (QStringList{"p2", "P9", "p10", "q"}));
    QCOMPARE(rows(w->TargetList), (QStringList{"0_p2", "1_P9", "2_p10"}));
    QVERIFY(!w->SourceList->isSelected(3));

    choose(QStringLiteral("Sort by"), QStringLiteral("Modification time"));
    QCOMPARE(rows(w->SourceList), (QStringList{"p10", "p2", "q", "P9"}));
    // q now sits in row 2 and is unselected, so it takes no number: P9 in row 3 gets 2.
    QCOMPARE(rows(w->TargetList), (QStringList{"0_p10", "1_p2", "2_P9"}));
    QVERIFY(!w->SourceList->isSelected(2));

    choose(QStringLiteral("Reverse"));
    QCOMPARE(rows(w->SourceList), (QStringList{"P9", "q", "p2", "p10"}));
    QCOMPARE(rows(w->TargetList), (QStringList{"0_P9", "1_p2", "2_p10"}));

    choose(QStringLiteral("Sort by"), QStringLiteral("Size"));
    // Reversed: the largest first, equal sizes in name order.
    QCOMPARE(rows(w->SourceList), (QStringList{"p10", "P9", "p2", "q"}));

    // Read while the window is still open, so the choices must be kept when made, not at closing.
    QSettings kept(settingsPath, QSettings::IniFormat);
    QCOMPARE(kept.value("sortBy").toString(), QStringLiteral("size"));
    QCOMPARE(kept.value("sortReverse").toBool(), true);

    // The next start lists in the order left, and its menu shows it.
    delete w;
    openWindow();
    QCOMPARE(w->slave->opendir(QFile::encodeName(files), 1), 0);
    QCOMPARE(rows(w->SourceList), (QStringList{"p10", "P9", "p2", "q"}));
    menu = openMenu();
    QVERIFY(menu);
    QVERIFY(actionNamed(menu, QStringLiteral("Reverse"))->isChecked());
    QVERIFY(
        actionNamed(actionNamed(menu, QStringLiteral("Sort by"))->menu(), QStringLiteral("Size"))
            ->isChecked());
    menu->close();
}

void TestSortMenu::numberPerDirectoryInThePreviewAndTheRun()
{
    const QString files = dir->filePath(QStringLiteral("files"));
    QVERIFY(QDir(files).mkpath(QStringLiteral("a")));
    QVERIFY(QDir(files).mkpath(QStringLiteral("b")));
    for (const char *name : {"a/x", "a/y", "b/z", "top"})
        file(files + '/' + QLatin1String(name), 1, 1000000000);
    w->Recursive->setChecked(true);
    QCOMPARE(w->slave->opendir(QFile::encodeName(files), 1), 0);
    QTest::keyClicks(w->ControlString->lineEdit(), QStringLiteral("#<_>*"));
    QCOMPARE(rows(w->TargetList), (QStringList{"0_x", "1_y", "2_z", "3_top"}));

    choose(QStringLiteral("Number per directory"));
    // The count restarts in each directory: x and y in a get 0 and 1, while z in b and top get 0
    // each.
    QCOMPARE(rows(w->TargetList), (QStringList{"0_x", "1_y", "0_z", "0_top"}));
    QCOMPARE(QSettings(settingsPath, QSettings::IniFormat).value("numberPerDirectory").toBool(),
             true);

    // The run numbers as the preview did.
    QTimer answer;
    // The run's question is modal and may hold up the click below, so a timer already running must
    // answer it. It repeats, and a tick without a message box does nothing.
    connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Yes);
    });
    answer.start(10);
    clickThroughWindow(w->RenameButton);
    QTRY_VERIFY(!w->slave->renaming);
    for (const char *name : {"a/0_x", "a/1_y", "b/0_z", "0_top"})
        QVERIFY2(QFile::exists(files + '/' + QLatin1String(name)), name);

    // The item is a toggle: choosing it a second time clears the stored setting.
    choose(QStringLiteral("Number per directory"));
    QVERIFY(!QSettings(settingsPath, QSettings::IniFormat).value("numberPerDirectory").toBool());
}

QTEST_MAIN(TestSortMenu)
#include "tst_sortmenu.moc"
