/*
 * Builds the window of the control-string builder: a tab widget with five pages, and under the
 * pages' content the controls shared by them. The form itself only creates, places and names
 * widgets; nearly all user actions go by signal to the WWSlave it creates, which is given the
 * form. Saving a preset is the exception and goes to the preset slave of the main logic. The
 * constructor's order matters: pages first, then the names and buddies that use their widgets,
 * then the WWSlave, and the connections last.
 */
#include "builder/wizardform.h"

#include "builder/wwslave.h"
#include "workflow/keslave.h"
#include "workflow/presetslave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Every child sits at a fixed place: the window cannot be resized.
template <typename W> W *place(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    // The parent owns the widget and deletes it with itself. The coordinates count from the
    // parent's corner, so a widget in a group box moves along with the group.
    auto *widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QGroupBox *groupBox(QWidget *parent, const char *name, const QString &title, int x, int y, int w,
                    int h)
{
    auto *box = place<QGroupBox>(parent, name, x, y, w, h);
    box->setTitle(title);
    return box;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h)
{
    auto *l = place<QLabel>(parent, name, x, y, w, h);
    l->setText(text);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                    int h)
{
    auto *b = place<QPushButton>(parent, name, x, y, w, h);
    b->setText(text);
    return b;
}

// The button has the same place on each page, so it doesn't jump when the user changes tabs. The
// case page is taller in its content and moves its own button down afterwards.
QPushButton *closeButton(QWidget *parent, const char *name, const QString &text)
{
    QPushButton *b = button(parent, name, text, 370, 210, 120, 39);
    QFont font = b->font();
    // A font set in pixels reports a point size of -1; adding 1 would then ask for size 0, so such
    // a font keeps its size and only turns bold.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 1);
    font.setBold(true);
    b->setFont(font);
    return b;
}

// Rows of the case group sit this much lower than drawn, clear of the group's title in Qt 6.
constexpr int caseTitleRoom = 6;
// The option texts need more room than drawn at 96 dpi, even in Helvetica's widths: the group
// and the column of samples move right, into the page's free margin.
constexpr int caseGroupWidth = 460;
// The widest option texts start at 20 and are 340 wide, so they end at 360, just before this
// column. The samples are 80 wide and end at 445, inside the group's 460.
constexpr int sampleX = 365;

// The row of normal forms under the seven modes; the window is this much taller for it.
constexpr int formRow = 152;
// This amount is added to the window, the tab widget and whatever stands below the modes on the
// case page. They must grow together, or the lower parts would overlap.
constexpr int formRowRoom = 26;

QRadioButton *radio(QWidget *parent, const char *name, const QString &text, int y, int w,
                    int x = 20)
{
    // The row offset is added here, so callers pass y without it: row 12 lands at 18. Labels
    // beside the rows come from label(), which adds nothing, so their callers add caseTitleRoom
    // themselves.
    auto *r = place<QRadioButton>(parent, name, x, y + caseTitleRoom, w, 20);
    r->setText(text);
    // The long texts do not fit every font; the tip shows them whole.
    r->setToolTip(text);
    return r;
}

} // namespace

WizardForm::WizardForm(KeSlave *mainLogic, QWidget *parent, const char *name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("Control String Builder"));
    // Minimum and maximum equal the size, 500 by 344, which fixes the window. Widgets stand at
    // absolute places with no layout to move them, so a resizable window would only gain empty
    // space or cut them off.
    resize(500, 318 + formRowRoom);
    setMinimumSize(500, 318 + formRowRoom);
    setMaximumSize(500, 318 + formRowRoom);
    setWindowTitle(tr("Control String Builder"));

    TabWidget = place<QTabWidget>(this, "TabWidget", 0, 0, 500, 290 + formRowRoom);
    // The order of these calls is the order of the tabs and so sets the index that currentChanged
    // sends: 0 position, 1 find and replace, 2 case, 3 regex, 4 dates. A new page in between
    // shifts the later numbers for code that uses the index.
    buildPositionPage();
    buildFindReplacePage();
    buildCasePage();
    buildRegexPage();
    buildDatePage();

    // The tab widget is 316 high and this row starts at 321, which leaves a gap of 5 pixels. Its
    // buttons are 20 high and end at 341, within the window's 344.
    constexpr int bottom = 295 + formRowRoom;
    ConcatenateCommands = place<QCheckBox>(this, "Concatenate Commands", 10, bottom, 150, 16);
    ConcatenateCommands->setText(tr("Concatenate Commands"));
    ConcatenateCommands->setToolTip(
        tr("This command will run together whit the last commands, or redifine them"));
    ConcatenateCommands->setChecked(true);
    undoThis = button(this, "undoThis", tr("undoThis"), 320, bottom, 80, 20);
    undoThis->setToolTip(tr("Erase the control string in the builder."));
    undoAll = button(this, "undoAll", tr("undoAll"), 410, bottom, 80, 20);
    undoAll->setToolTip(tr("Erase the control string in the whole program."));
    SavePresetButton = button(this, "SavePresetButton", tr("Save as preset…"), 170, 295, 140, 20);
    SavePresetButton->setToolTip(tr("Keep the control string under a name of your own."));

    // Names for a screen reader where a field's group title or its neighbours say it only to
    // the eye.
    TabWidget->setAccessibleName(tr("Kind of command"));
    Mp3TagList->setAccessibleName(tr("MP3 tag field"));
    ITextLineEdit->setAccessibleName(tr("Text to insert"));
    InterpretDir->setAccessibleName(tr("Interpretation direction"));
    EndAction->setAccessibleName(tr("End-of-string action"));
    // A buddy ties a label to its field, and a screen reader can take the field's name from it.
    // Here the label says only "Every", which means nothing alone, so the field also gets an
    // explicit name, which takes precedence. "Pattern:" below is clear enough by itself.
    TextLabel2->setBuddy(LineEditFind);
    LineEditFind->setAccessibleName(tr("Text to find"));
    TextLabel1->setBuddy(LineEditReplace);
    LineEditReplace->setAccessibleName(tr("Replacement text"));
    TextLabelPattern->setBuddy(LineEditPattern);
    TextLabelRegexReplace->setBuddy(LineEditRegexReplace);
    TextLabelSample->setBuddy(SampleName);
    TextLabelDateFormat->setBuddy(DateFormatList);
    TextLabelDateCodes->setBuddy(DateFormatEdit);
    DateFormatList->setAccessibleName(tr("Date format"));
    DateFormatEdit->setAccessibleName(tr("Date format codes"));

    // The parameter hides the member of the same name, so the member needs this-> here and in the
    // lambda below.
    this->mainLogic = mainLogic;
    // By now the widgets of all pages exist, so the new object can reach them through the form. It
    // must also exist before connectLogic, which uses it as the receiver.
    logic = new WWSlave(this);
    connectLogic();
    // The pointer is tested at the moment of the click, so a form made with a null main logic
    // still works and the button then does nothing.
    connect(SavePresetButton, &QPushButton::clicked, this, [this] {
        if (this->mainLogic)
            this->mainLogic->presetSlave()->savepreset(this);
    });
}

// The child widgets are deleted later, by the base class destructor, so they still exist while
// logic is being destroyed. Deleting it also ends the connections it receives, so signals sent by
// widgets during their own destruction no longer reach it.
WizardForm::~WizardForm()
{
    delete logic;
}

void WizardForm::buildPositionPage()
{
    tab = new QWidget(TabWidget);
    tab->setObjectName(QStringLiteral("tab"));

    GroupBox6_2_2 = groupBox(tab, "GroupBox6_2_2", tr("Preview control string:"), 10, 200, 350, 50);
    ExampleLabel = label(GroupBox6_2_2, "ExampleLabel", tr("TextLabel4"), 10, 20, 330, 20);
    ExampleLabel->setToolTip(tr("ControlString Example"));
    // Commands such as "*<b><>" would otherwise be taken for markup.
    ExampleLabel->setTextFormat(Qt::PlainText);

    GroupBox4 = groupBox(tab, "GroupBox4", tr("Insert mp3 tag"), 330, 70, 160, 80);
    InsertTagButton = button(GroupBox4, "InsertTagButton", tr("Insert"), 9, 19, 120, 29);
    Mp3TagList = place<QComboBox>(GroupBox4, "Mp3TagList", 10, 50, 120, 22);
    // The order must match the codes in tagToken, which takes a position in this list: 0 is Artist
    // and "Ta", 5 is TrackNum and "Tn". Translations change the texts but not the positions.
    Mp3TagList->addItems(
        {tr("Artist"), tr("Title"), tr("Album"), tr("Year"), tr("Comment"), tr("TrackNum")});

    GroupBox3 = groupBox(tab, "GroupBox3", tr("Insert text"), 150, 70, 160, 81);
    InsertTextButton = button(GroupBox3, "InsertTextButton", tr("Insert!"), 10, 20, 130, 29);
    ITextLineEdit = place<QLineEdit>(GroupBox3, "ITextLineEdit", 10, 50, 130, 22);

    GroupBox1 = groupBox(tab, "GroupBox1", tr("Interpretation direction"), 10, 0, 210, 51);
    InterpretDir = place<QComboBox>(GroupBox1, "InterpretDir", 10, 20, 180, 22);
    // Code that reads the choice by index depends on this order: 0 is front to back, 1 is back to
    // front. The same holds for EndAction below, where 0 keeps the leaved characters and 1 drops
    // them.
    InterpretDir->addItems({tr("For -> Back"), tr("Back -> For")});

    Line1 = place<QFrame>(tab, "Line1", 10, 50, 500, 20);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    SkipCharButton = button(tab, "SkipCharButton", tr("Skip next char"), 10, 80, 105, 29);
    HoldCharButton = button(tab, "HoldCharButton", tr("Hold next char"), 10, 120, 105, 29);
    DropCharsUntilButton =
        button(tab, "DropCharsUntilButton", tr("Drop chars until \".\""), 10, 160, 115, 29);
    HoldCharsUntilButton =
        button(tab, "HoldCharsUntilButton", tr("Hold chars until \".\""), 130, 160, 115, 29);
    BigCharButton = button(tab, "BigCharButton", tr("UpperCase "), 345, 160, 70, 29);
    BigCharButton->setToolTip(tr("The next character will be converted to uppercase"));
    LittleCharButton = button(tab, "LittleCharButton", tr("LowerCase"), 420, 160, 70, 29);
    LittleCharButton->setToolTip(tr("The next character will be converted to lowercase."));
    CloseButton = closeButton(tab, "CloseButton", tr("Close"));
    Numbering = button(tab, "Numbering", tr("Numbering"), 255, 160, 80, 29);
    Numbering->setToolTip(tr("Every file gets a different number."));

    GroupBox5 = groupBox(tab, "GroupBox5", tr("End-of-string Action"), 230, 0, 260, 51);
    EndAction = place<QComboBox>(GroupBox5, "EndAction", 20, 20, 190, 22);
    EndAction->addItems({tr("Concatenate leaved chars"), tr("Drop leaved chars")});

    TabWidget->addTab(tab, tr("Position depend"));
}

void WizardForm::buildFindReplacePage()
{
    tab_2 = new QWidget(TabWidget);
    tab_2->setObjectName(QStringLiteral("tab_2"));

    // The labels and fields of this page read as one sentence: Every (find) will be replaced, to
    // (replacement). A change to one label has to keep the others in step.
    TextLabel2 = label(tab_2, "TextLabel2", tr("Every"), 10, 20, 40, 20);
    GroupBox6_2 = groupBox(tab_2, "GroupBox6_2", tr("Preview control string:"), 10, 200, 350, 50);
    // The label's object name is also used for the preview on the case page, so a lookup by name
    // has to start from GroupBox6_2. The field FindReplacePreview is unambiguous.
    FindReplacePreview = label(GroupBox6_2, "TextLabel4_2", tr("TextLabel4"), 10, 20, 330, 20);
    FindReplacePreview->setTextFormat(Qt::PlainText);
    TextLabel3 = label(tab_2, "TextLabel3", tr("will be replaced"), 260, 20, 100, 20);
    TextLabel1 = label(tab_2, "TextLabel1", tr("to"), 40, 60, 20, 20);
    LineEditFind = place<QLineEdit>(tab_2, "LineEditFind", 70, 20, 170, 22);
    LineEditReplace = place<QLineEdit>(tab_2, "LineEditReplace", 70, 60, 170, 22);
    CloseButton2 = closeButton(tab_2, "CloseButton2", tr("Close"));

    TabWidget->addTab(tab_2, tr("Find - Replace style"));
}

void WizardForm::buildCasePage()
{
    tab_3 = new QWidget(TabWidget);
    tab_3->setObjectName(QStringLiteral("tab_3"));

    // The modes' group starts at 8 and is 192 high, so it ends at 200. This line stands at 201 and
    // ends at 221, and the preview group follows at 226.
    TextLabel_w3 = label(tab_3, "TextLabel_w3",
                         tr("This command will be Applied if you hit the CLOSE button below."), 20,
                         175 + formRowRoom, 420, 20);
    // Radio buttons of one parent exclude each other.
    ButtonGroup_w3 = groupBox(tab_3, "ButtonGroup_w3", tr("Choice the necessary conversion mode"),
                              20, 8, caseGroupWidth, 160 + caseTitleRoom + formRowRoom);
    QWidget *g = ButtonGroup_w3;
    // The first option is only 240 wide and ends at 260, which leaves room in its row for the
    // "=>>" label that starts at 265 and shows the text the samples are made from.
    RadioButton1_w3 =
        radio(g, "RadioButton1_w3", tr("Invert every caracter(up.c->lo.c , lo.c->up.c)"), 12, 240);
    RadioButton2_w3 =
        radio(g, "RadioButton2_w3", tr("Every character convert to Lowercase."), 32, 300);
    RadioButton3_w3 =
        radio(g, "RadioButton3_w3", tr("Every character convert to Uppercase."), 52, 300);
    // Button 5 stands above button 4, so the numbers in the names don't follow the rows. Go by the
    // y value when matching a button to its sample: both this one and TextLabel5_w3 use 72.
    RadioButton5_w3 =
        radio(g, "RadioButton5_w3",
              tr("The first character is uppercase the others will be Untouched."), 72, 340);
    RadioButton4_w3 = radio(g, "RadioButton4_w3",
                            tr("The first character is up the others will be Lowercase."), 92, 300);
    RadioButton6_w3 =
        radio(g, "RadioButton6_w3",
              tr("Every Word begins uppercase char. the others will be Untouched."), 112, 340);
    RadioButton7_w3 =
        radio(g, "RadioButton7_w3",
              tr("Every Word begins uppercase char. the others will be Lowercase."), 132, 340);
    // Each sample is what the mode in its row makes of "HeLLo wOrLD". The labels are created from
    // the bottom row up, and their y must equal that of the radio button they explain.
    TextLabel8_w3 =
        label(g, "TextLabel8_w3", tr("Hello World"), sampleX, 132 + caseTitleRoom, 80, 20);
    TextLabel7_w3 =
        label(g, "TextLabel7_w3", tr("HeLLo WOrLD"), sampleX, 112 + caseTitleRoom, 80, 20);
    TextLabel6_w3 =
        label(g, "TextLabel6_w3", tr("Hello world"), sampleX, 92 + caseTitleRoom, 80, 20);
    TextLabel5_w3 =
        label(g, "TextLabel5_w3", tr("HeLLo wOrLD"), sampleX, 72 + caseTitleRoom, 80, 20);
    TextLabel4_w3 =
        label(g, "TextLabel4_w3", tr("HELLO WORLD"), sampleX, 52 + caseTitleRoom, 80, 20);
    TextLabel3_w3 =
        label(g, "TextLabel3_w3", tr("hello world"), sampleX, 32 + caseTitleRoom, 80, 20);
    TextLabel2_w3 =
        label(g, "TextLabel2_w3", tr("hEllO WoRld"), sampleX, 12 + caseTitleRoom, 80, 20);
    TextLabelx_w3 =
        label(g, "TextLabelx_w3", tr("HeLLo wOrLD =>>"), 265, 12 + caseTitleRoom, 95, 20);
    // The three normal forms share one row, at x 20, 165 and 310, each 140 wide, so the last ends
    // at 450. They have the same parent as the seven modes, so choosing one clears the mode and
    // the reverse. Their own tips replace the ones that radio() sets.
    RadioButton8_w3 = radio(g, "RadioButton8_w3", tr("Composed (NFC)"), formRow, 140);
    RadioButton8_w3->setToolTip(tr("Accents joined to their letters, as most systems write them."));
    RadioButton9_w3 = radio(g, "RadioButton9_w3", tr("Decomposed (NFD)"), formRow, 140, 165);
    RadioButton9_w3->setToolTip(
        tr("Accents apart from their letters, as some systems write names."));
    RadioButton10_w3 = radio(g, "RadioButton10_w3", tr("ASCII letters"), formRow, 140, 310);
    RadioButton10_w3->setToolTip(tr("Other letters spelt in ASCII: \"Ünïcødé Straße\" becomes "
                                    "\"Unicode Strasse\"."));
    GroupBox6_3 = groupBox(tab_3, "GroupBox6_3", tr("Preview control string:"), 10,
                           200 + formRowRoom, 350, 50);
    CasePreview = label(GroupBox6_3, "TextLabel4_2", QStringLiteral("al"), 10, 20, 330, 20);
    CasePreview->setTextFormat(Qt::PlainText);
    CloseButton3 = closeButton(tab_3, "CloseButton3", tr("Close"));
    // The button moves from 210 to 236, beside the preview group, which this page also sets 26
    // lower than the others do.
    CloseButton3->move(CloseButton3->x(), CloseButton3->y() + formRowRoom);
    // A group of radio buttons starts with none checked, so one is chosen here. No signal is
    // connected yet, so this calls no slot.
    RadioButton2_w3->setChecked(true);

    TabWidget->addTab(tab_3, tr("Case conversion"));
}

void WizardForm::buildRegexPage()
{
    tab_4 = new QWidget(TabWidget);
    tab_4->setObjectName(QStringLiteral("tab_4"));

    TextLabelPattern = label(tab_4, "TextLabelPattern", tr("Pattern:"), 10, 15, 90, 20);
    LineEditPattern = place<QLineEdit>(tab_4, "LineEditPattern", 100, 15, 240, 22);
    LineEditPattern->setToolTip(tr("A regular expression; (...) makes a group."));
    TextLabelRegexReplace =
        label(tab_4, "TextLabelRegexReplace", tr("Replace with:"), 10, 45, 90, 20);
    LineEditRegexReplace = place<QLineEdit>(tab_4, "LineEditRegexReplace", 100, 45, 240, 22);
    LineEditRegexReplace->setToolTip(
        tr("\\1 or $1 is the first group, ${name} a named one; \\U...\\E upper case, "
           "\\L...\\E lower case, \\u and \\l the next character."));
    RegexIgnoreCase = place<QCheckBox>(tab_4, "RegexIgnoreCase", 355, 10, 135, 20);
    RegexIgnoreCase->setText(tr("Ignore case"));
    RegexFirstOnly = place<QCheckBox>(tab_4, "RegexFirstOnly", 355, 32, 135, 20);
    RegexFirstOnly->setText(tr("First match only"));
    RegexExtended = place<QCheckBox>(tab_4, "RegexExtended", 355, 54, 135, 20);
    RegexExtended->setText(tr("Extended"));
    RegexExtended->setToolTip(tr("Blanks in the pattern are ignored and # starts a comment."));

    TextLabelSample = label(tab_4, "TextLabelSample", tr("Sample name:"), 10, 95, 90, 20);
    SampleName = place<QLineEdit>(tab_4, "SampleName", 100, 95, 240, 22);
    // Set before connectLogic runs, so this text alone doesn't call regexChanged.
    SampleName->setText(QStringLiteral("01_my song.mp3"));
    TextLabelSampleResult = label(tab_4, "TextLabelSampleResult", tr("Becomes:"), 10, 125, 90, 20);
    // The field is 390 wide and 40 high and wraps, so a long result can take a second line.
    // Aligning to the top keeps a short one level with its "Becomes:" label.
    RegexSample = label(tab_4, "RegexSample", QString(), 100, 125, 390, 40);
    RegexSample->setTextFormat(Qt::PlainText);
    RegexSample->setWordWrap(true);
    RegexSample->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    GroupBox6_4 = groupBox(tab_4, "GroupBox6_4", tr("Preview control string:"), 10, 200, 350, 50);
    RegexPreview = label(GroupBox6_4, "RegexPreview", QString(), 10, 20, 330, 20);
    RegexPreview->setTextFormat(Qt::PlainText);
    CloseButton4 = closeButton(tab_4, "CloseButton4", tr("Close"));

    TabWidget->addTab(tab_4, tr("Regex"));
}

void WizardForm::buildDatePage()
{
    tab_5 = new QWidget(TabWidget);
    tab_5->setObjectName(QStringLiteral("tab_5"));

    // The two buttons exclude each other because they share this group as parent. connectLogic
    // wires neither: dateSample works from the format and a moment alone, so the kind makes no
    // difference to the sample.
    DateKindGroup = groupBox(tab_5, "DateKindGroup", tr("Which date"), 10, 5, 480, 72);
    DateTakenRadio = place<QRadioButton>(DateKindGroup, "DateTakenRadio", 10, 22, 460, 20);
    DateTakenRadio->setText(tr("Date taken (a photo's; the file date where it has none)"));
    FileDateRadio = place<QRadioButton>(DateKindGroup, "FileDateRadio", 10, 44, 460, 20);
    FileDateRadio->setText(tr("File date (last modified)"));
    DateTakenRadio->setChecked(true);

    TextLabelDateFormat = label(tab_5, "TextLabelDateFormat", tr("Format:"), 10, 90, 90, 22);
    // The list is left without items here, and connectLogic adds none, so it has to be filled
    // elsewhere before it is of use.
    DateFormatList = place<QComboBox>(tab_5, "DateFormatList", 100, 90, 250, 22);
    TextLabelDateCodes = label(tab_5, "TextLabelDateCodes", tr("Codes:"), 10, 120, 90, 22);
    DateFormatEdit = place<QLineEdit>(tab_5, "DateFormatEdit", 100, 120, 250, 22);
    DateFormatEdit->setToolTip(tr("%Y year, %y year in two digits, %m month, %d day, %H hour, "
                                  "%M minute, %S second, %j day of the year, %F for %Y-%m-%d, "
                                  "%T for %H-%M-%S, %% a %; other characters stand for "
                                  "themselves."));
    // The moment is part of the label's text. Whatever fills DateSampleLabel has to format this
    // same moment, and a change to one needs the same change to the other.
    TextLabelDateSample =
        label(tab_5, "TextLabelDateSample", tr("6 May 2024, 14:03:09 gives:"), 10, 150, 180, 22);
    DateSampleLabel = label(tab_5, "DateSampleLabel", QString(), 190, 150, 300, 48);
    DateSampleLabel->setTextFormat(Qt::PlainText);
    DateSampleLabel->setWordWrap(true);
    DateSampleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    InsertDateButton = button(tab_5, "InsertDateButton", tr("Insert date"), 362, 90, 128, 29);
    InsertDateButton->setToolTip(tr("Adds the date to the position-dependent command."));

    GroupBox6_5 = groupBox(tab_5, "GroupBox6_5", tr("Preview control string:"), 10, 200, 350, 50);
    DatePreview = label(GroupBox6_5, "DatePreview", QString(), 10, 20, 330, 20);
    DatePreview->setTextFormat(Qt::PlainText);
    CloseButton5 = closeButton(tab_5, "CloseButton5", tr("Close"));

    TabWidget->addTab(tab_5, tr("Dates"));
}

// Runs last in the constructor, so the values set while building the pages, such as the checked
// options and the sample name, call no slot. Each connection needs both its widget and logic to
// exist already.
void WizardForm::connectLogic()
{
    connect(TabWidget, &QTabWidget::currentChanged, logic, &WWSlave::PageChanged);
    connect(SkipCharButton, &QPushButton::clicked, logic, &WWSlave::scb);
    connect(HoldCharButton, &QPushButton::clicked, logic, &WWSlave::hcb);
    connect(DropCharsUntilButton, &QPushButton::clicked, logic, &WWSlave::dcub);
    connect(HoldCharsUntilButton, &QPushButton::clicked, logic, &WWSlave::hcub);
    connect(InsertTextButton, &QPushButton::clicked, logic, &WWSlave::itb);
    connect(InsertTagButton, &QPushButton::clicked, logic, &WWSlave::imp3tb);
    connect(BigCharButton, &QPushButton::clicked, logic, &WWSlave::bcb);
    connect(LittleCharButton, &QPushButton::clicked, logic, &WWSlave::lcb);
    // The Close buttons of all pages share one slot, and the clicked signal doesn't say which page
    // it came from, so the slot has to find that out itself.
    connect(CloseButton, &QPushButton::clicked, logic, &WWSlave::addMOREandCLOSE);
    connect(CloseButton2, &QPushButton::clicked, logic, &WWSlave::addMOREandCLOSE);
    connect(CloseButton3, &QPushButton::clicked, logic, &WWSlave::addMOREandCLOSE);
    connect(CloseButton4, &QPushButton::clicked, logic, &WWSlave::addMOREandCLOSE);
    connect(CloseButton5, &QPushButton::clicked, logic, &WWSlave::addMOREandCLOSE);
    // The activated signal comes only when the user picks an entry, even the same one again, so
    // setting the index from code calls nothing. The textChanged signal below differs: it also
    // fires when code sets a new text, so a slot that writes to DateFormatEdit sets off
    // dateFormatChanged.
    connect(DateFormatList, &QComboBox::activated, logic, &WWSlave::dateFormatPicked);
    connect(DateFormatEdit, &QLineEdit::textChanged, logic, &WWSlave::dateFormatChanged);
    connect(InsertDateButton, &QPushButton::clicked, logic, &WWSlave::idb);
    // Pattern, replacement, sample name and the flags all lead to one slot, so a change to any of
    // them can be handled by working out the whole result afresh.
    for (QLineEdit *field : {LineEditPattern, LineEditRegexReplace, SampleName})
        connect(field, &QLineEdit::textChanged, logic, &WWSlave::regexChanged);
    for (QCheckBox *flag : {RegexIgnoreCase, RegexFirstOnly, RegexExtended})
        connect(flag, &QCheckBox::toggled, logic, &WWSlave::regexChanged);
    connect(EndAction, &QComboBox::activated, logic, &WWSlave::changed);
    connect(InterpretDir, &QComboBox::activated, logic, &WWSlave::changed);
    connect(Numbering, &QPushButton::clicked, logic, &WWSlave::nb);
    connect(LineEditFind, &QLineEdit::textChanged, logic, &WWSlave::tab2);
    connect(LineEditReplace, &QLineEdit::textChanged, logic, &WWSlave::tab2);
    connect(undoThis, &QPushButton::clicked, logic, &WWSlave::undothis);
    connect(undoAll, &QPushButton::clicked, logic, &WWSlave::undoall);
    for (QRadioButton *r :
         {RadioButton1_w3, RadioButton2_w3, RadioButton3_w3, RadioButton5_w3, RadioButton4_w3,
          RadioButton6_w3, RadioButton7_w3, RadioButton8_w3, RadioButton9_w3, RadioButton10_w3}) {
        // A click on a button that was off sends toggled and then clicked, so caseChanged runs
        // twice for one choice and must give the same result both times. A click on the button
        // already chosen sends only clicked.
        connect(r, &QRadioButton::clicked, logic, &WWSlave::caseChanged);
        // A change by keyboard or screen reader clicks nothing; the new state is what counts.
        connect(r, &QRadioButton::toggled, logic, [this](bool on) {
            // Choosing a button also switches the former one off, which sends toggled with false;
            // that half of the change is ignored.
            if (on)
                logic->caseChanged();
        });
    }
}
