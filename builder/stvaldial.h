#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// Asks for the start value of a numbering element, and for how many digits it has at least
// and the step it counts in (1 and 1 write today's plain number).
class stValDial : public QDialog {
    Q_OBJECT
public:
    explicit stValDial(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                       Qt::WindowFlags fl = {});

    // Set by OK, which accepts the dialog; Cancel, Escape and the close button reject it, and
    // then nothing is to be inserted.
    int startValue = 0;
    int width = 1;
    int step = 1;
    QLabel *textLabel1;
    QSpinBox *spinBox;
    QLabel *widthLabel;
    QSpinBox *widthBox;
    QLabel *stepLabel;
    QSpinBox *stepBox;
    QPushButton *pushButton;
    QPushButton *cancelButton;

public slots:
    void push();

private:
    // A label at y and the spin box under it, its buddy.
    QSpinBox *labelledSpinBox(QLabel *&label, const char *labelName, const QString &text,
                              const char *name, int y, int minimum, int maximum, int value);
};
