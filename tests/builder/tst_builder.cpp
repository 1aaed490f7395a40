/*
 * Checks the control strings that a builder window composes, by pressing its buttons and keys and
 * comparing the outcome in two places: the builder's own preview labels and the text published to
 * the main window's ControlString field. init() gives a test a new main window, openBuilder()
 * presses its Wizard button and finds the form that appeared, and helpers such as walk(),
 * showPage() and insertText() turn table entries into input. The test body and the timer slot
 * share two members, warnings and startAnswers. An answer has to be queued before the click that
 * opens the dialog, because that click returns only after the dialog has closed. Expected warnings
 * have to be fetched with takeWarnings() before a test ends, or cleanup() fails it.
 */
#include "builder/stvaldial.h"
#include "builder/wizardform.h"
#include "builder/wwslave.h"
#include "tests/windowinput.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace {

// Both texts begin with "Error: " because answerModal() records a box as its window title, a colon
// and its text. The comparison is exact, so the trailing space of the second one counts.
const QString angleWarning = QStringLiteral("Error: You musn't use the < and > characters!");
const QString quoteWarning = QStringLiteral("Error: The strings contain illegal characters! '/\" ");

// One user action for walk(), kept as plain character pointers so that whole tables can be static
// constant arrays.
struct Step {
    // walk() looks for the five fixed words first; a button whose object name equals one of them
    // could not be reached from a table.
    const char *action; // insert, end, direction, number, tag, or a button's object name
    // Read as UTF-8. For end, direction and tag it is the decimal index of a combo box item, for
    // insert and number the text to type; buttons ignore it.
    const char *argument;
    // walk() does not read this. It is nullptr in a table where just the final result is compared.
    const char *shown; // what "ExampleLabel" shows afterwards
};

} // namespace

// The builder driven through its real window and a main window, offscreen. Every modal window
// that opens is answered from a timer: message boxes are recorded and confirmed, start-value
// dialogs get the queued answers.
class BuilderTest : public QObject {
    Q_OBJECT

    MainWidget *main = nullptr;
    // A modal window blocks the click that opened it but runs an event loop of its own, in which
    // timers still fire. That is why the answers come from here and not from code after the click.
    QTimer answerer;
    // One "title: text" entry for each message box, in the order they appeared.
    QStringList warnings;
    // First in, first out: a start-value dialog uses up one entry.
    QList<std::function<void(stValDial *)>> startAnswers;

    // The caller does not own the form: it goes away after being closed, or together with the main
    // window. Tests that outlive it hold a QPointer.
    WizardForm *openBuilder();
    // Reads the editable field itself, so text typed by hand in the main window shows up here just
    // like text written by a builder.
    QString published() const { return main->ControlString->currentText(); }
    // Returns the list and empties it in one step, so cleanup() then finds nothing left to
    // complain about.
    QStringList takeWarnings() { return std::exchange(warnings, {}); }
    void answerModal();
    void answerStartValue(const QString &typed);
    static void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void choose(QComboBox *combo, int index);
    static void showPage(WizardForm *form, int index);
    void insertText(WizardForm *form, const QString &text);
    void walk(WizardForm *form, const Step &step);

private slots:
    // QtTest calls this once before the first test, and calls init() and cleanup() around each
    // test function, or around each row where there is a data table.
    void initTestCase();
    void init();
    void cleanup();

    // QtTest runs these in the order of declaration. A slot ending in _data is not a test: it
    // fills the table for the slot of the same name without the ending, which then runs once per
    // row.
    void opensFreshAndFixed();
    void buildersAreIndependent();
    void workedExample_data();
    void workedExample();
    void elementButtons_data();
    void elementButtons();
    void directionThereAndBack();
    void insertion_data();
    void insertion();
    void startValue_data();
    void startValue();
    void paddedNumbering_data();
    void paddedNumbering();
    void findReplace_data();
    void findReplace();
    void regexPage_data();
    void regexPage();
    void caseCodes_data();
    void caseCodes();
    void pageSwitchesPublishTheShownPage();
    void concatenateTakesEffectAtNextPublish();
    void undoThis_data();
    void undoThis();
    void undoAllDropsEarlierCommands();
    void closeButtons_data();
    void closeButtons();
    void ownCloseControlPublishesNothing();
    void buildersGoWithTheMainWindow();
    void targetListFollowsEveryPublish();
    void datePage_data();
    void datePage();
    void datePageRefuses_data();
    void datePageRefuses();
    void datePageNamesFilesByTheirDates();
};

void BuilderTest::initTestCase()
{
    // Short enough that a modal window hardly delays a test. A tick that finds no modal window
    // does nothing.
    answerer.setInterval(5);
    connect(&answerer, &QTimer::timeout, this, &BuilderTest::answerModal);
    answerer.start();
}

// A new window for each row keeps the control field, the progress bar and the file lists of one
// row from influencing the next.
void BuilderTest::init()
{
    // Created without a parent, so nothing but cleanup() deletes it.
    main = new MainWidget(nullptr, "mainW");
    main->show();
    // Input sent before the window is on screen could be lost, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void BuilderTest::cleanup()
{
    // The window takes its logic object along; builders still open go with the window.
    delete main;
    main = nullptr;
    // A message box that the test did not expect fails it here, and the failure message lists the
    // text of the boxes.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    warnings.clear();
    // An answer still in the queue means that a start-value dialog the test counted on did not
    // open.
    QVERIFY(startAnswers.isEmpty());
}

// Runs inside the event loop of the modal window it answers. Without a modal window both casts
// give null and nothing happens; a modal window of another type is left alone.
void BuilderTest::answerModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        // Title and text become one string, so a test can compare both at once with constants such
        // as angleWarning.
        warnings << box->windowTitle() + QStringLiteral(": ") + box->text();
        box->button(QMessageBox::Ok)->click();
    } else if (auto *dialog = qobject_cast<stValDial *>(modal)) {
        // A dialog nobody queued an answer for is rejected, since leaving it open would keep the
        // click that opened it from ever returning. Otherwise the oldest answer is taken off the
        // queue and run on the dialog.
        if (startAnswers.isEmpty())
            dialog->reject();
        else
            startAnswers.takeFirst()(dialog);
    }
}

// Types into the spin box (empty: leaves it as it is) and presses OK.
void BuilderTest::answerStartValue(const QString &typed)
{
    // The text is captured by value because the lambda runs later, from the timer, when this
    // method has long returned.
    startAnswers << [typed](stValDial *dialog) {
        if (!typed.isEmpty()) {
            // With the present value selected, the first key replaces it instead of adding a digit
            // to it.
            dialog->spinBox->selectAll();
            QTest::keyClicks(dialog->spinBox, typed);
        }
        QTest::mouseClick(dialog->pushButton, Qt::LeftButton);
    };
}

// Compares the top-level windows from before and after the click. The type alone would not do,
// since builders opened earlier are WizardForm windows too. Returns nullptr when no new one
// appeared, which callers check.
WizardForm *BuilderTest::openBuilder()
{
    const QList<QWidget *> before = QApplication::topLevelWidgets();
    QTest::mouseClick(main->Wizard, Qt::LeftButton);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<WizardForm *>(w);
        if (form && !before.contains(w))
            return form;
    }
    return nullptr;
}

// Moves one item per key, so going from 0 to 4 also activates 1, 2 and 3 on the way. The index
// must be that of an existing item: at either end of the list the keys no longer move the
// selection, and the loop would not finish. If the item is already current, no key is sent and
// nothing is activated.
void BuilderTest::choose(QComboBox *combo, int index)
{
    // Keys, as a user picks an item: only that emits activated().
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Clicks the tab itself, so the builder sees the same page change as from a user. A failed
// comparison returns from this helper alone; the test is marked as failed but its body carries on.
void BuilderTest::showPage(WizardForm *form, int index)
{
    QTabBar *bar = form->TabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(form->TabWidget->currentIndex(), index);
}

// Replaces what is in the field and presses the insert button. The loop goes by UTF-16 units,
// which suits characters such as U+00E9 that fit in one unit.
void BuilderTest::insertText(WizardForm *form, const QString &text)
{
    form->ITextLineEdit->clear();
    // keyClicks takes ASCII only; other characters arrive as keys carrying their text.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(form->ITextLineEdit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, form->ITextLineEdit, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    click(form->InsertTextButton);
}

// Turns a table entry into input. It only acts; comparing the result with Step::shown is up to the
// caller.
void BuilderTest::walk(WizardForm *form, const Step &step)
{
    const QString action = QLatin1String(step.action);
    const QString argument = QString::fromUtf8(step.argument);
    if (action == QLatin1String("insert")) {
        insertText(form, argument);
    } else if (action == QLatin1String("end")) {
        choose(form->EndAction, argument.toInt());
    } else if (action == QLatin1String("direction")) {
        choose(form->InterpretDir, argument.toInt());
    } else if (action == QLatin1String("number")) {
        // Queued before the click, because the click returns only when the dialog has been
        // answered.
        answerStartValue(argument);
        click(form->Numbering);
    } else if (action == QLatin1String("tag")) {
        choose(form->Mp3TagList, argument.toInt());
        click(form->InsertTagButton);
    } else {
        // Whatever is none of the words above is looked up as the object name of a button, and the
        // failure message gives the name that was not found.
        auto *button = form->findChild<QPushButton *>(action);
        QVERIFY2(button, step.action);
        click(button);
    }
}

void BuilderTest::opensFreshAndFixed()
{
    // A value other than zero, so that the reset to 0 when a builder opens can be seen.
    main->ProgressBar->setValue(40);
    QTest::keyClicks(main->ControlString->lineEdit(), QStringLiteral("B*"));
    WizardForm *form = openBuilder();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    // Being non-modal, the builder leaves the main window usable, and answerModal() does not take
    // it for a window to answer.
    QVERIFY(!form->isModal());
    QCOMPARE(main->ProgressBar->value(), 0);
    // Opening a builder reads the control field but writes nothing to it; the first publish comes
    // with the first change.
    QCOMPARE(published(), QStringLiteral("B*"));
    QCOMPARE(form->objectName(), QStringLiteral("WizardWidget"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Control String Builder"));
    // A row taller than drawn, for the normal forms on the case page.
    QCOMPARE(form->size(), QSize(500, 344));
    QCOMPARE(form->minimumSize(), QSize(500, 344));
    QCOMPARE(form->maximumSize(), QSize(500, 344));

    QCOMPARE(form->TabWidget->currentIndex(), 0);
    QCOMPARE(form->TabWidget->tabText(0), QStringLiteral("Position depend"));
    QCOMPARE(form->TabWidget->tabText(1), QStringLiteral("Find - Replace style"));
    QCOMPARE(form->TabWidget->tabText(2), QStringLiteral("Case conversion"));
    QCOMPARE(form->TabWidget->tabText(3), QStringLiteral("Regex"));
    QCOMPARE(form->InterpretDir->currentText(), QStringLiteral("For -> Back"));
    QCOMPARE(form->EndAction->currentText(), QStringLiteral("Concatenate leaved chars"));
    QCOMPARE(form->Mp3TagList->currentText(), QStringLiteral("Artist"));
    QCOMPARE(form->Mp3TagList->count(), 6);
    QVERIFY(form->ITextLineEdit->text().isEmpty());
    QVERIFY(form->LineEditFind->text().isEmpty());
    QVERIFY(form->LineEditReplace->text().isEmpty());
    QVERIFY(form->ConcatenateCommands->isChecked());
    // Exactly one of the ten is chosen at the start, the one whose code "al" the case preview
    // shows below.
    const QList<QRadioButton *> radios = form->ButtonGroup_w3->findChildren<QRadioButton *>();
    QCOMPARE(radios.size(), 10);
    for (QRadioButton *r : radios)
        QCOMPARE(r->isChecked(), r == form->RadioButton2_w3);

    // A command without elements is the mark "<>" followed by the end action, here "*" for the
    // first item of EndAction.
    QCOMPARE(form->ExampleLabel->text(), QStringLiteral("<>*"));
    // This starting text has empty single quotes and a space at its end. Once a field has been
    // edited, the command is rebuilt without that last space and with blank fields written as a
    // space.
    QCOMPARE(form->FindReplacePreview->text(), QStringLiteral("c - '' - '' "));
    QCOMPARE(form->CasePreview->text(), QStringLiteral("al"));
    // Both preview labels carry one name, so the logic must hold them by pointer.
    const QList<QLabel *> previews = form->findChildren<QLabel *>(QStringLiteral("TextLabel4_2"));
    QCOMPARE(previews.size(), 2);
    QVERIFY(previews.contains(form->FindReplacePreview));
    QVERIFY(previews.contains(form->CasePreview));
    // A back-to-front command with an insertion "b" would read as markup.
    for (QLabel *preview : {form->ExampleLabel, form->FindReplacePreview, form->CasePreview})
        QCOMPARE(preview->textFormat(), Qt::PlainText);
    // The field's content at opening time is kept, and later publishes are put after it, separated
    // by "|".
    QCOMPARE(form->logic->earlierCommands, QStringLiteral("B*"));
}

void BuilderTest::buildersAreIndependent()
{
    WizardForm *first = openBuilder();
    WizardForm *second = openBuilder();
    QVERIFY(first && second && first != second);
    QVERIFY(first->logic != second->logic);
    click(first->HoldCharButton);
    QCOMPARE(published(), QStringLiteral("<>+*"));
    // The second took its copy of the field when it opened, before the first wrote.
    QCOMPARE(second->ExampleLabel->text(), QStringLiteral("<>*"));
    // The second builder replaces what the first one published. It does not append "|<>-*",
    // because the field was still blank when it took its copy.
    click(second->SkipCharButton);
    QCOMPARE(published(), QStringLiteral("<>-*"));
    QCOMPARE(first->ExampleLabel->text(), QStringLiteral("<>+*"));
    QVERIFY(first->isVisible());
}

void BuilderTest::workedExample_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::newRow("alone") << QString();
    QTest::newRow("after earlier commands") << QStringLiteral("B*");
}

void BuilderTest::workedExample()
{
    QFETCH(QString, earlier);
    // Shows how the two directions relate. Turning "<>+<ab>n(5)!" around reverses it character by
    // character, except that a part in angle brackets stays whole: "!)5(n<ab>+<>". The text "xy"
    // is then added right after the leading end action, and after turning back it stands last,
    // before the "!".
    static const Step steps[] = {
        {"HoldCharButton", "", "<>+*"},
        {"insert", "ab", "<>+<ab>*"},
        {"end", "1", "<>+<ab>!"},
        {"number", "5", "<>+<ab>n(5)!"},
        {"direction", "1", "!)5(n<ab>+<>"},
        {"insert", "xy", "!<xy>)5(n<ab>+<>"},
        {"direction", "0", "<>+<ab>n(5)<xy>!"},
    };
    // Typed before the builder opens, since the builder copies the field at that moment.
    QTest::keyClicks(main->ControlString->lineEdit(), earlier);
    WizardForm *form = openBuilder();
    QVERIFY(form);
    QCOMPARE(published(), earlier);
    for (const Step &step : steps) {
        walk(form, step);
        const QString shown = QString::fromUtf8(step.shown);
        QCOMPARE(form->ExampleLabel->text(), shown);
        // The separator "|" appears only when there are earlier commands; a command on its own is
        // published exactly as the preview shows it.
        QCOMPARE(published(), earlier.isEmpty() ? shown : earlier + QLatin1Char('|') + shown);
    }
}

void BuilderTest::elementButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("forward");
    QTest::addColumn<QString>("backward");
    QTest::newRow("upper case") << "BigCharButton"
                                << "<>B*"
                                << "*B<>";
    QTest::newRow("lower case") << "LittleCharButton"
                                << "<>L*"
                                << "*L<>";
    QTest::newRow("skip") << "SkipCharButton"
                          << "<>-*"
                          << "*-<>";
    QTest::newRow("hold") << "HoldCharButton"
                          << "<>+*"
                          << "*+<>";
    QTest::newRow("drop until dot") << "DropCharsUntilButton"
                                    << "<>.!*"
                                    << "*!.<>";
    // The element ".*" and the end action "*" meet here, which makes "<>.**" forward and,
    // reversed, "**.<>".
    QTest::newRow("hold until dot") << "HoldCharsUntilButton"
                                    << "<>.**"
                                    << "**.<>";
}

void BuilderTest::elementButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, forward);
    QFETCH(QString, backward);
    WizardForm *form = openBuilder();
    auto *b = form->findChild<QPushButton *>(button);
    QVERIFY(b);
    click(b);
    QCOMPARE(published(), forward);
    choose(form->InterpretDir, 1);
    QCOMPARE(published(), backward);
    // Back to front, the newest element stands right after the leading end action.
    click(form->HoldCharButton);
    // mid(1) drops the leading end action. For upper case, "*B<>" becomes "*+" and "B<>", that is
    // "*+B<>".
    QCOMPARE(published(), QStringLiteral("*+") + backward.mid(1));
    click(b);
    // The element's reversed text is cut out of the backward form by leaving off three characters:
    // the end action in front and "<>" at the back. For "*!.<>" that gives "!.", so the whole is
    // "*!.+!.<>".
    QCOMPARE(published(), QLatin1Char('*') + backward.mid(1, backward.size() - 3) +
                              QStringLiteral("+") + backward.mid(1));
}

void BuilderTest::directionThereAndBack()
{
    WizardForm *form = openBuilder();
    // Nothing is compared between these steps, hence nullptr; the test is about turning a command
    // with many kinds of elements around twice. The accented letter is given as its two UTF-8
    // bytes.
    static const Step steps[] = {
        {"BigCharButton", "", nullptr}, {"insert", "a b\xc3\xa9", nullptr},
        {"tag", "1", nullptr},          {"DropCharsUntilButton", "", nullptr},
        {"number", "17", nullptr},      {"HoldCharsUntilButton", "", nullptr},
        {"end", "1", nullptr},
    };
    for (const Step &step : steps)
        walk(form, step);
    // Item 1 of the tag list contributes "Tt" and the start value 17 "n(17)". Reversed, these have
    // to read "tT" and ")71(n", while the inserted text keeps its order.
    const QString forward = QString::fromUtf8("<>B<a b\xc3\xa9>Tt.!n(17).*!");
    QCOMPARE(published(), forward);
    choose(form->InterpretDir, 1);
    QCOMPARE(published(), QString::fromUtf8("!*.)71(n!.tT<a b\xc3\xa9>B<>"));
    choose(form->InterpretDir, 0);
    QCOMPARE(published(), forward);
    QCOMPARE(form->ExampleLabel->text(), forward);
    // End action alone changes only its character.
    choose(form->EndAction, 0);
    // chopped(1) removes the "!" at the end, and the rest must be the same as before.
    QCOMPARE(published(), forward.chopped(1) + QLatin1Char('*'));
}

void BuilderTest::insertion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("expectedWarnings");
    QTest::newRow("empty inserts a space") << QString() << "<>< >*" << QStringList();
    QTest::newRow("spaces kept") << " a  b "
                                 << "<>< a  b >*" << QStringList();
    // Between angle brackets "|" is plain text and does not separate commands, and quotes are
    // allowed as well.
    QTest::newRow("bar and quotes are text") << "a|'\""
                                             << "<><a|'\">*" << QStringList();
    // An angle bracket inside the text would be confused with the ones that enclose it. The
    // command stays "<>*" and the user gets a warning.
    QTest::newRow("less-than refused") << "a<b"
                                       << "<>*" << QStringList{angleWarning};
    QTest::newRow("greater-than refused") << ">"
                                          << "<>*" << QStringList{angleWarning};
    // Makes sure that neither the field nor the command cuts long text short.
    QTest::newRow("long text whole")
        << QString(600, QLatin1Char('w')) << "<><" + QString(600, QLatin1Char('w')) + ">*"
        << QStringList();
}

void BuilderTest::insertion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QStringList, expectedWarnings);
    // A marker that shows whether anything was published: a refused insertion has to leave it in
    // place.
    main->ControlString->lineEdit()->setText(QStringLiteral("untouched"));
    WizardForm *form = openBuilder();
    // Without this, an accepted insertion would be published after the marker as
    // "untouched|<>...", instead of replacing it.
    form->ConcatenateCommands->setChecked(false);
    insertText(form, text);
    // Compared in number and order, and at the same time removed for cleanup().
    QCOMPARE(takeWarnings(), expectedWarnings);
    QCOMPARE(form->ExampleLabel->text(), expected);
    QCOMPARE(published(), expectedWarnings.isEmpty() ? expected : QStringLiteral("untouched"));
}

void BuilderTest::startValue_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // empty: the control string stays as it was
    // A start value of 0 is the default and is not written out, so "n" stands without parentheses.
    // The next row gets the same result by typing the zero.
    QTest::newRow("OK untouched") << "ok" << QString() << "<>n*";
    QTest::newRow("typed zero") << "ok"
                                << "0"
                                << "<>n*";
    QTest::newRow("largest") << "ok"
                             << "100000"
                             << "<>n(100000)*";
    // The spin box accepts "10000" but not the sixth digit, which would make 100001 and exceed the
    // limit of 100000. So 10000 is what remains when OK is pressed.
    QTest::newRow("above largest not taken") << "ok"
                                             << "100001"
                                             << "<>n(10000)*";
    // The minus key is not accepted, and the 3 after it is typed as usual.
    QTest::newRow("no minus sign") << "ok"
                                   << "-3"
                                   << "<>n(3)*";
    // A number is typed first, to show that leaving the dialog this way discards it.
    QTest::newRow("Escape inserts nothing") << "escape"
                                            << "42" << QString();
    QTest::newRow("Cancel inserts nothing") << "cancel"
                                            << "42" << QString();
}

void BuilderTest::startValue()
{
    QFETCH(QString, answer);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    WizardForm *form = openBuilder();
    const QString before = published();
    // Turns null by itself when the dialog is destroyed, which the check after the click relies
    // on.
    QPointer<stValDial> seen;
    // Capturing by reference works because the answer runs during the click below, while these
    // locals still exist. A failed check returns from the lambda only; the next timer tick then
    // finds the queue empty and rejects the dialog, so the test cannot hang.
    startAnswers << [&](stValDial *dialog) {
        seen = dialog;
        QCOMPARE(dialog->objectName(), QStringLiteral("stvaldial"));
        QCOMPARE(dialog->parentWidget(), form);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral(" "));
        QCOMPARE(dialog->size(), QSize(170, 192));
        // Equal limits mean that the user cannot resize the dialog.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->cancelButton->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->spinBox->value(), 0);
        dialog->spinBox->selectAll();
        QTest::keyClicks(dialog->spinBox, typed);
        if (answer == "ok")
            QTest::mouseClick(dialog->pushButton, Qt::LeftButton);
        else if (answer == "cancel")
            QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    };
    click(form->Numbering);
    // An empty queue proves that the dialog did open and was answered.
    QVERIFY(startAnswers.isEmpty());
    QVERIFY(!seen); // a new dialog per press, released after use
    QCOMPARE(published(), expected.isEmpty() ? before : expected);
}

void BuilderTest::paddedNumbering_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("expected");
    // With one digit and a step of 1 the plain "n" form is used, with or without a start value.
    // Any other width or step changes to the form with one "#" per digit, as the rows below show.
    QTest::newRow("defaults are today's n") << false << ""
                                            << ""
                                            << ""
                                            << "<>n*";
    QTest::newRow("start alone is n") << false << "5"
                                      << "1"
                                      << "1"
                                      << "<>n(5)*";
    QTest::newRow("three digits") << false << ""
                                  << "3"
                                  << ""
                                  << "<>###*";
    // Two digits and a start of 7 give "##(7)"; a step of 1 is left out.
    QTest::newRow("digits and start") << false << "7"
                                      << "2"
                                      << ""
                                      << "<>##(7)*";
    QTest::newRow("step") << false << "10"
                          << "1"
                          << "10"
                          << "<>#(10,10)*";
    // A start of 0 is normally left out, but with a step it has to be written, because the step is
    // the second number in the parentheses: "(0,5)".
    QTest::newRow("step from zero") << false << "0"
                                    << "3"
                                    << "5"
                                    << "<>###(0,5)*";
    // Forward this would be "<>##(10,10)*". Turned around character by character, each 10 reads
    // "01".
    QTest::newRow("back to front") << true << "10"
                                   << "2"
                                   << "10"
                                   << "*)01,01(##<>";
}

void BuilderTest::paddedNumbering()
{
    QFETCH(bool, reversed);
    QFETCH(QString, start);
    QFETCH(QString, digits);
    QFETCH(QString, step);
    QFETCH(QString, expected);
    WizardForm *form = openBuilder();
    if (reversed)
        choose(form->InterpretDir, 1);
    startAnswers << [&](stValDial *dialog) {
        // Both boxes start at 1, so leaving them alone gives the plain numbering.
        QCOMPARE(dialog->widthBox->value(), 1);
        QCOMPARE(dialog->stepBox->value(), 1);
        // The three pairs must have the same type for the braced list to compile, so the boxes
        // need a common pointer type.
        for (const auto &[box, typed] :
             {std::pair{dialog->spinBox, start}, std::pair{dialog->widthBox, digits},
              std::pair{dialog->stepBox, step}}) {
            // A blank column leaves the box at its default instead of clearing it.
            if (typed.isEmpty())
                continue;
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, typed);
        }
        QTest::mouseClick(dialog->pushButton, Qt::LeftButton);
    };
    click(form->Numbering);
    QVERIFY(startAnswers.isEmpty());
    QCOMPARE(published(), expected);
    QCOMPARE(form->ExampleLabel->text(), expected);
}

void BuilderTest::findReplace_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("expectedWarnings");
    // Double quotes are the normal choice. If one of the two texts contains a double quote, both
    // are put in single quotes; if both kinds occur, no quotes are left to use and the change is
    // refused.
    QTest::newRow("double quotes") << "_"
                                   << "-"
                                   << "c - \"_\" - \"-\"" << QStringList();
    // A blank replacement is written as one space on this page, unlike on the regex page, where it
    // stays blank.
    QTest::newRow("empty replace is a space") << "ab"
                                              << ""
                                              << "c - \"ab\" - \" \"" << QStringList();
    QTest::newRow("single quote in double quotes") << "it's"
                                                   << "x"
                                                   << "c - \"it's\" - \"x\"" << QStringList();
    QTest::newRow("double quote selects single quotes") << "a\"b"
                                                        << ""
                                                        << "c - 'a\"b' - ' '" << QStringList();
    // After the find text the command is c - 'a"' - ' '. The single quote typed into the
    // replacement then makes both kinds occur, so the command stays as it was and one warning is
    // shown.
    QTest::newRow("both quotes refused") << "a\""
                                         << "'"
                                         << "c - 'a\"' - ' '" << QStringList{quoteWarning};
    // The command is rebuilt at each key. "a" is accepted, "a<" is refused, and "a<b" is refused
    // again because the bracket is still there: two warnings, and the command remains the one for
    // "a".
    QTest::newRow("less-than refused at every change")
        << "a<b"
        << ""
        << "c - \"a\" - \" \"" << QStringList{angleWarning, angleWarning};
    QTest::newRow("greater-than in replace refused")
        << "a"
        << ">"
        << "c - \"a\" - \" \"" << QStringList{angleWarning};
}

void BuilderTest::findReplace()
{
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QString, expected);
    QFETCH(QStringList, expectedWarnings);
    WizardForm *form = openBuilder();
    showPage(form, 1);
    // Typed key by key, so the states in between are handled too and may raise warnings of their
    // own.
    QTest::keyClicks(form->LineEditFind, find);
    QTest::keyClicks(form->LineEditReplace, replace);
    QCOMPARE(takeWarnings(), expectedWarnings);
    QCOMPARE(published(), expected);
    QCOMPARE(form->FindReplacePreview->text(), expected);
    QCOMPARE(form->logic->lastPage, 1);
}

void BuilderTest::regexPage_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("flags"); // the boxes to tick, by letter
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shown");
    // For "01_my song.mp3" the first group is "01" and the second "my song.mp3", so the sample
    // reads "my song.mp3 - 01".
    QTest::newRow("groups swapped") << "(\\d+)_(.*)"
                                    << "\\2 - \\1"
                                    << ""
                                    << "01_my song.mp3"
                                    << "r - \"(\\d+)_(.*)\" - \"\\2 - \\1\""
                                    << "my song.mp3 - 01";
    // The flags form a third quoted part. Ignoring case, "A" matches all three letters of "aAa",
    // but the "1" limits the replacement to the first: "xAa".
    QTest::newRow("every flag") << "A"
                                << "x"
                                << "i1x"
                                << "aAa"
                                << "r - \"A\" - \"x\" - \"i1x\""
                                << "xAa";
    QTest::newRow("case in the replacement") << "(\\w+)"
                                             << "\\u\\1"
                                             << ""
                                             << "my song"
                                             << "r - \"(\\w+)\" - \"\\u\\1\""
                                             << "My Song";
    // The quotes change as on the find-replace page, but here a blank replacement stays blank, so
    // the matches are removed.
    QTest::newRow("double quote picks single quotes") << "\""
                                                      << ""
                                                      << ""
                                                      << "say \"hi\""
                                                      << "r - '\"' - ''"
                                                      << "say hi";
    // A pattern that does not compile is still published. Only the sample line changes, to the
    // reason and its position: offset 2 is the end of "(a".
    QTest::newRow("bad pattern says why") << "(a"
                                          << "x"
                                          << ""
                                          << "abc"
                                          << "r - \"(a\" - \"x\""
                                          << "Error in the regular expression at offset 2: "
                                             "missing closing parenthesis";
    // Angle brackets are part of the regex syntax, so this page accepts them without a warning; a
    // message box would make cleanup() fail the row.
    QTest::newRow("named group") << "(?<n>\\d)"
                                 << "[${n}]"
                                 << ""
                                 << "a1"
                                 << "r - \"(?<n>\\d)\" - \"[${n}]\""
                                 << "a[1]";
}

void BuilderTest::regexPage()
{
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, flags);
    QFETCH(QString, sample);
    QFETCH(QString, command);
    QFETCH(QString, shown);
    WizardForm *form = openBuilder();
    showPage(form, 3);
    form->SampleName->setFocus();
    // The selection makes the typed sample replace the text already in the field.
    form->SampleName->selectAll();
    QTest::keyClicks(form->SampleName, sample);
    form->LineEditPattern->setFocus();
    QTest::keyClicks(form->LineEditPattern, pattern);
    form->LineEditRegexReplace->setFocus();
    QTest::keyClicks(form->LineEditRegexReplace, replacement);
    // Ticked near the left edge, since a wide check box reacts on its mark and text but not on the
    // blank area where its centre may lie. The letters appear in the command in the order of this
    // list, "i1x".
    for (const auto &[box, letter] :
         {std::pair{form->RegexIgnoreCase, 'i'}, std::pair{form->RegexFirstOnly, '1'},
          std::pair{form->RegexExtended, 'x'}}) {
        if (flags.contains(QLatin1Char(letter)))
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    QCOMPARE(form->RegexPreview->text(), command);
    QCOMPARE(published(), command);
    QCOMPARE(form->RegexSample->text(), shown);
    QCOMPARE(form->logic->lastPage, 3);
}

void BuilderTest::caseCodes_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("code");
    QTest::newRow("invert") << "RadioButton1_w3"
                            << "ai";
    QTest::newRow("lower") << "RadioButton2_w3"
                           << "al";
    QTest::newRow("upper") << "RadioButton3_w3"
                           << "au";
    // Mind the button numbers: here 5 leaves the rest alone and 4 lowers it, while for words it is
    // 6 and 7.
    QTest::newRow("first upper") << "RadioButton5_w3"
                                 << "abu";
    QTest::newRow("first upper rest lower") << "RadioButton4_w3"
                                            << "abl";
    QTest::newRow("words upper") << "RadioButton6_w3"
                                 << "awu";
    QTest::newRow("words upper rest lower") << "RadioButton7_w3"
                                            << "awl";
    QTest::newRow("composed") << "RadioButton8_w3"
                              << "an";
    QTest::newRow("decomposed") << "RadioButton9_w3"
                                << "ad";
    QTest::newRow("ascii") << "RadioButton10_w3"
                           << "aa";
}

void BuilderTest::caseCodes()
{
    QFETCH(QString, radio);
    QFETCH(QString, code);
    WizardForm *form = openBuilder();
    showPage(form, 2);
    // The "al" button is already chosen when the builder opens, so clicking it straight away would
    // change nothing. Choosing another one first turns the next click into a real change.
    if (radio != QLatin1String("RadioButton1_w3")) // start from another choice
        click(form->RadioButton1_w3);
    click(form->findChild<QRadioButton *>(radio));
    QCOMPARE(form->CasePreview->text(), code);
    QCOMPARE(published(), code);
    // A choice on the case page must not alter the find-replace page's preview.
    QCOMPARE(form->FindReplacePreview->text(), QStringLiteral("c - '' - '' "));
    QCOMPARE(form->logic->lastPage, 2);
}

void BuilderTest::pageSwitchesPublishTheShownPage()
{
    WizardForm *form = openBuilder();
    click(form->HoldCharButton);
    showPage(form, 1);
    // Showing a page publishes its command at once, even if nothing on it has been touched yet.
    QCOMPARE(published(), QStringLiteral("c - '' - '' "));
    showPage(form, 2);
    QCOMPARE(published(), QStringLiteral("al"));
    showPage(form, 0);
    QCOMPARE(published(), QStringLiteral("<>+*"));

    showPage(form, 1);
    QTest::keyClicks(form->LineEditFind, QStringLiteral("x"));
    QCOMPARE(published(), QStringLiteral("c - \"x\" - \" \""));
    showPage(form, 2);
    click(form->RadioButton3_w3);
    QCOMPARE(published(), QStringLiteral("au"));
    showPage(form, 1);
    // Each page keeps its own command while others are shown, so the find text is published again
    // without being typed anew.
    QCOMPARE(published(), QStringLiteral("c - \"x\" - \" \""));
    // Back on the first page its own command is published, and work goes on from it.
    showPage(form, 0);
    QCOMPARE(published(), QStringLiteral("<>+*"));
    QCOMPARE(form->logic->lastPage, 0);
    click(form->SkipCharButton);
    QCOMPARE(published(), QStringLiteral("<>+-*"));
    showPage(form, 2);
    QCOMPARE(published(), QStringLiteral("au"));
}

void BuilderTest::concatenateTakesEffectAtNextPublish()
{
    QTest::keyClicks(main->ControlString->lineEdit(), QStringLiteral("B*"));
    WizardForm *form = openBuilder();
    click(form->HoldCharButton);
    QCOMPARE(published(), QStringLiteral("B*|<>+*"));
    click(form->ConcatenateCommands);
    // Ticking or clearing the box publishes nothing by itself.
    QCOMPARE(published(), QStringLiteral("B*|<>+*"));
    click(form->HoldCharButton);
    QCOMPARE(published(), QStringLiteral("<>++*"));
    click(form->ConcatenateCommands);
    click(form->SkipCharButton);
    // Clearing the box leaves the earlier commands out but does not forget them, so ticking it
    // brings "B*" back. Elements added in the meantime are kept.
    QCOMPARE(published(), QStringLiteral("B*|<>++-*"));
    // Text typed into the main window meanwhile is rebuilt, not appended to.
    QTest::keyClicks(main->ControlString->lineEdit(), QStringLiteral("zz"));
    click(form->SkipCharButton);
    QCOMPARE(published(), QStringLiteral("B*|<>++--*"));
}

void BuilderTest::undoThis_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<bool>("concatenate");
    QTest::addColumn<QString>("typedFind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fields empty") << QString() << true << QString() << "<>*";
    // The fields held text, and after clearing them the find command is rebuilt with a space for
    // each blank one. It is this command that ends up published, not "<>*".
    QTest::newRow("after typing a find text") << QString() << true << "x"
                                              << "c - \" \" - \" \"";
    QTest::newRow("joins earlier commands") << "B*" << true << QString() << "B*|<>*";
    // undoThis puts the earlier commands back in front even with the box cleared.
    QTest::newRow("joins even when not concatenating") << "B*" << false << QString() << "B*|<>*";
}

void BuilderTest::undoThis()
{
    QFETCH(QString, earlier);
    QFETCH(bool, concatenate);
    QFETCH(QString, typedFind);
    QFETCH(QString, expected);
    QTest::keyClicks(main->ControlString->lineEdit(), earlier);
    WizardForm *form = openBuilder();
    form->ConcatenateCommands->setChecked(concatenate);
    choose(form->InterpretDir, 1);
    click(form->HoldCharButton);
    QCOMPARE(form->ExampleLabel->text(), QStringLiteral("*+<>"));
    if (!typedFind.isEmpty()) {
        showPage(form, 1);
        QTest::keyClicks(form->LineEditFind, typedFind);
        // Fills the second field too, so the test can see both being cleared.
        QTest::keyClicks(form->LineEditReplace, QStringLiteral("y"));
    }
    click(form->undoThis);
    QCOMPARE(published(), expected);
    // The reset command is written front to back, although the direction list further down still
    // says back to front.
    QCOMPARE(form->ExampleLabel->text(), QStringLiteral("<>*"));
    QCOMPARE(form->FindReplacePreview->text(),
             typedFind.isEmpty() ? QStringLiteral("c - '' - '' ") : expected);
    QVERIFY(form->LineEditFind->text().isEmpty());
    QVERIFY(form->LineEditReplace->text().isEmpty());
    QCOMPARE(form->InterpretDir->currentIndex(), 1);

    // The direction still chosen applies again at the next change.
    showPage(form, 0);
    click(form->SkipCharButton);
    QCOMPARE(form->ExampleLabel->text(), QStringLiteral("*-<>"));
}

void BuilderTest::undoAllDropsEarlierCommands()
{
    QTest::keyClicks(main->ControlString->lineEdit(), QStringLiteral("B*|al"));
    WizardForm *form = openBuilder();
    click(form->HoldCharButton);
    // The earlier text may itself consist of several commands; it is kept as one piece.
    QCOMPARE(published(), QStringLiteral("B*|al|<>+*"));
    click(form->undoAll);
    QCOMPARE(published(), QStringLiteral("<>*"));
    click(form->HoldCharButton);
    // The earlier commands are gone for good: neither a new element nor undoThis brings them back.
    QCOMPARE(published(), QStringLiteral("<>+*"));
    click(form->undoThis);
    QCOMPARE(published(), QStringLiteral("<>*"));
}

void BuilderTest::closeButtons_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    // Each of these pages has a close button of its own, which publishes that page's command after
    // the earlier ones before the window closes.
    QTest::newRow("position page") << 0 << "CloseButton"
                                   << "B*|<>+*";
    QTest::newRow("find-replace page") << 1 << "CloseButton2"
                                       << "B*|c - '' - '' ";
    QTest::newRow("case page") << 2 << "CloseButton3"
                               << "B*|al";
}

void BuilderTest::closeButtons()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    QTest::keyClicks(main->ControlString->lineEdit(), QStringLiteral("B*"));
    QPointer<WizardForm> form = openBuilder();
    click(form->HoldCharButton);
    if (page != 0)
        showPage(form, page);
    // Changes the field behind the builder's back, so that the publish on closing can be told from
    // the one before it.
    QTest::keyClicks(main->ControlString->lineEdit(), QStringLiteral("typed"));
    QPointer<WWSlave> logic = form->logic;
    click(form->findChild<QPushButton *>(button));
    QCOMPARE(published(), expected);
    QVERIFY(!form->isVisible());
    // A closed builder cannot come back, so it is released with its logic object.
    QTRY_VERIFY(!form);
    QVERIFY(!logic);
    // Looked at again after the form is gone, because destroying it must not publish a second
    // time.
    QCOMPARE(published(), expected);
}

void BuilderTest::ownCloseControlPublishesNothing()
{
    QPointer<WizardForm> form = openBuilder();
    click(form->HoldCharButton);
    QTest::keyClicks(main->ControlString->lineEdit(), QStringLiteral("typed"));
    // Closing the window itself, unlike the close buttons, leaves the field as the user last
    // edited it.
    QVERIFY(form->close());
    QTRY_VERIFY(!form);
    QCOMPARE(published(), QStringLiteral("<>+*typed"));
}

void BuilderTest::buildersGoWithTheMainWindow()
{
    QPointer<WizardForm> first = openBuilder();
    QPointer<WizardForm> second = openBuilder();
    QPointer<WWSlave> logic = second->logic;
    // No event loop runs between this and the checks below, so the builders have to be destroyed
    // within the main window's destructor and not by a deferred deletion.
    delete main;
    main = new MainWidget(nullptr, "mainW"); // for cleanup()
    QVERIFY(!first);
    QVERIFY(!second);
    QVERIFY(!logic);
}

void BuilderTest::targetListFollowsEveryPublish()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Empty files are enough, since this test depends on their names alone.
    for (const char *name : {"abc.txt", "def.mp3"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(main->slave->opendir(QFile::encodeName(dir.path()), 1), 0);
    QCOMPARE(main->SourceList->count(), 2);
    // Collects the new names as the main window lists them, so that one comparison covers all
    // rows.
    const auto targets = [this] {
        QStringList rows;
        for (int row = 0; row < main->TargetList->count(); ++row)
            rows << main->TargetList->text(row);
        return rows;
    };
    QTest::keyClicks(main->ControlString->lineEdit(), QStringLiteral("au"));
    QCOMPARE(targets(), (QStringList{"ABC.TXT", "DEF.MP3"}));

    WizardForm *form = openBuilder();
    // Opening the builder must not disturb the names already computed.
    QCOMPARE(targets(), (QStringList{"ABC.TXT", "DEF.MP3"}));
    click(form->LittleCharButton);
    QCOMPARE(published(), QStringLiteral("au|<>L*"));
    // The commands run one after another: "au" turns "abc.txt" into "ABC.TXT", and "<>L*" lowers
    // the first character and keeps the rest.
    QCOMPARE(targets(), (QStringList{"aBC.TXT", "dEF.MP3"}));
    answerStartValue(QStringLiteral("7"));
    click(form->Numbering);
    // The number follows the first character and counts on by row, 7 for the first file and 8 for
    // the second.
    QCOMPARE(targets(), (QStringList{"a7BC.TXT", "d8EF.MP3"}));
    choose(form->InterpretDir, 1);
    QCOMPARE(published(), QStringLiteral("au|*)7(nL<>"));
    // Back to front the work starts at the end of the name: the last character is lowered and the
    // number goes before it, "ABC.TX7t". In the second name the last character is the digit 3,
    // which has no lower case.
    QCOMPARE(targets(), (QStringList{"ABC.TX7t", "DEF.MP83"}));
    insertText(form, QStringLiteral("-x"));
    QCOMPARE(targets(), (QStringList{"ABC.TX-x7t", "DEF.MP-x83"}));
    choose(form->EndAction, 1);
    QCOMPARE(published(), QStringLiteral("au|!<-x>)7(nL<>"));
    // The end action "!" drops what the elements have not used, so only the inserted text, the
    // number and the last character remain.
    QCOMPARE(targets(), (QStringList{"-x7t", "-x83"}));

    showPage(form, 1);
    // The untouched find-replace command changes nothing, so the names are those made by "au"
    // alone.
    QCOMPARE(targets(), (QStringList{"ABC.TXT", "DEF.MP3"}));
    QTest::keyClicks(form->LineEditFind, QStringLiteral("."));
    QTest::keyClicks(form->LineEditReplace, QStringLiteral("_"));
    QCOMPARE(published(), QStringLiteral("au|c - \".\" - \"_\""));
    QCOMPARE(targets(), (QStringList{"ABC_TXT", "DEF_MP3"}));
    showPage(form, 2);
    click(form->RadioButton7_w3);
    QCOMPARE(targets(), (QStringList{"Abc.txt", "Def.mp3"}));
    click(form->undoAll);
    // "au" is dropped, and replacing a space by a space changes nothing, so the original names
    // return.
    QCOMPARE(published(), QStringLiteral("c - \" \" - \" \""));
    QCOMPARE(targets(), (QStringList{"abc.txt", "def.mp3"}));
    click(form->CloseButton3);
    // undoAll left the choice on the case page alone, so closing from that page publishes its
    // code, now without earlier commands.
    QCOMPARE(published(), QStringLiteral("awl"));
    QCOMPARE(targets(), (QStringList{"Abc.txt", "Def.mp3"}));
}

namespace {

// Keys to the focused list through the window, as a user picks a format.
void pickThroughWindow(QComboBox *combo, int index)
{
    // Needed first, because keys sent to the window go to the widget that has the focus. As in
    // choose(), the index must exist or the loops do not end.
    combo->setFocus();
    while (combo->currentIndex() < index)
        keyThroughWindow(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        keyThroughWindow(combo, Qt::Key_Up);
}

// On its round mark, through the window: a wide radio button takes clicks on its mark and text.
void clickRadio(QRadioButton *radio)
{
    // The click is delivered to the native window, so the point has to be converted from the
    // button's coordinates to the window's.
    QWidget *top = radio->window();
    const QPoint at = radio->mapTo(top, QPoint(8, radio->height() / 2));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

void typeFormat(WizardForm *form, const QString &codes)
{
    form->DateFormatEdit->setFocus();
    form->DateFormatEdit->selectAll();
    // The old text is removed by a key of its own, so that calling this with no codes still
    // empties the field.
    keyThroughWindow(form->DateFormatEdit, Qt::Key_Delete);
    QTest::keyClicks(form->DateFormatEdit, codes);
}

} // namespace

// A format picked or typed shows its sample for 6 May 2024, 14:03:09; Insert date adds the
// element to the position-dependent command in the form it is held.
void BuilderTest::datePage_data()
{
    QTest::addColumn<bool>("fileDate");
    QTest::addColumn<int>("pick");      // an item of the list, or -1 to type codes
    QTest::addColumn<QString>("codes"); // typed when pick is -1
    QTest::addColumn<bool>("backToFront");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("listShows");
    QTest::addColumn<QString>("published");
    // The date taken is written as the element E and the file's date as D, with the format in
    // parentheses.
    QTest::newRow("date taken, first pick")
        << false << 0 << "" << false << "2024-05-06" << 0 << "<>E(%F)*";
    QTest::newRow("file date, compact")
        << true << 1 << "" << false << "20240506" << 1 << "<>D(%Y%m%d)*";
    // "%T" gives the time with hyphens, 14-03-09, where one might expect colons.
    QTest::newRow("date and time")
        << false << 2 << "" << false << "2024-05-06_14-03-09" << 2 << "<>E(%Y-%m-%d_%T)*";
    QTest::newRow("year alone") << true << 4 << "" << false << "2024" << 4 << "<>D(%Y)*";
    // 6 May is day 127 of the leap year 2024 (31 + 29 + 31 + 30 + 6), "%y" gives 24, "%%" a single
    // percent sign and "%H" 14, which makes "127-24%h14". No listed format matches, so the list
    // moves to item 5.
    QTest::newRow("custom codes") << false << -1 << "%j-%y%%h%H" << false << "127-24%h14" << 5
                                  << "<>E(%j-%y%%h%H)*";
    // Typing codes that the list offers selects that item, here number 4.
    QTest::newRow("typed codes of a pick")
        << true << -1 << "%Y" << false << "2024" << 4 << "<>D(%Y)*";
    QTest::newRow("back to front") << false << 4 << "" << true << "2024" << 4 << "*)Y%(E<>";
}

void BuilderTest::datePage()
{
    QFETCH(bool, fileDate);
    QFETCH(int, pick);
    QFETCH(QString, codes);
    QFETCH(bool, backToFront);
    QFETCH(QString, sample);
    QFETCH(int, listShows);
    QFETCH(QString, published);
    WizardForm *form = openBuilder();
    form->activateWindow();
    // Keys sent through the window reach the focused field only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(form));
    if (backToFront)
        choose(form->InterpretDir, 1);
    showPage(form, 4);
    QCOMPARE(form->DateSampleLabel->text(), QStringLiteral("2024-05-06"));
    if (fileDate)
        clickRadio(form->FileDateRadio);
    QCOMPARE(form->FileDateRadio->isChecked(), fileDate);
    if (pick >= 0)
        pickThroughWindow(form->DateFormatList, pick);
    else
        typeFormat(form, codes);
    QCOMPARE(form->DateSampleLabel->text(), sample);
    QCOMPARE(form->DateFormatList->currentIndex(), listShows);
    QVERIFY(form->InsertDateButton->isEnabled());
    clickThroughWindow(form->InsertDateButton);
    // The fetched column hides the method of the same name, hence the explicit this.
    QCOMPARE(this->published(), published);
    QCOMPARE(form->DatePreview->text(), published);
    // The date element belongs to the position-dependent command, so the first page's preview
    // shows the same text.
    QCOMPARE(form->ExampleLabel->text(), published);
}

// A format the engine would refuse, or one that would break the command, says why in place of
// the sample and inserts nothing.
void BuilderTest::datePageRefuses_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("says");
    // Offsets count from 0, and the percent sign of "%Q" is the fourth character.
    QTest::newRow("unknown code") << "%Y-%Q"
                                  << "The date format has a % of no known code at offset 3";
    QTest::newRow("lone percent at the end")
        << "%Y%"
        << "The date format has a % of no known code at offset 2";
    // The format is stored between parentheses, so one inside it would end the element too early.
    // In the same way "|" would begin a new command.
    QTest::newRow("closing parenthesis") << "%Y)"
                                         << "A date format may not hold ( ) < > or |.";
    QTest::newRow("command separator") << "%Y|au"
                                       << "A date format may not hold ( ) < > or |.";
    QTest::newRow("angle bracket") << "<%Y>"
                                   << "A date format may not hold ( ) < > or |.";
    QTest::newRow("empty") << ""
                           << "";
}

void BuilderTest::datePageRefuses()
{
    QFETCH(QString, codes);
    QFETCH(QString, says);
    WizardForm *form = openBuilder();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    showPage(form, 4);
    const QString before = this->published();
    typeFormat(form, codes);
    // Compares the beginning only, so the label may say more after it.
    QVERIFY2(form->DateSampleLabel->text().startsWith(says),
             qPrintable(form->DateSampleLabel->text()));
    QVERIFY(!form->InsertDateButton->isEnabled());
    // A format that matches none of the offered ones moves the list to its last item.
    QCOMPARE(form->DateFormatList->currentIndex(), form->DateFormatList->count() - 1);
    // Clicked although it is disabled, to show that the refused format cannot get into the command
    // this way either.
    clickThroughWindow(form->InsertDateButton);
    QCOMPARE(this->published(), before);
    QCOMPARE(form->DatePreview->text(), QStringLiteral("<>*"));
    // Mended, it goes in.
    typeFormat(form, QStringLiteral("%Y"));
    QVERIFY(form->InsertDateButton->isEnabled());
    clickThroughWindow(form->InsertDateButton);
    QCOMPARE(this->published(), QStringLiteral("<>E(%Y)*"));
}

// Through to the main window's preview: a file's date, and a date taken that fell back to it.
void BuilderTest::datePageNamesFilesByTheirDates()
{
    // The sample time is in UTC. With the zone fixed and tzset() making the C library read it
    // again, the expected names do not depend on the machine's own zone.
    qputenv("TZ", "UTC");
    tzset();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The first entry is the access time and the second the modification time. They are set after
    // the file is closed, so that writing cannot change them again.
    const struct timespec times[2] = {{1715004189, 0}, {1715004189, 0}}; // 2024-05-06 14:03:09
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    QCOMPARE(main->slave->opendir(QFile::encodeName(dir.path()), 1), 0);

    WizardForm *form = openBuilder();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    showPage(form, 4);
    pickThroughWindow(form->DateFormatList, 2);
    clickThroughWindow(form->InsertDateButton);
    // The element stands before the end action "*", which keeps the whole name, so the date is put
    // in front of it.
    QCOMPARE(main->TargetList->text(0), QStringLiteral("2024-05-06_14-03-09notes.txt"));
    // The text file holds no date taken, so the file's own date is used and the row is marked with
    // a note.
    QCOMPARE(main->TargetList->names()->notes(0), std::uint8_t(1));
    clickRadio(form->FileDateRadio);
    // Separates the two dates, which would otherwise run together as "14-03-092024".
    insertText(form, QStringLiteral("_"));
    typeFormat(form, QStringLiteral("%Y"));
    clickThroughWindow(form->InsertDateButton);
    QCOMPARE(this->published(), QStringLiteral("<>E(%Y-%m-%d_%T)<_>D(%Y)*"));
    QCOMPARE(main->TargetList->text(0), QStringLiteral("2024-05-06_14-03-09_2024notes.txt"));
    qunsetenv("TZ");
    tzset();
}

// Supplies main() with an application object for widgets and runs the test slots. The moc file is
// included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(BuilderTest)
#include "tst_builder.moc"
