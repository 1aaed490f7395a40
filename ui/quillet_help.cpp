/*
 * Builds a help dialog from three small helpers that each create a child, name it and set its
 * rectangle. The constructor does all the work, top to bottom: the usage steps, the title, two
 * group boxes with their contents, the buttons and a closing hint. Each widget goes into a public
 * member as it is made, and Qt's parent chain owns it. Positions are plain pixel numbers, so
 * moving or widening one child means checking its neighbours by hand.
 */
#include "ui/quillet_help.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <tuple>

namespace {

// The parent owns the new label, so callers keep the pointer without deleting it. The rectangle is
// relative to that parent, which may be the dialog or a group box. No word wrap is set: a text
// that needs several lines has to bring its own line breaks.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    // The texts are the language's syntax ("<xxx>"), never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// A horizontal line is drawn at mid-height of its rectangle, so one 20 pixels high lines up with
// the middle of a label of the same y and height.
QFrame *makeLine(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setGeometry(geometry);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// One row of the element list: element, a line leading to x = 110, description from x = 120.
std::tuple<QLabel *, QFrame *, QLabel *>
makeRow(QWidget *parent, int y, const char *elementName, const QString &elementText, int elementX,
        int elementWidth, const char *lineName, int lineX, const char *descriptionName,
        const QString &descriptionText, int descriptionWidth)
{
    // A braced list is evaluated left to right, so the children are created as element, line,
    // description. The line's width follows from its start: lineX 40 gives 70 pixels and lineX 60
    // gives 50, both ending at 110, which leaves 10 pixels before the description.
    return {
        makeLabel(parent, elementName, elementText, QRect(elementX, y, elementWidth, 20)),
        makeLine(parent, lineName, QRect(lineX, y, 110 - lineX, 20)),
        makeLabel(parent, descriptionName, descriptionText, QRect(120, y, descriptionWidth, 20))};
}

} // namespace

Quillet_Help::Quillet_Help(QWidget *parent, const char *name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    // A null name, the default, falls back to the class name, so the object name is not left empty
    // by default.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("Quillet_Help"));
    setModal(modal);
    resize(564, 406);
    // Minimum and maximum equal the size just set, so the user cannot resize the window; a new
    // size has to be changed in all three calls.
    setMinimumSize(564, 406);
    setMaximumSize(564, 406);
    setWindowTitle(tr("Quillet Help"));

    // 570 is 6 more than the window's width, so the line runs through to the right edge.
    Line26 = makeLine(this, "Line26", QRect(0, 80, 570, 20));
    TextLabel2 = makeLabel(this, "TextLabel2", tr("Use:"), QRect(10, 0, 30, 20));
    TextLabel3 = makeLabel(this, "TextLabel3", tr("1. Open the directory"), QRect(50, 0, 200, 20));
    TextLabel4 = makeLabel(this, "TextLabel4", tr("2. Select the files in the Source List."),
                           QRect(50, 20, 210, 20));
    TextLabel5 = makeLabel(this, "TextLabel5", tr("3. Make a control string. (or use the builder)"),
                           QRect(50, 40, 260, 20));
    TextLabel6 =
        makeLabel(this, "TextLabel6", tr("4. Press the Rename button."), QRect(50, 60, 180, 20));
    Line13_2 = makeLine(this, "Line13_2", QRect(400, 30, 130, 20));
    TextLabel2_2 = makeLabel(this, "TextLabel2_2",
                             tr("Kestor <kestor@example.org>\n    https://quillet.example.org"),
                             QRect(370, 46, 200, 40));

    TextLabel1 = makeLabel(this, "TextLabel1", tr("Quillet by Kestor"), QRect(380, 10, 200, 20));
    // Starting from a copy of the label's own font keeps the family and changes only size and
    // weight.
    QFont titleFont(TextLabel1->font());
    titleFont.setPointSize(14);
    titleFont.setWeight(QFont::Bold);
    TextLabel1->setFont(titleFont);
    TextLabel1->setLineWidth(2);

    // The labels inside take this box as parent, so their places count from its corner: (10, 30)
    // in the box is (430, 130) in the dialog.
    GroupBox3 = new QGroupBox(this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(420, 100, 140, 110);
    GroupBox3->setTitle(tr("Find - Replace"));
    TextLabel26 = makeLabel(GroupBox3, "TextLabel26", tr("c- \"find\" - \"replace\""),
                            QRect(10, 30, 120, 20));
    TextLabel27 = makeLabel(GroupBox3, "TextLabel27", tr("or"), QRect(50, 50, 68, 20));
    TextLabel26_2 =
        makeLabel(GroupBox3, "TextLabel26_2", tr("c- 'find' - 'replace'"), QRect(10, 70, 120, 20));

    // The rows below step by 20 pixels from y = 20 to y = 260, and the last ends at 280 in a box
    // 300 high. One more row would end exactly on the box's lower edge.
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 100, 400, 300);
    GroupBox1->setTitle(tr("Position depend control string elements:"));

    // The element texts are the language's own syntax and stay as they are, except the
    // NUM placeholder.
    std::tie(TextLabel7, Line3, TextLabel18) =
        makeRow(GroupBox1, 20, "TextLabel7", QStringLiteral("+"), 20, 16, "Line3", 40,
                "TextLabel18", tr("Hold one character"), 120);
    // The tie takes the pointers in makeRow's order: element, line, description. The two labels
    // share a type, so swapping them would compile unnoticed; the name strings have to match the
    // members by hand as well.
    std::tie(TextLabel8, Line4, TextLabel19) =
        makeRow(GroupBox1, 40, "TextLabel8", QStringLiteral("-"), 20, 16, "Line4", 40,
                "TextLabel19", tr("Skip one character"), 110);
    std::tie(TextLabel9, Line3_2, TextLabel20) =
        makeRow(GroupBox1, 60, "TextLabel9", tr("+NUM"), 20, 40, "Line3_2", 60, "TextLabel20",
                tr("Hold more characters (NUM<9)"), 180);
    std::tie(TextLabel10, Line4_2, TextLabel21) =
        makeRow(GroupBox1, 80, "TextLabel10", tr("-NUM"), 20, 40, "Line4_2", 60, "TextLabel21",
                tr("Skip more characters (NUM<9)"), 180);
    std::tie(TextLabel11, Line3_3, TextLabel22) =
        makeRow(GroupBox1, 100, "TextLabel11", QStringLiteral("L"), 20, 16, "Line3_3", 40,
                "TextLabel22", tr("Convert to lowercase"), 120); // as wide as its uppercase twin
    std::tie(TextLabel12, Line4_3, TextLabel23) =
        makeRow(GroupBox1, 120, "TextLabel12", QStringLiteral("B"), 20, 16, "Line4_3", 40,
                "TextLabel23", tr("Convert to uppercase"), 120);
    // The element is 50 wide from x = 20, so its line starts at 70 instead of 40.
    std::tie(TextLabel2_3, Line14_2, TextLabel3_2) =
        makeRow(GroupBox1, 140, "TextLabel2_3", QStringLiteral("n[(start)]"), 20, 50, "Line14_2",
                70, "TextLabel3_2", tr("Toggle numbering tag.  [(optionally start value)]"), 270);
    std::tie(TextLabel13, Line13, TextLabel24) =
        makeRow(GroupBox1, 160, "TextLabel13", QStringLiteral(".*"), 20, 16, "Line13", 40,
                "TextLabel24", tr("Jump to the \".\" char (Hold characters)"), 220);
    std::tie(TextLabel14, Line4_4, TextLabel22_2) =
        makeRow(GroupBox1, 180, "TextLabel14", QStringLiteral(".!"), 20, 16, "Line4_4", 40,
                "TextLabel22_2", tr("Jump to the \".\" char (Skip characters)"), 220);
    std::tie(TextLabel15, Line14, TextLabel23_2) =
        makeRow(GroupBox1, 200, "TextLabel15", QStringLiteral("T[a|t|l|y|c]"), 20, 68, "Line14", 80,
                "TextLabel23_2", tr("Toggle mp3Tag (see the builder)"), 190);
    std::tie(TextLabel16, Line3_5, TextLabel24_2) =
        makeRow(GroupBox1, 220, "TextLabel16", QStringLiteral("*"), 20, 16, "Line3_5", 40,
                "TextLabel24_2", tr("Hold leaved chars. and close the control str."), 260);
    std::tie(TextLabel17, Line4_5, TextLabel25) =
        makeRow(GroupBox1, 240, "TextLabel17", QStringLiteral("!"), 20, 16, "Line4_5", 40,
                "TextLabel25", tr("Skip leaved chars. and close the control str."), 260);
    // This element starts at x = 10, unlike the rows above; 33 wide, it ends at 43, before its
    // line at 50.
    std::tie(TextLabel1_2, Line15, TextLabel2_4) =
        makeRow(GroupBox1, 260, "TextLabel1_2", QStringLiteral("<xxx>"), 10, 33, "Line15", 50,
                "TextLabel2_4", tr("Insert the \"xxx\" string."), 210);

    // The capital letter keeps this member from hiding QWidget::close(), which the connection
    // below names. Being created before the other button, it also comes first in the tab order.
    Close = new QPushButton(this);
    Close->setObjectName(QStringLiteral("Close"));
    Close->setGeometry(440, 350, 105, 29);
    Close->setText(tr("Close"));
    // It ends at y = 347, 3 pixels above the Close button. Its click is not connected in this
    // constructor.
    ReferenceButton = new QPushButton(tr("Full reference"), this);
    ReferenceButton->setObjectName(QStringLiteral("ReferenceButton"));
    ReferenceButton->setGeometry(440, 322, 105, 25);
    ReferenceButton->setToolTip(
        tr("Opens the complete description of the control-string language"));

    // The breaks in the text make six lines for a height of 90, about 15 pixels each; a
    // translation has to break its lines itself too.
    TextLabel3_3 = makeLabel(this, "TextLabel3_3",
                             tr("You can apply more than \none command in one step. \n"
                                "Just take a | sign \nbetween the commands. \nFor example:\n"
                                "  c-\"_\"-\"-\" | n< >*"),
                             QRect(420, 230, 130, 90));

    // Closing hides the dialog and does not delete it, as WA_DeleteOnClose is not set here; the
    // same object can be shown again.
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
}

// Nothing to release by hand: the base class deletes the child widgets.
Quillet_Help::~Quillet_Help() = default;
