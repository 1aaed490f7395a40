// Presets through the real window: "Save as preset…" in the source list's menu and on the
// builder, the "Presets" menu applying, renaming and deleting them, and a damaged file.
#include "builder/wizardform.h"
#include "tests/temporaryhome.h"
#include "tests/windowinput.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/startup.h"
#include "workflow/core/presets.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

// Before the first window: the program finds its files at start-up.
static const TemporaryHome temporaryHome;

namespace {

// Runs `answer` on the next modal window, once it is shown.
void whenModal(std::function<void(QWidget *)> answer)
{
    // The window does not exist yet when this is called, so the timer polls for it. Call this
    // before the action that opens the window: if that action blocks in the window's event loop,
    // the timer still fires inside it.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the answer runs, because the answer handles events and the timer could
        // otherwise fire a second time. deleteLater() is used because the timer's own handler is
        // still running.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

// Types a name into the name dialog and presses its OK button.
void typeName(const QString &name)
{
    whenModal([name](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        QVERIFY(dialog);
        auto *field = dialog->findChild<QLineEdit *>();
        QVERIFY(field);
        // Clears whatever the dialog proposes first, so that the result is exactly the given name
        // and not an addition to it.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, name);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        clickThroughWindow(buttons->button(QDialogButtonBox::Ok));
    });
}

// Answers a question box; the box's text goes to `text`.
void answer(QMessageBox::StandardButton button, QString *text = nullptr)
{
    // The pointer is kept until the box appears, so the string it points to must live until then.
    // The text is copied before the click, which closes the box.
    whenModal([button, text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        if (text)
            *text = box->text();
        clickThroughWindow(box->button(button));
    });
}

// Matches the visible text or the object name, and returns null when neither fits. In the visible
// text a literal "&" is doubled, so the preset "Upper & loud" has to be looked up as "Upper &&
// loud".
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text || a->objectName() == text)
            return a;
    return nullptr;
}

// A click on one entry of an open menu, where the user would click.
void clickEntry(QMenu *menu, const QString &text)
{
    QAction *a = actionNamed(menu, text);
    QVERIFY2(a, qPrintable(text));
    // An open menu is a window of its own, so the entry's rectangle, given in the menu's
    // coordinates, needs no mapping.
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(a).center());
}

} // namespace

// The tests drive the window with clicks and keys and then read the presets file again. Each
// starts with no presets file, because cleanup() removes the settings directory; init() opens a
// directory with a.txt and b.txt, so that there is a first row to click on and a preview to look
// at.
class TestPresets : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saveApplyRenameDeleteThroughTheMenu();
    void builderSavesAndAsksBeforeReplacing();
    void damagedFileIsKeptAside();

private:
    // The source list's menu, opened with the right mouse button over the first row.
    QMenu *openMenu();
    // The "Presets" submenu of an open menu, or one below it, opened by a click.
    QMenu *openSubmenu(QMenu *menu, const QString &entry, const char *objectName);
    // Reads the file anew on every call, so the comparisons check what was written to disk and not
    // what the window remembers.
    static QList<Preset> saved() { return readPresets(presetsPath()).presets; }
    static QString presetsPath() { return defaultPresetsPath(); }

    MainWidget *window = nullptr;
    QTemporaryDir data;
};

void TestPresets::init()
{
    // The tests write to this path and cleanup() removes its whole directory, so it has to lie in
    // the temporary home.
    QCOMPARE(presetsPath(), temporaryHome.path() + "/.config/Kestor/Presets.conf");
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile f(data.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    window = startUp(*qApp);
    // The clicks below go to the native window at positions inside it, so it has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->slave->opendir(QFile::encodeName(data.path()), 1), 0);
}

void TestPresets::cleanup()
{
    // The builder is a top-level window, so it is looked for among all of them and closed before
    // the main window is deleted.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<WizardForm *>(w))
            w->close();
    delete window;
    window = nullptr;
    // Takes the ".damaged" copy away together with the presets file, so neither reaches the next
    // test.
    QDir(QFileInfo(presetsPath()).absolutePath()).removeRecursively();
}

QMenu *TestPresets::openMenu()
{
    ListBox *list = window->SourceList;
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // visualRect() answers in the coordinates of the list's viewport, but the mouse events go to
    // the main window, so the point is mapped.
    const QPoint at = list->viewport()->mapTo(window, first.center());
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
    QMenu *menu = nullptr;
    // On failure QTRY_VERIFY returns without a value, which this function can't do. Inside the
    // lambda it may; the failure is still recorded and the function goes on to its own return.
    [&] { QTRY_VERIFY((menu = window->findChild<QMenu *>("PopupMenu")) && menu->isVisible()); }();
    return menu;
}

QMenu *TestPresets::openSubmenu(QMenu *menu, const QString &entry, const char *objectName)
{
    QAction *a = actionNamed(menu, entry);
    // An entry that is absent or has no submenu gives null, which the caller checks with QVERIFY.
    if (!a || !a->menu())
        return nullptr;
    clickEntry(menu, entry);
    QMenu *sub = a->menu();
    [&] { QTRY_VERIFY(sub->isVisible()); }();
    // A submenu with another object name also counts as not found, so a click that opened the
    // wrong one can't pass.
    return sub->objectName() == QLatin1String(objectName) ? sub : nullptr;
}

void TestPresets::saveApplyRenameDeleteThroughTheMenu()
{
    QComboBox *field = window->ControlString;
    field->setFocus();
    QTest::keyClicks(field, "au");
    // Typing a control string must not save anything by itself.
    QVERIFY(saved().isEmpty());

    QMenu *menu = openMenu();
    QVERIFY(menu);
    // Set up before the click, because the click leads to the name dialog and may not return until
    // that is closed.
    typeName(QStringLiteral("Upper & loud"));
    clickEntry(menu, "SavePresetAction");
    // Waits for the file, since the save may finish after the click has returned.
    QTRY_COMPARE(saved(), (QList<Preset>{{"Upper & loud", "au"}}));

    // Applying puts the string in the field, and the preview follows.
    field->setEditText(QString());
    menu = openMenu();
    QMenu *presets = openSubmenu(menu, "Presets", "PresetsMenu");
    QVERIFY(presets);
    clickEntry(presets, "Upper && loud");
    QTRY_COMPARE(field->currentText(), QStringLiteral("au"));
    QTRY_COMPARE(window->TargetList->text(0), QStringLiteral("A.TXT"));

    // Renaming changes the name and leaves the string: {"Upper & loud", "au"} becomes {"Capitals",
    // "au"}.
    menu = openMenu();
    presets = openSubmenu(menu, "Presets", "PresetsMenu");
    QVERIFY(presets);
    QMenu *rename = openSubmenu(presets, "Rename preset", "RenamePresetMenu");
    QVERIFY(rename);
    typeName(QStringLiteral("Capitals"));
    clickEntry(rename, "Upper && loud");
    QTRY_COMPARE(saved(), (QList<Preset>{{"Capitals", "au"}}));

    menu = openMenu();
    presets = openSubmenu(menu, "Presets", "PresetsMenu");
    QMenu *remove = openSubmenu(presets, "Delete preset", "DeletePresetMenu");
    QVERIFY(remove);
    QString question;
    // Deleting asks first. The question has to name the preset, which is checked below once the
    // list is empty.
    answer(QMessageBox::Yes, &question);
    clickEntry(remove, "Capitals");
    QTRY_VERIFY(saved().isEmpty());
    QVERIFY2(question.contains("Capitals"), qPrintable(question));
    // Deleting the last preset empties the file but does not remove it.
    QVERIFY(QFileInfo::exists(presetsPath()));
}

void TestPresets::builderSavesAndAsksBeforeReplacing()
{
    window->slave->wizard();
    WizardForm *builder = nullptr;
    // wizard() hands nothing back, so the builder is found by its type among the top-level
    // windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<WizardForm *>(w))
            builder = form;
    QVERIFY(builder);
    QVERIFY(QTest::qWaitForWindowExposed(builder));
    auto *button = builder->findChild<QPushButton *>("SavePresetButton");
    QVERIFY(button);

    // The builder's button saves the string that stands in the main window's field, so that is
    // where the test puts it.
    window->ControlString->setEditText(QStringLiteral("al"));
    typeName(QStringLiteral("Lower"));
    clickThroughWindow(button);
    QTRY_COMPARE(saved(), (QList<Preset>{{"Lower", "al"}}));

    // The same name: asked first; No keeps the old string, Yes replaces it.
    window->ControlString->setEditText(QStringLiteral("au"));
    // Both helpers are set up before the click, in the order in which their windows come: first
    // the name dialog, then the question about replacing.
    typeName(QStringLiteral("Lower"));
    QString question;
    answer(QMessageBox::No, &question);
    clickThroughWindow(button);
    // Waits until the question has been read. Without this the next comparison could pass merely
    // because nothing had happened yet.
    QTRY_VERIFY(question.contains("Lower"));
    QCOMPARE(saved(), (QList<Preset>{{"Lower", "al"}}));
    typeName(QStringLiteral("Lower"));
    answer(QMessageBox::Yes);
    clickThroughWindow(button);
    // Still one entry: Yes replaces the string under the name and does not add a second "Lower".
    QTRY_COMPARE(saved(), (QList<Preset>{{"Lower", "au"}}));

    // A string the engine refuses is not saved: a warning, no name asked.
    window->ControlString->setEditText(QStringLiteral("c\"x"));
    QString warning;
    // No name is prepared here, and answer() insists on a message box, so a name dialog coming up
    // first would fail the test.
    answer(QMessageBox::Ok, &warning);
    clickThroughWindow(button);
    QTRY_VERIFY(warning.contains("not correct"));
    QCOMPARE(saved(), (QList<Preset>{{"Lower", "au"}}));
}

void TestPresets::damagedFileIsKeptAside()
{
    // The settings directory may not exist at this point, and opening a file does not create its
    // parent.
    QDir().mkpath(QFileInfo(presetsPath()).absolutePath());
    // The group header lacks its closing bracket, which makes the file unreadable as presets.
    const QByteArray damaged("[presets\n1\\name=old\n");
    {
        // The inner block closes the file, so the bytes are on disk before the menu reads them.
        QFile f(presetsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    QMenu *menu = openMenu();
    QMenu *presets = openSubmenu(menu, "Presets", "PresetsMenu");
    QVERIFY(presets);
    // A damaged file gives a submenu with a single entry that can't be chosen, not an empty one.
    QCOMPARE(presets->actions().size(), 1);
    QVERIFY(!presets->actions().first()->isEnabled());
    presets->close();
    menu->close();

    window->ControlString->setEditText(QStringLiteral("au"));
    menu = openMenu();
    typeName(QStringLiteral("New"));
    clickEntry(menu, "SavePresetAction");
    QTRY_COMPARE(saved(), (QList<Preset>{{"New", "au"}}));
    // Saving over a damaged file first puts the old bytes aside under this name. The comparison is
    // byte for byte, so a repaired or rewritten copy would fail.
    QFile kept(presetsPath() + ".damaged");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
}

QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
