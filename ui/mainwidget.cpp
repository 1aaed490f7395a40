/*
 * Builds the renaming window and wires its controls to KeSlave, which does the actual work. The
 * constructor runs in a fixed order: the widgets are created first, buildLayouts places them,
 * KeSlave is created, and connectSlave joins their signals to its slots. Accessible names, the Tab
 * order and the shortcuts follow, since they too need the finished widgets. Shortcuts for renaming
 * and opening go through the buttons, so both routes meet in the same connection. Qt's
 * parent-child ownership frees the widgets, while the logic object is deleted by the destructor.
 */
#include "ui/mainwidget.h"

#include "ui/accessibility.h"
#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "ui/startup.h"
#include "workflow/keslave.h"

#include "main_banner.xpm"
#include "main_builder.xpm"
#include "main_icon.xpm"
#include "main_openfolder.xpm"
#include "main_ornament.xpm"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's layouts have no margins and no spacing of their own: every gap is explicit.
constexpr int titleGap = 4;

// Given a widget, the new layout is installed on it and owned by it. Given none, it has no owner
// until addLayout puts it into another layout, so each one made that way must be added somewhere
// or it leaks.
template <class Layout> Layout *bareLayout(QWidget *on = nullptr)
{
    auto *layout = on ? new Layout(on) : new Layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

MainWidget::MainWidget(QWidget *parent, const char *name, Qt::WindowFlags f) : QWidget(parent, f)
{
    // A null name falls back to the default; fromLatin1 reads a given name one byte per character,
    // so UTF-8 names would come out wrong.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("File Quillet by Kestor"));
    installAccessibility();
    installPluralForms();

    // QPixmap needs the application object, so this window can be constructed only after
    // QApplication exists.
    const QPixmap icon(main_icon_xpm);
    const QPixmap openFolder(main_openfolder_xpm);
    const QPixmap builder(main_builder_xpm);
    const QPixmap banner(main_banner_xpm);
    const QPixmap ornament(main_ornament_xpm);
    // The images above needed no font; the folder tree below measures its header.
    awaitFontConfiguration();

    resize(720, 423);
    setWindowTitle(tr("File Quillet by Kestor"));
    setWindowIcon(icon);

    dirView = new DirectoryView(this, nullptr, false, this);
    dirView->setHeaderLabel(QStringLiteral("Name"));
    dirView->setIndentation(10);
    dirView->addDrives();
    dirView->setWindowTitle(QStringLiteral("Directory Browser"));
    dirView->setAllColumnsShowFocus(true);

    Recursive = new QCheckBox(tr("Recursive read subfolders"), this);
    Recursive->setObjectName(QStringLiteral("Recursive"));
    Recursive->setToolTip(tr("Recursive read the subdirectories and rename only files. If it's "
                             "off, the program will rename the directories too"));

    AboutButton = new QPushButton(tr("About"), this);
    AboutButton->setObjectName(QStringLiteral("AboutButton"));
    HelpButton = new QPushButton(tr("Help"), this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));

    TextLabel3 = new QLabel(tr("Control string:"), this);
    TextLabel3->setObjectName(QStringLiteral("TextLabel3"));

    ControlString = new QComboBox(this);
    ControlString->setObjectName(QStringLiteral("ControlString"));
    // Only an editable combo box has a line edit. nameForAccessibility and the Ctrl+L shortcut use
    // lineEdit() without a null check, so this must stay on.
    ControlString->setEditable(true);
    ControlString->addItem(QString());

    GroupBox2 = new QGroupBox(tr("These (selected) files will be renamed:"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    TextLabel1 = new QLabel(tr("Grep like filter:"), GroupBox2);
    TextLabel1->setObjectName(QStringLiteral("TextLabel1"));
    FilterLineEdit = new QLineEdit(GroupBox2);
    FilterLineEdit->setObjectName(QStringLiteral("FilterLineEdit"));

    SourceList = new ListBox(GroupBox2);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    // Multi-selection puts ListBox in its flag-per-row mode; the selection is then kept in its own
    // flags and not in Qt's selection ranges.
    SourceList->setSelectionMode(QAbstractItemView::MultiSelection);
    // The notice is an ordinary row, so count() is 1 before any directory is opened, and nothing
    // is added to entryDirectories for it here. toStdString gives UTF-8, as insertItem takes
    // bytes.
    SourceList->insertItem(tr("There is no opened directory.").toStdString());

    FilterINV = new QPushButton(tr("inv"), GroupBox2);
    FilterINV->setObjectName(QStringLiteral("FilterINV"));
    FilterINV->setToolTip(tr("Invert the selection in Source List"));
    FilterOK = new QPushButton(tr("ok"), GroupBox2);
    FilterOK->setObjectName(QStringLiteral("FilterOK"));
    FilterOK->setToolTip(tr("Activate filter"));

    OpenDirButton = new QToolButton(GroupBox2);
    OpenDirButton->setObjectName(QStringLiteral("OpenDirButton"));
    OpenDirButton->setText(QString());
    OpenDirButton->setToolTip(tr("Open the files of source directory "));
    OpenDirButton->setIcon(openFolder);
    // The style's default icon size could shrink the picture; its own size keeps it as drawn.
    OpenDirButton->setIconSize(openFolder.size());
    OpenDirButton->setCursor(Qt::ArrowCursor);

    GroupBox1 = new QGroupBox(tr("New filenames"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    TargetList = new ListBox(GroupBox1);
    TargetList->setObjectName(QStringLiteral("TargetList"));
    // Single selection leaves this list on Qt's selection model, without the per-row flags
    // SourceList uses.
    TargetList->setSelectionMode(QAbstractItemView::SingleSelection);
    TargetList->setCursor(Qt::ArrowCursor);
    TargetList->insertItem(tr("There is not opened directory.").toStdString());
    ShowUnsel = new QCheckBox(tr("Show unchangable items."), GroupBox1);
    ShowUnsel->setObjectName(QStringLiteral("ShowUnsel"));
    ShowUnsel->setToolTip(tr("Show the unselected files in the target list."));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));

    CheckBox64 =
        new QCheckBox(tr("Warn me if long filename found. (more than 64 characters)"), this);
    CheckBox64->setObjectName(QStringLiteral("CheckBox64"));
    CheckBox64->setToolTip(tr("This is useful if you want to write the data to CD"));

    Wizard = new QToolButton(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    Wizard->setText(QString());
    Wizard->setToolTip(tr("Control string builder (wizard)"));
    Wizard->setIcon(builder);
    Wizard->setIconSize(builder.size());
    Wizard->setMaximumSize(23, 23);

    PixmapLabel1 = new QLabel(this);
    PixmapLabel1->setObjectName(QStringLiteral("PixmapLabel1"));
    PixmapLabel1->setToolTip(QStringLiteral("https://quillet.example.org/"));
    PixmapLabel1->setPixmap(banner);
    // The banner is stretched to whatever size the label gets, without keeping its proportions.
    PixmapLabel1->setScaledContents(true);

    RenameButton = new QPushButton(tr("Rename!"), this);
    RenameButton->setObjectName(QStringLiteral("RenameButton"));
    RenameButton->setToolTip(tr("Rename the files in source list to the target list."));
    RenameButton->setMinimumSize(80, 30);

    PixmapLabel2 = new QLabel(this);
    PixmapLabel2->setObjectName(QStringLiteral("PixmapLabel2"));
    PixmapLabel2->setPixmap(ornament);
    PixmapLabel2->setScaledContents(true);
    PixmapLabel2->setMinimumSize(30, 30);
    // Kept square: stretched by the row's height the drawing would read as a smear.
    PixmapLabel2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PixmapLabel3 = new QLabel(this);
    PixmapLabel3->setObjectName(QStringLiteral("PixmapLabel3"));
    PixmapLabel3->setPixmap(ornament);
    PixmapLabel3->setScaledContents(true);
    PixmapLabel3->setMinimumSize(30, 30);
    PixmapLabel3->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    UselDirs = new QPushButton(tr("Usel-Dirs"), GroupBox2);
    // The object name has a hyphen that the member name lacks, so a findChild lookup or a style
    // sheet must use "Usel-Dirs".
    UselDirs->setObjectName(QStringLiteral("Usel-Dirs"));
    UselDirs->setToolTip(tr("Uselect the directories in the list"));

    MarkSummary = new QLabel(GroupBox1);
    MarkSummary->setObjectName(QStringLiteral("MarkSummary"));
    MarkSummary->setTextFormat(Qt::PlainText);
    MarkSummary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long reason is cut, not let to widen the window; the tool tip holds all of it.
    MarkSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // All widgets placed by the layouts must exist by now, because buildLayouts uses the member
    // pointers as they are.
    buildLayouts();

    // Created after the widgets because it works through this window's members, and before
    // connectSlave, which needs it as the receiver.
    slave = new KeSlave(this);
    // Whoever deletes the logic object first, it is deleted once.
    connect(slave, &QObject::destroyed, this, [this] { slave = nullptr; });
    connectSlave();

    nameForAccessibility();
    orderForKeyboard();
    installShortcuts();
}

// Tab goes as the eye reads: the folder column, then the right one from top to bottom, each
// row from left to right. Return or Enter presses a focused button, as Space does.
void MainWidget::orderForKeyboard()
{
    // Without this list Tab would follow the order of creation, where UselDirs, for example, comes
    // after RenameButton. A new control that takes focus needs a place here as well as in
    // buildLayouts.
    const QList<QWidget *> order{dirView,       Recursive,      HelpButton,    AboutButton,
                                 OpenDirButton, FilterLineEdit, FilterOK,      FilterINV,
                                 UselDirs,      SourceList,     ControlString, Wizard,
                                 RenameButton,  TargetList,     ShowUnsel,     CheckBox64};
    // Each call links one neighbouring pair, and the pairs must be set from front to back to form
    // one chain: the 16 widgets take 15 calls, the first putting Recursive after dirView.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // A tool button takes focus only by Tab unless told otherwise; strong focus lets a click give
    // it focus too.
    for (QToolButton *button : {OpenDirButton, Wizard})
        button->setFocusPolicy(Qt::StrongFocus);
    // Outside a QDialog autoDefault starts off, and a push button ignores Return and Enter without
    // it. The search also goes down into the group boxes, but finds only buttons that exist when
    // it runs.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(true);
}

// The main actions have keys of their own (listed in the README and the manual page).
void MainWidget::installShortcuts()
{
    // The shortcut belongs to the window and works while the window is active, whichever child has
    // the focus. Taking the slot as auto lets each call pass a lambda of its own type.
    const auto onKey = [this](const char *objectName, QKeySequence keys, auto slot) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setObjectName(QString::fromLatin1(objectName));
        connect(shortcut, &QShortcut::activated, this, slot);
        return shortcut;
    };
    // animateClick shows the button going down and then emits clicked, which connectSlave ties to
    // srename. It does nothing on a disabled button, so disabling the button also disables its
    // shortcut. Return and the keypad's Enter are different keys to Qt, hence the second shortcut
    // below.
    onKey("RenameShortcut", QKeySequence(Qt::CTRL | Qt::Key_Return),
          [this] { RenameButton->animateClick(); });
    onKey("RenameEnterShortcut", QKeySequence(Qt::CTRL | Qt::Key_Enter),
          [this] { RenameButton->animateClick(); });
    onKey("ControlStringShortcut", QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        ControlString->setFocus(Qt::ShortcutFocusReason);
        ControlString->lineEdit()->selectAll();
    });
    onKey("FilterShortcut", QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        FilterLineEdit->setFocus(Qt::ShortcutFocusReason);
        FilterLineEdit->selectAll();
    });
    onKey("OpenShortcut", QKeySequence(Qt::CTRL | Qt::Key_O),
          [this] { OpenDirButton->animateClick(); });
    // The lambda reads slave when the key is pressed, not when the shortcut is made, so it sees
    // the null left behind once the logic object is gone.
    onKey("RereadShortcut", QKeySequence(Qt::Key_F5), [this] {
        if (slave)
            slave->reread();
    });
}

// The logic object has no parent; the window it serves takes it along.
MainWidget::~MainWidget()
{
    // This runs before QWidget's destructor deletes the child widgets, so they still exist while
    // KeSlave is destroyed. If it was deleted earlier, the destroyed handler has set slave to null
    // and the delete does nothing.
    delete slave;
}

// What a screen reader calls the controls whose text alone would not say it, or that have none.
void MainWidget::nameForAccessibility()
{
    dirView->setAccessibleName(tr("Folders"));
    OpenDirButton->setAccessibleName(tr("Open directory"));
    Wizard->setAccessibleName(tr("Control-string builder"));
    TextLabel3->setBuddy(ControlString);
    ControlString->setAccessibleName(tr("Control string"));
    // The combo box and its line edit are separate widgets with separate accessible names. Turning
    // setEditable off and on again would create a new line edit without this one.
    ControlString->lineEdit()->setAccessibleName(tr("Control string"));
    TextLabel1->setBuddy(FilterLineEdit);
    FilterLineEdit->setAccessibleName(tr("Grep like filter"));
    FilterOK->setAccessibleName(tr("Apply filter"));
    FilterINV->setAccessibleName(tr("Invert the selection"));
    UselDirs->setAccessibleName(tr("Unselect directories"));
    SourceList->setAccessibleName(tr("Files to rename"));
    TargetList->setAccessibleName(tr("New file names"));
    ProgressBar->setAccessibleName(tr("Rename progress"));
    for (QLabel *image : {PixmapLabel1, PixmapLabel2, PixmapLabel3})
        markDecorative(image);
}

// Three layouts are installed on widgets: the window and the two group boxes. The rest are nested
// in them through addLayout, which also passes ownership. What goes into a group box's layout was
// created with that box as its parent, so a widget moved between boxes should change in both
// places.
void MainWidget::buildLayouts()
{
    mainLayout = bareLayout<QHBoxLayout>(this);
    leftColumn = bareLayout<QVBoxLayout>();
    rightColumn = bareLayout<QVBoxLayout>();
    topRow = bareLayout<QHBoxLayout>();
    controlRow = bareLayout<QHBoxLayout>();
    bottomRow = bareLayout<QHBoxLayout>();
    newNamesLayout = bareLayout<QHBoxLayout>(GroupBox1);
    sourceLayout = bareLayout<QHBoxLayout>(GroupBox2);
    newNamesColumn = bareLayout<QVBoxLayout>();
    sourceColumn = bareLayout<QVBoxLayout>();
    filterRow = bareLayout<QHBoxLayout>();

    mainLayout->addSpacing(4);
    // Stretch factors share the width left after the fixed gaps, as far as minimum sizes allow. At
    // 720 wide the gaps take 4 + 6 + 4, leaving 706: 2/8 or about 176 for the folders and 6/8 or
    // about 530 for the right column.
    mainLayout->addLayout(leftColumn, 2);
    mainLayout->addSpacing(6);
    mainLayout->addLayout(rightColumn, 6);
    mainLayout->addSpacing(4);

    leftColumn->addSpacing(4);
    leftColumn->addWidget(dirView);
    leftColumn->addSpacing(4);
    leftColumn->addWidget(Recursive);
    leftColumn->addSpacing(8);

    rightColumn->addSpacing(2);
    // The stretches in this column add up to 17 (1 + 6 + 2 + 6 + 2), so each group box gets 6/17
    // of the spare height and the two lists stay level. TextLabel3 has no stretch and keeps its
    // natural height.
    rightColumn->addLayout(topRow, 1);
    rightColumn->addSpacing(4);
    rightColumn->addWidget(GroupBox2, 6);
    rightColumn->addSpacing(3);
    rightColumn->addWidget(TextLabel3);
    rightColumn->addLayout(controlRow, 2);
    rightColumn->addSpacing(5);
    rightColumn->addWidget(GroupBox1, 6);
    rightColumn->addSpacing(5);
    rightColumn->addLayout(bottomRow, 2);
    rightColumn->addSpacing(4);

    topRow->addWidget(PixmapLabel1, 4);
    topRow->addSpacing(40);
    topRow->addWidget(HelpButton, 1);
    topRow->addSpacing(4);
    topRow->addWidget(AboutButton, 1);

    sourceLayout->addSpacing(8);
    sourceLayout->addLayout(sourceColumn);
    sourceLayout->addSpacing(8);

    // A group box keeps its title clear of its layout itself, so the gap under the title is
    // only a small one.
    sourceColumn->addSpacing(titleGap);
    sourceColumn->addLayout(filterRow);
    sourceColumn->addSpacing(5);
    sourceColumn->addWidget(SourceList);
    sourceColumn->addSpacing(5);

    filterRow->addSpacing(5);
    filterRow->addWidget(OpenDirButton);
    filterRow->addSpacing(40);
    filterRow->addWidget(TextLabel1);
    filterRow->addSpacing(5);
    // No item in this row has a stretch factor; the line edit takes the spare width because its
    // size policy is the expanding one.
    filterRow->addWidget(FilterLineEdit);
    filterRow->addSpacing(5);
    filterRow->addWidget(FilterOK);
    filterRow->addSpacing(10);
    filterRow->addWidget(FilterINV);
    filterRow->addSpacing(10);
    filterRow->addWidget(UselDirs);
    filterRow->addSpacing(10);

    controlRow->addSpacing(8);
    // The combo box gets nearly all the spare width: the builder button cannot grow past its 23
    // pixel maximum and the two ornaments have a fixed size.
    controlRow->addWidget(ControlString, 10);
    controlRow->addSpacing(4);
    controlRow->addWidget(Wizard, 1);
    controlRow->addSpacing(10);
    controlRow->addWidget(PixmapLabel2, 1);
    controlRow->addSpacing(4);
    controlRow->addWidget(RenameButton, 1);
    controlRow->addSpacing(4);
    controlRow->addWidget(PixmapLabel3, 1);
    controlRow->addSpacing(8);

    newNamesLayout->addSpacing(8);
    newNamesLayout->addLayout(newNamesColumn);
    newNamesLayout->addSpacing(8);

    newNamesColumn->addSpacing(titleGap);
    newNamesColumn->addWidget(TargetList, 8);
    newNamesColumn->addSpacing(5);
    newNamesFooter = bareLayout<QHBoxLayout>();
    newNamesFooter->addWidget(ShowUnsel);
    newNamesFooter->addSpacing(10);
    // The summary ignores its own text width, so it needs this stretch to receive the space the
    // check box leaves.
    newNamesFooter->addWidget(MarkSummary, 1);
    newNamesColumn->addLayout(newNamesFooter, 1);
    newNamesColumn->addSpacing(6);

    bottomRow->addSpacing(8);
    bottomRow->addWidget(CheckBox64, 2);
    bottomRow->addSpacing(30);
    bottomRow->addWidget(ProgressBar, 1);
    bottomRow->addSpacing(4);
}

// Needs a live slave and finished widgets. Slots tied to the same signal run in the order they are
// connected here, and some pairs below depend on that.
void MainWidget::connectSlave()
{
    connect(FilterOK, &QPushButton::clicked, slave, &KeSlave::sfilter);
    // Return in the filter field applies it, as the ok button beside it does.
    connect(FilterLineEdit, &QLineEdit::returnPressed, slave, &KeSlave::sfilter);
    // Connected ahead of smodify so that the selection is already inverted when smodify runs.
    // Swapped, smodify would work from the old selection.
    connect(FilterINV, &QPushButton::clicked, SourceList, &ListBox::invertSelection);
    connect(FilterINV, &QPushButton::clicked, slave, &KeSlave::smodify);
    connect(HelpButton, &QPushButton::clicked, slave, &KeSlave::shelp);
    connect(AboutButton, &QPushButton::clicked, slave, &KeSlave::sabout);
    connect(OpenDirButton, &QToolButton::clicked, slave, &KeSlave::open_from_dialog);
    connect(ControlString, &QComboBox::editTextChanged, slave, &KeSlave::smodify);
    // activated also reports choosing the entry that is already shown, which changes no text.
    // Choosing a different one emits editTextChanged as well, so smodify can run twice for one
    // choice and must bear repeating.
    connect(ControlString, qOverload<int>(&QComboBox::activated), slave, &KeSlave::smodify);
    connect(RenameButton, &QPushButton::clicked, slave, &KeSlave::srename);
    connect(SourceList, &ListBox::mouseButtonClicked, SourceList, &ListBox::ensureCurrentVisible);
    connect(SourceList, &ListBox::mouseButtonClicked, slave, &KeSlave::smodify);
    // Space and screen readers report through this signal and clicks through mouseButtonClicked,
    // so both are needed for smodify to follow each way of toggling a row.
    connect(SourceList, &ListBox::userToggled, slave, &KeSlave::smodify);
    // toggled, not clicked: the keyboard and a screen reader's toggle change it too.
    connect(ShowUnsel, &QCheckBox::toggled, slave, &KeSlave::smodify);
    connect(Wizard, &QToolButton::clicked, slave, &KeSlave::wizard);
    connect(UselDirs, &QPushButton::clicked, slave, &KeSlave::unseldirs);
    connect(SourceList, &ListBox::rightButtonClicked, slave, &KeSlave::popp);
}

// Receives only keys that the focused child did not accept.
void MainWidget::keyPressEvent(QKeyEvent *event)
{
    // 0 stands for any other key, which goes on to QWidget. Modifiers are not looked at, so
    // Ctrl+F2 counts as F2.
    const int step = event->key() == Qt::Key_F2 ? 1 : event->key() == Qt::Key_F3 ? -1 : 0;
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Starts from the application's font, not this widget's, since that is the one set again
    // below: at 10 points F2 gives 11 and F3 gives 9. A font sized in pixels reports a point size
    // of -1, so either key gives 0 or -2 and the check below leaves it unchanged.
    QFont font = QApplication::font();
    // A font refuses sizes below 1 point, so F3 at 1 point leaves it there.
    if (font.pointSize() + step < 1)
        return;
    font.setPointSize(font.pointSize() + step);
    QApplication::setFont(font);
}
