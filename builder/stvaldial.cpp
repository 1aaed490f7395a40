#include "builder/stvaldial.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

stValDial::stValDial(QWidget *parent, const char *name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("stValDial"));
    setModal(modal);
    resize(QSize(126, 92).expandedTo(minimumSizeHint()));
    setMinimumSize(126, 92);
    setMaximumSize(126, 92);
    setWindowTitle(tr(" "));

    textLabel1 = new QLabel(tr("Start value:"), this);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    textLabel1->setGeometry(30, 10, 70, 20);

    spinBox = new QSpinBox(this);
    spinBox->setObjectName(QStringLiteral("spinBox"));
    spinBox->setRange(0, 100000);
    spinBox->setSingleStep(1);
    spinBox->setValue(0);
    spinBox->setGeometry(30, 30, 70, 20);
    textLabel1->setBuddy(spinBox);
    spinBox->setAccessibleName(tr("Start value"));

    pushButton = new QPushButton(tr("OK"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(20, 60, 90, 25);

    connect(pushButton, &QPushButton::clicked, this, &stValDial::push);
}

void stValDial::push()
{
    startValue = spinBox->value();
    close();
}
