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

    // Set by OK; a dialog closed any other way keeps 0, which means numbering from 0.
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

public slots:
    void push();
};
