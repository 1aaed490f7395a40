// STUB: widgets without layout, images or connections; the main-window work replaces it.
#include "ui/mainwidget.h"

#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "workflow/keslave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

MainWidget::MainWidget(QWidget *parent, const char *name, Qt::WindowFlags f) : QWidget(parent, f)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("File Quillet by Kestor"));
    resize(720, 423);
    dirView = new DirectoryView(this, nullptr, false, this);
    Recursive = new QCheckBox(this);
    Recursive->setObjectName(QStringLiteral("Recursive"));
    AboutButton = new QPushButton(this);
    AboutButton->setObjectName(QStringLiteral("AboutButton"));
    HelpButton = new QPushButton(this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    TextLabel3 = new QLabel(this);
    ControlString = new QComboBox(this);
    ControlString->setObjectName(QStringLiteral("ControlString"));
    ControlString->setEditable(true);
    GroupBox2 = new QGroupBox(this);
    TextLabel1 = new QLabel(GroupBox2);
    FilterLineEdit = new QLineEdit(GroupBox2);
    FilterLineEdit->setObjectName(QStringLiteral("FilterLineEdit"));
    SourceList = new ListBox(GroupBox2);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    SourceList->setSelectionMode(QAbstractItemView::MultiSelection);
    SourceList->insertItem("There is no opened directory.");
    FilterINV = new QPushButton(GroupBox2);
    FilterINV->setObjectName(QStringLiteral("FilterINV"));
    FilterOK = new QPushButton(GroupBox2);
    FilterOK->setObjectName(QStringLiteral("FilterOK"));
    OpenDirButton = new QToolButton(GroupBox2);
    OpenDirButton->setObjectName(QStringLiteral("OpenDirButton"));
    GroupBox1 = new QGroupBox(this);
    TargetList = new ListBox(GroupBox1);
    TargetList->setObjectName(QStringLiteral("TargetList"));
    TargetList->insertItem("There is not opened directory.");
    ShowUnsel = new QCheckBox(GroupBox1);
    ShowUnsel->setObjectName(QStringLiteral("ShowUnsel"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    CheckBox64 = new QCheckBox(this);
    CheckBox64->setObjectName(QStringLiteral("CheckBox64"));
    Wizard = new QToolButton(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    PixmapLabel1 = new QLabel(this);
    RenameButton = new QPushButton(this);
    RenameButton->setObjectName(QStringLiteral("RenameButton"));
    PixmapLabel2 = new QLabel(this);
    PixmapLabel3 = new QLabel(this);
    UselDirs = new QPushButton(GroupBox2);
    UselDirs->setObjectName(QStringLiteral("Usel-Dirs"));

    slave = new KeSlave(this);
    connect(ControlString, &QComboBox::editTextChanged, slave, &KeSlave::smodify);
    connect(RenameButton, &QPushButton::clicked, slave, &KeSlave::srename);
    connect(Wizard, &QToolButton::clicked, slave, &KeSlave::wizard);
    connect(HelpButton, &QPushButton::clicked, slave, &KeSlave::shelp);
    connect(AboutButton, &QPushButton::clicked, slave, &KeSlave::sabout);
}

MainWidget::~MainWidget() = default;

void MainWidget::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
