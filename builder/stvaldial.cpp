/*
 * Lays out a small dialog of fixed size with three spin boxes and hands their values over in
 * public fields. The constructor builds the boxes through labelledSpinBox; OK runs push, which
 * copies the values and accepts, while Cancel rejects and leaves the fields untouched. Callers
 * therefore check the dialog's result before reading them.
 */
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

    spinBox =
        labelledSpinBox(textLabel1, "textLabel1", tr("Start value:"), "spinBox", 10, 0, 100000, 0);
    spinBox->setAccessibleName(tr("Start value"));
    widthBox = labelledSpinBox(widthLabel, "widthLabel", tr("Digits:"), "widthBox", 55, 1, 20, 1);
    widthBox->setToolTip(tr("More than 1 fills the number with zeros: 3 writes 007."));
    widthBox->setAccessibleName(tr("Digits"));
    // Zero and negative steps can be chosen too, so code that uses step must not expect a rising
    // count.
    stepBox =
        labelledSpinBox(stepLabel, "stepLabel", tr("Step:"), "stepBox", 100, -100000, 100000, 1);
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

QSpinBox *stValDial::labelledSpinBox(QLabel *&label, const char *labelName, const QString &text,
                                     const char *name, int y, int minimum, int maximum, int value)
{
    label = new QLabel(text, this);
    label->setObjectName(QLatin1String(labelName));
    label->setGeometry(50, y, 70, 20);
    auto *box = new QSpinBox(this);
    box->setObjectName(QLatin1String(name));
    // The range comes first because setValue clamps to the range in force, which is 0 to 99 in a
    // new spin box.
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setGeometry(50, y + 20, 70, 20);
    label->setBuddy(box);
    return box;
}

// The fields are filled before accept, because accept emits the dialog's signals and a slot
// connected to them may read the fields.
void stValDial::push()
{
    startValue = spinBox->value();
    width = widthBox->value();
    step = stepBox->value();
    accept();
}
