#include "builder/stvaldial.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

stValDial::stValDial(QWidget *parent, const char *name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("stValDial"));
    setModal(modal);
    // Wider than the original's 126 pixels: Cancel stands beside OK.
    resize(QSize(170, 192).expandedTo(minimumSizeHint()));
    setMinimumSize(170, 192);
    setMaximumSize(170, 192);
    setWindowTitle(tr(" "));

    textLabel1 = new QLabel(tr("Start value:"), this);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    textLabel1->setGeometry(50, 10, 70, 20);

    spinBox = new QSpinBox(this);
    spinBox->setObjectName(QStringLiteral("spinBox"));
    spinBox->setRange(0, 100000);
    spinBox->setSingleStep(1);
    spinBox->setValue(0);
    spinBox->setGeometry(50, 30, 70, 20);
    textLabel1->setBuddy(spinBox);
    spinBox->setAccessibleName(tr("Start value"));

    widthLabel = new QLabel(tr("Digits:"), this);
    widthLabel->setObjectName(QStringLiteral("widthLabel"));
    widthLabel->setGeometry(50, 55, 70, 20);
    widthBox = new QSpinBox(this);
    widthBox->setObjectName(QStringLiteral("widthBox"));
    widthBox->setRange(1, 20);
    widthBox->setValue(1);
    widthBox->setGeometry(50, 75, 70, 20);
    widthBox->setToolTip(tr("More than 1 fills the number with zeros: 3 writes 007."));
    widthLabel->setBuddy(widthBox);
    widthBox->setAccessibleName(tr("Digits"));

    stepLabel = new QLabel(tr("Step:"), this);
    stepLabel->setObjectName(QStringLiteral("stepLabel"));
    stepLabel->setGeometry(50, 100, 70, 20);
    stepBox = new QSpinBox(this);
    stepBox->setObjectName(QStringLiteral("stepBox"));
    stepBox->setRange(-100000, 100000);
    stepBox->setValue(1);
    stepBox->setGeometry(50, 120, 70, 20);
    stepLabel->setBuddy(stepBox);
    stepBox->setAccessibleName(tr("Step"));

    pushButton = new QPushButton(tr("OK"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(8, 155, 74, 25);
    pushButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(88, 155, 74, 25);

    connect(pushButton, &QPushButton::clicked, this, &stValDial::push);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void stValDial::push()
{
    startValue = spinBox->value();
    width = widthBox->value();
    step = stepBox->value();
    accept();
}
