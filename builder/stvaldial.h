#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// Asks for the start value of a numbering element.
class stValDial : public QDialog {
    Q_OBJECT
public:
    explicit stValDial(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                       Qt::WindowFlags fl = {});

    // Set by OK; a dialog closed any other way keeps 0, which means numbering from 0.
    int startValue = 0;
    QLabel *textLabel1;
    QSpinBox *spinBox;
    QPushButton *pushButton;

public slots:
    void push();
};
