// What a screen reader meets: every control it can reach has a name, labels point at their
// fields, images stay out of the way, and state changes made through it take effect.
#include "builder/stvaldial.h"
#include "builder/wizardform.h"
#include "tests/windowinput.h"
#include "ui/accessibility.h"
#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "ui/quillet_help.h"
#include "workflow/core/preview.h"
#include "workflow/keslave.h"
#include "workflow/question.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <iterator>
#include <memory>

namespace {

// Roles a user acts on, or reads as a control of its own.
bool interactive(const QAccessibleInterface *iface)
{
    // The listed roles count even when the element cannot take focus, as with a progress bar. Any
    // other role counts only if its state is focusable, which passes over plain labels and frames.
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem:
    case QAccessible::Link:
        return true;
    default:
        return iface->state().focusable;
    }
}

// Text for a failure message. An interface need not have a QObject behind it, so the class then
// shows as ? and the object name stays empty; the role number is always there to identify the kind
// of element.
QString describe(const QAccessibleInterface *iface)
{
    const QObject *o = iface->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("?"),
             o ? o->objectName() : QString())
        .arg(int(iface->role()));
}

// Every reachable interactive element without a name, below iface.
void collectUnnamed(QAccessibleInterface *iface, QStringList &unnamed, int &interactiveSeen)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        // An invisible child is skipped together with everything below it, so a hidden tab page
        // adds neither to the findings nor to the count.
        if (!child || child->state().invisible)
            continue;
        if (interactive(child)) {
            ++interactiveSeen;
            if (child->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describe(child);
        }
        // The descent goes on whether or not the child itself counted: a plain group may hold
        // controls, and a control may hold others, such as the field inside an editable combo box.
        collectUnnamed(child, unnamed, interactiveSeen);
    }
}

// Returns every problem as text, a missing interface and too few controls included. Callers join
// the list and compare it with an empty string, so a failure prints the elements at fault.
QStringList unnamedIn(QWidget *window, int minimumControls)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
    if (!iface)
        return {QStringLiteral("no interface for the window")};
    QStringList unnamed;
    int seen = 0;
    collectUnnamed(iface, unnamed, seen);
    // The walk must have reached the controls, or an empty result says nothing.
    if (seen < minimumControls)
        unnamed << QStringLiteral("only %1 controls reached").arg(seen);
    return unnamed;
}

// A widget without an interface yields an empty name, so a comparison with an expected name fails
// instead of dereferencing null.
QString nameOf(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Row texts from top to bottom, so that one comparison covers the number of rows, their texts and
// their order.
QStringList rows(const ListBox *list)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->text(r);
    return out;
}

} // namespace

// Drives the real windows through Qt's accessibility interfaces and checks the effect on the
// widgets behind them, and the other way round. Tests reach the main window through w and start
// the program's actions by calling its slave directly.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyControlHasAName();
    // A slot ending in _data is not a test of its own: QtTest calls it to fill a table, then runs
    // the slot of the same name once for each row.
    void imageButtonsListsAndBarSayWhatTheyAre_data();
    void imageButtonsListsAndBarSayWhatTheyAre();
    void labelsAreBuddiesOfTheirFields();
    void imagesAreLeftOut();
    void keyboardOpensContextMenuAtCurrentRow_data();
    void keyboardOpensContextMenuAtCurrentRow();
    void toggleActionOnShowUnselRefreshesPreview();
    void toggleActionOnCaseOptionRewritesCommand();
    void rowsCarryTheirSelection();
    void marksHaveReasonsAndACount();
    void noElementHasAnInvalidRole();
    void controlStringKeepsItsName();

private:
    void openDirectory();
    WizardForm *openBuilder();

    std::unique_ptr<QTemporaryDir> dir;
    // Owned by the test: init() creates it, cleanup() deletes it and sets it back to null.
    MainWidget *w = nullptr;
};

// QtTest calls this before each test function and again for each data row, so every case starts
// with an empty directory and a new window. The wait for exposure matters to the checks of
// visibility, focus and screen position.
void TestAccessibility::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    w = new MainWidget(nullptr, "mainW");
    w->resize(720, 417);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestAccessibility::cleanup()
{
    // The pointer is read while the window still exists. If deleting the window also deletes the
    // slave, the QPointer turns null and the second delete does nothing; if not, the slave is
    // deleted here. Either way it happens once.
    const QPointer<KeSlave> slave = w->slave;
    delete w;
    delete slave.data();
    w = nullptr;
    // Builder and help windows are opened through the slave and found again by searching the
    // top-level widgets. One left over from an earlier test could be picked up by the next search
    // in place of the new one.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<WizardForm *>(top) || qobject_cast<Quillet_Help *>(top))
            delete top;
    // Destroying the QTemporaryDir removes the directory with its files, so it comes after the
    // windows that worked on it are gone.
    dir.reset();
}

void TestAccessibility::openDirectory()
{
    // Empty files are enough, as only their names matter. The tests count on this order in the
    // source list: row 0 is alpha.txt, row 1 beta.txt and row 2 gamma.txt.
    for (const char *name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
        QFile f(dir->filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The path goes in as encoded file-system bytes, and a result of 0 is what the tests accept as
    // success.
    QCOMPARE(w->slave->opendir(QFile::encodeName(dir->path()), 1), 0);
}

// Finds the builder by its effect: after wizard() has run, the first visible top-level WizardForm
// is taken. Returns null if there is none, so callers verify the result before they use it.
WizardForm *TestAccessibility::openBuilder()
{
    w->slave->wizard();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<WizardForm *>(top); form && form->isVisible())
            return form;
    return nullptr;
}

void TestAccessibility::everyControlHasAName()
{
    openDirectory();
    // With a directory open the source list has rows, so the walk covers these as well as the
    // fixed controls. The number is a lower bound: adding controls does not break the test, losing
    // them does.
    QCOMPARE(unnamedIn(w, 15).join(", "), QString());

    WizardForm *form = openBuilder();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Controls of a page that is not shown are invisible; each page is walked in turn.
    const int minimum[] = {15, 5, 15, 9, 9};
    // One minimum for each tab page, in tab order. A page added or removed fails here, before the
    // loop could read past the array. Each figure covers all that the form shows while that page
    // is current, not the page alone.
    QCOMPARE(form->TabWidget->count(), int(std::size(minimum)));
    for (int page = 0; page < form->TabWidget->count(); ++page) {
        form->TabWidget->setCurrentIndex(page);
        QCOMPARE(unnamedIn(form, minimum[page]).join(", "), QString());
    }

    w->slave->shelp();
    // Stays null if shelp() brought up no visible help window, and the check after the loop then
    // ends the test before the pointer is used.
    Quillet_Help *help = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<Quillet_Help *>(top); h && h->isVisible())
            help = h;
    QVERIFY(help);
    QCOMPARE(unnamedIn(help, 1).join(", "), QString());

    // A local dialog shown with show(), which returns at once, so the test can go on to inspect
    // it. It is destroyed when the function ends and needs no care in cleanup().
    Question question;
    question.setConflict("/tmp/a.txt", "b.txt");
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    QCOMPARE(unnamedIn(&question, 9).join(", "), QString());

    stValDial start;
    start.show();
    QVERIFY(QTest::qWaitForWindowExposed(&start));
    QCOMPARE(unnamedIn(&start, 2).join(", "), QString());
}

void TestAccessibility::imageButtonsListsAndBarSayWhatTheyAre_data()
{
    // The column names must match the variables that QFETCH reads in the test. The first is the
    // object name to search for, the second the accessible name expected of that widget.
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("name");
    QTest::newRow("open button") << "OpenDirButton"
                                 << "Open directory";
    QTest::newRow("wand button") << "Wizard"
                                 << "Control-string builder";
    QTest::newRow("filter field") << "FilterLineEdit"
                                  << "Grep like filter";
    QTest::newRow("control string") << "ControlString"
                                    << "Control string";
    QTest::newRow("source list") << "SourceList"
                                 << "Files to rename";
    QTest::newRow("target list") << "TargetList"
                                 << "New file names";
    QTest::newRow("progress bar") << "ProgressBar"
                                  << "Rename progress";
}

void TestAccessibility::imageButtonsListsAndBarSayWhatTheyAre()
{
    QFETCH(QString, objectName);
    QFETCH(QString, name);
    auto *widget = w->findChild<QWidget *>(objectName);
    QVERIFY(widget);
    QCOMPARE(nameOf(widget), name);
    // From here on the checks do not depend on the data row; they simply run again with each one.
    QCOMPARE(nameOf(w->dirView), QStringLiteral("Folders"));
    // The field inside the combo box is reached on its own, too.
    QCOMPARE(nameOf(w->ControlString->lineEdit()), QStringLiteral("Control string"));
    // No two controls of the window share a name: the group title no longer stands in.
    QVERIFY(nameOf(w->OpenDirButton) != nameOf(w->FilterLineEdit));
}

void TestAccessibility::labelsAreBuddiesOfTheirFields()
{
    // The buddy is what ties a label to its field: Qt moves the focus there for the label's
    // mnemonic and reports the label to assistive tools.
    QCOMPARE(w->TextLabel3->buddy(), w->ControlString);
    QCOMPARE(w->TextLabel1->buddy(), w->FilterLineEdit);
    // A screen reader learns it as a relation of the field.
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(w->FilterLineEdit);
    QVERIFY(field);
    // A field may be related to more than one label, so it is enough that one of them is
    // TextLabel1.
    bool labelled = false;
    for (const auto &[other, relation] : field->relations(QAccessible::Label))
        labelled = labelled || other->object() == w->TextLabel1;
    QVERIFY(labelled);

    WizardForm *form = openBuilder();
    QVERIFY(form);
    QCOMPARE(form->TextLabel2->buddy(), form->LineEditFind);
    QCOMPARE(form->TextLabel1->buddy(), form->LineEditReplace);
    // Never shown: the buddy has to be set by the time the constructor returns.
    stValDial start;
    // The cast gives both sides of QCOMPARE the same type, since buddy() returns a QWidget
    // pointer.
    QCOMPARE(start.textLabel1->buddy(), static_cast<QWidget *>(start.spinBox));
}

void TestAccessibility::imagesAreLeftOut()
{
    for (QLabel *image : {w->PixmapLabel1, w->PixmapLabel2, w->PixmapLabel3}) {
        QVERIFY(isDecorative(image));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(image);
        QVERIFY(iface);
        // This state is what tells a screen reader to pass over the image, and what makes
        // collectUnnamed() skip it, so the empty name checked below is no finding there.
        QVERIFY(iface->state().invisible);
        // A graphic: a role-less element reaches a screen reader as "invalid".
        QCOMPARE(iface->role(), QAccessible::Graphic);
        QVERIFY(iface->text(QAccessible::Name).isEmpty());
    }
    // Only those: a label with text is still read.
    QVERIFY(!QAccessible::queryAccessibleInterface(w->TextLabel3)->state().invisible);
}

void TestAccessibility::keyboardOpensContextMenuAtCurrentRow_data()
{
    // Three ways in that must end alike: a single menu, under the same row, with the same preview.
    QTest::addColumn<QString>("how");
    QTest::newRow("Menu key") << "menu";
    QTest::newRow("Shift+F10") << "shift-f10";
    QTest::newRow("context-menu event from the keyboard") << "event";
}

void TestAccessibility::keyboardOpensContextMenuAtCurrentRow()
{
    QFETCH(QString, how);
    openDirectory();
    ListBox *list = w->SourceList;
    list->setFocus();
    // Makes gamma.txt the current row, so the menu has to open under row 2 and not at the top of
    // the list.
    list->setCurrentIndex(list->model()->index(2, 0));
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
    // Opening a directory selects all its rows, so clearing row 0 leaves beta.txt and gamma.txt.
    // The control string puts new names in upper case, which gives the two names expected in the
    // target list below.
    w->ControlString->setEditText(QStringLiteral("au"));
    list->setSelected(0, false);

    if (how == "menu") {
        QTest::keyClick(list, Qt::Key_Menu);
    } else if (how == "shift-f10") {
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        // A point near the top left corner, well away from the current row. As the event's reason
        // is Keyboard, the menu must open at the row all the same.
        const QPoint at(1, 1);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    }
    QMenu *menu = nullptr;
    // QTRY_VERIFY keeps events running while it waits, so the menu may also open some time after
    // the key press. The pointer is assigned inside the condition and is set once the check
    // passes.
    QTRY_VERIFY((menu = w->findChild<QMenu *>(QStringLiteral("PopupMenu"))));
    QTRY_VERIFY(menu->isVisible());
    // Opened just below the current row, not at the mouse.
    const QRect row = list->visualRect(list->currentIndex());
    // visualRect() answers in viewport coordinates, while the menu is a window placed on the
    // screen, so the row's lower edge is mapped before the two are compared.
    const QPoint rowBottom = list->viewport()->mapToGlobal(row.bottomLeft());
    // Two pixels either way are allowed: for a row that ends at 300, a menu top from 298 to 302
    // passes.
    QVERIFY2(qAbs(menu->geometry().top() - rowBottom.y()) <= 2,
             qPrintable(QStringLiteral("menu at %1, row ends at %2")
                            .arg(menu->geometry().top())
                            .arg(rowBottom.y())));
    // The same menu as a right click: the preview ran as it opened.
    QCOMPARE(rows(w->TargetList), (QStringList{"BETA.TXT", "GAMMA.TXT"}));
    // Exactly one: a key press that opened the menu both as a key and as a context-menu event
    // would leave two.
    QCOMPARE(w->findChildren<QMenu *>(QStringLiteral("PopupMenu")).size(), 1);
    menu->close();
    // Closing must get rid of the menu object, not just hide it, or menus would pile up under the
    // window. The deletion may come later from the event loop, hence the wait.
    QTRY_VERIFY(!w->findChild<QMenu *>(QStringLiteral("PopupMenu")));

    // Other keys still move through the list.
    QTest::keyClick(list, Qt::Key_Up);
    // The current row was 2, so one step up gives 1.
    QCOMPARE(list->currentIndex().row(), 1);
    QVERIFY(!w->findChild<QMenu *>(QStringLiteral("PopupMenu")));
}

void TestAccessibility::toggleActionOnShowUnselRefreshesPreview()
{
    openDirectory();
    w->ControlString->setEditText(QStringLiteral("au"));
    // Only beta.txt is left out. With the box clear the preview holds the two selected names; with
    // it checked, beta.txt appears between them under its old name, in the order of the source
    // list.
    w->SourceList->setSelected(1, false);
    w->slave->smodify();
    QCOMPARE(rows(w->TargetList), (QStringList{"ALPHA.TXT", "GAMMA.TXT"}));

    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(w->ShowUnsel);
    QVERIFY(box && box->actionInterface());
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // Checked first, so that a missing toggle action fails here and not as a puzzling preview
    // further down.
    QVERIFY(box->actionInterface()->actionNames().contains(toggle));
    box->actionInterface()->doAction(toggle);
    QVERIFY(w->ShowUnsel->isChecked());
    QCOMPARE(rows(w->TargetList), (QStringList{"ALPHA.TXT", "beta.txt", "GAMMA.TXT"}));

    // The space bar, and a change made by code, count as well.
    w->ShowUnsel->setFocus();
    QTest::keyClick(w->ShowUnsel, Qt::Key_Space);
    QVERIFY(!w->ShowUnsel->isChecked());
    QCOMPARE(rows(w->TargetList), (QStringList{"ALPHA.TXT", "GAMMA.TXT"}));
    // The space bar has just cleared the box, so this is a real change. Setting the state it
    // already has would emit no signal and prove nothing.
    w->ShowUnsel->setChecked(true);
    QCOMPARE(rows(w->TargetList).size(), 3);
}

void TestAccessibility::toggleActionOnCaseOptionRewritesCommand()
{
    WizardForm *form = openBuilder();
    QVERIFY(form);
    // The page with the case options has to be the current one, since the focus and arrow key
    // steps at the end need its buttons visible.
    form->TabWidget->setCurrentIndex(2);
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // Each button is paired with the code its choice must write, both into the case preview and at
    // the end of the main window's control string.
    const struct {
        QRadioButton *button;
        const char *code;
    } options[] = {{form->RadioButton3_w3, "au"},
                   {form->RadioButton7_w3, "awl"},
                   {form->RadioButton1_w3, "ai"}};
    for (const auto &option : options) {
        QAccessibleInterface *radio = QAccessible::queryAccessibleInterface(option.button);
        QVERIFY(radio && radio->actionInterface());
        radio->actionInterface()->doAction(toggle);
        QVERIFY(option.button->isChecked());
        QCOMPARE(form->CasePreview->text(), QLatin1String(option.code));
        // Only the end is compared, so it does not matter what stands in the control string ahead
        // of the code. On failure the whole text is printed.
        QVERIFY2(w->ControlString->currentText().endsWith(QLatin1String(option.code)),
                 qPrintable(w->ControlString->currentText()));
    }
    // Arrow keys move the choice within the group, and the command follows.
    form->activateWindow();
    // A widget has the keyboard focus only while its window is active, so the test waits for that
    // before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->RadioButton1_w3->setFocus();
    // RadioButton1_w3 was the last choice made in the loop, so Down moves on from it to
    // RadioButton2_w3, whose code is "al".
    QTest::keyClick(form->RadioButton1_w3, Qt::Key_Down);
    QVERIFY(form->RadioButton2_w3->isChecked());
    QCOMPARE(form->CasePreview->text(), QStringLiteral("al"));
}

// The source list's selection lives in its own flags: a screen reader reads it from the rows'
// selected state and the list's table interface, and changes it there, with the preview following.
void TestAccessibility::rowsCarryTheirSelection()
{
    openDirectory();
    w->ControlString->setEditText(QStringLiteral("au"));
    // The same interface serves the whole test, so every later state must be read live from the
    // list, not from a copy taken when it was first asked for.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w->SourceList);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QVERIFY(list->state().multiSelectable);
    QAccessibleTableInterface *table = list->tableInterface();
    QVERIFY(table);
    QCOMPARE(list->childCount(), 3);
    // All rows start out selected; the steps below clear them one at a time.
    QCOMPARE(table->selectedRowCount(), 3);
    QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("beta.txt"));
    QCOMPARE(list->child(1)->role(), QAccessible::ListItem);
    QVERIFY(list->child(1)->state().selected);

    // A change by the keyboard shows in the rows' state.
    w->SourceList->setFocus();
    // The space bar acts on the current row, so beta.txt is made current first.
    w->SourceList->setCurrentIndex(w->SourceList->model()->index(1, 0));
    QTest::keyClick(w->SourceList, Qt::Key_Space);
    QVERIFY(!list->child(1)->state().selected);
    QVERIFY(list->child(0)->state().selected);
    // The same change seen from each side: the rows' own state above, then the table's list of
    // selected rows, its answer for one row, and the row's cell interface. They must agree.
    QCOMPARE(table->selectedRows(), (QList<int>{0, 2}));
    QVERIFY(!table->isRowSelected(1));
    QCOMPARE(list->child(1)->tableCellInterface()->isSelected(), false);

    // And one made through the interface reaches the list and the preview.
    QVERIFY(table->selectRow(1));
    QVERIFY(w->SourceList->isSelected(1));
    // There is no call to smodify() in this test: the change of selection must refresh the preview
    // by itself. Row 1 is back, so all three names are there.
    QCOMPARE(rows(w->TargetList), (QStringList{"ALPHA.TXT", "BETA.TXT", "GAMMA.TXT"}));
    QVERIFY(table->unselectRow(0));
    QVERIFY(!w->SourceList->isSelected(0));
    QCOMPARE(rows(w->TargetList), (QStringList{"BETA.TXT", "GAMMA.TXT"}));
    // A row offers the toggle action itself, next to the table's calls. Row 2 is still selected at
    // this point, so toggling clears it and only BETA.TXT remains.
    QAccessibleActionInterface *action = list->child(2)->actionInterface();
    QVERIFY(action);
    action->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!w->SourceList->isSelected(2));
    QCOMPARE(rows(w->TargetList), QStringList{"BETA.TXT"});
}

// A marked new name says why in its description; the list says how many are marked, and the
// keyboard reaches each reason. No mark outlives the run.
void TestAccessibility::marksHaveReasonsAndACount()
{
    openDirectory();
    // A leading "." hides every new name from the next read: each row is marked.
    w->ControlString->setEditText(QStringLiteral("<.>*"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w->TargetList);
    QVERIFY(list);
    // The control string turns alpha.txt into .alpha.txt. Taking the expected reason from
    // markText() leaves its wording free to change without breaking the test.
    const QString reason = ListBox::markText(MarkHidden, ".alpha.txt");
    // An empty reason would let the next comparison pass with no description at all.
    QVERIFY(!reason.isEmpty());
    QCOMPARE(list->child(0)->text(QAccessible::Description), reason);
    QCOMPARE(w->MarkSummary->text(), QStringLiteral("3 new names marked"));
    QCOMPARE(list->text(QAccessible::Description), QStringLiteral("3 new names marked"));

    // Moving onto a marked row by keyboard shows its reason.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->TargetList->setFocus();
    keyThroughWindow(w, Qt::Key_Down);
    QVERIFY(w->TargetList->currentIndex().isValid());
    // The summary is expected to show the same reason on a single line, with a space for each line
    // break.
    QCOMPARE(w->MarkSummary->text(), QString(reason).replace('\n', ' '));

    // Marks of one name only, and after the run none at all.
    w->ControlString->setEditText(QStringLiteral("*"));
    // A lone * keeps every name as it is, so nothing is marked and the summary must clear.
    QCOMPARE(w->MarkSummary->text(), QString());
    w->ControlString->setEditText(QStringLiteral("<x>*"));
    QCOMPARE(list->child(0)->text(QAccessible::Description), QString());
    w->slave->journalRuns = false;
    w->slave->srename();
    // The run adds an x in front, so alpha.txt becomes xalpha.txt. Still counting three files
    // shows that none was lost or overwritten.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 3);
    // The flags are read from the model, too, since an empty summary alone would not show a mark
    // left on a row. The cast matches the type of marks(), as QCOMPARE wants both sides alike.
    for (int r = 0; r < w->TargetList->count(); ++r)
        QCOMPARE(w->TargetList->names()->marks(r), std::uint8_t(0));
    QCOMPARE(w->MarkSummary->text(), QString());
    QCOMPARE(w->ProgressBar->text(), QStringLiteral("3 files renamed"));
}

namespace {

// Unlike collectUnnamed(), this walk does not skip invisible children, so hidden pages and images
// left out for screen readers are checked as well. The window's object name is handed down
// unchanged to tell the findings of several windows apart.
void collectRoleless(QAccessibleInterface *iface, const QString &where, QStringList &found,
                     int &seen)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        ++seen;
        if (child->role() == QAccessible::NoRole)
            found << where + ": " + describe(child);
        collectRoleless(child, where, found, seen);
    }
}

} // namespace

// A role-less element reaches a screen reader as "invalid": none anywhere.
void TestAccessibility::noElementHasAnInvalidRole()
{
    openDirectory();
    w->ControlString->setEditText(QStringLiteral("au"));
    // The windows stay open together and share one list of findings, so a single failure names the
    // elements of all of them.
    QList<QWidget *> windows{w};
    WizardForm *form = openBuilder();
    QVERIFY(form);
    windows << form;
    w->slave->shelp();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<Quillet_Help *>(top); h && h->isVisible())
            windows << h;
    Question question;
    question.setConflict("/tmp/a.txt", "b.txt");
    question.show();
    stValDial start;
    start.show();
    windows << &question << &start;
    QStringList found;
    int seen = 0;
    for (QWidget *window : windows)
        collectRoleless(QAccessible::queryAccessibleInterface(window), window->objectName(), found,
                        seen);
    // The count runs on across the windows, so the limit is for their total: 61 elements pass, 60
    // mean that some window was hardly walked.
    QVERIFY2(seen > 60, qPrintable(QString::number(seen)));
    QCOMPARE(found.join(QLatin1Char('\n')), QString());
}

// Typing a control string changes the field's value, not its name.
void TestAccessibility::controlStringKeepsItsName()
{
    // The keys go to the line edit inside the combo box, which is where the text of an editable
    // combo box is typed.
    QTest::keyClicks(w->ControlString->lineEdit(), QStringLiteral("au|n"));
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(w->ControlString);
    QVERIFY(combo);
    QCOMPARE(combo->role(), QAccessible::ComboBox);
    QCOMPARE(combo->text(QAccessible::Name), QStringLiteral("Control string"));
    // The typed text must turn up here and only here: the name compared above stays what it was
    // before typing.
    QCOMPARE(combo->text(QAccessible::Value), QStringLiteral("au|n"));
}

// Expands to a main() that creates the QApplication and runs the test slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
