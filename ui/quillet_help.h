/*
 * Declares a dialog whose labels, lines and buttons are all public raw pointers. The constructor
 * assigns them and the dialog owns them through Qt's parent chain, so other code may use or
 * connect them while the dialog lives but must not keep them longer.
 */
#pragma once

#include <QDialog>

// Names are enough for pointer members; code that calls into one of these widgets includes its Qt
// header itself.
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

// The reference card for the control-string language: a fixed-size window without layouts,
// every child at its place.
class Quillet_Help : public QDialog {
    Q_OBJECT
public:
    // modal only sets the window's modality; showing the dialog is left to the caller.
    explicit Quillet_Help(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                          Qt::WindowFlags fl = {});
    ~Quillet_Help() override;

    QFrame *Line26;
    QLabel *TextLabel2;
    QLabel *TextLabel3;
    QLabel *TextLabel4;
    QLabel *TextLabel5;
    QLabel *TextLabel6;
    QFrame *Line13_2;
    QLabel *TextLabel2_2;
    QLabel *TextLabel1;
    QGroupBox *GroupBox3;
    QLabel *TextLabel26;
    QLabel *TextLabel27;
    QLabel *TextLabel26_2;
    QGroupBox *GroupBox1;
    // From here to TextLabel2_4 the members come in threes, one row each: element, line,
    // description, all children of GroupBox1.
    QLabel *TextLabel7;
    QFrame *Line3;
    QLabel *TextLabel18;
    QLabel *TextLabel8;
    QFrame *Line4;
    QLabel *TextLabel19;
    QLabel *TextLabel9;
    QFrame *Line3_2;
    QLabel *TextLabel20;
    QLabel *TextLabel10;
    QFrame *Line4_2;
    QLabel *TextLabel21;
    QLabel *TextLabel11;
    QFrame *Line3_3;
    QLabel *TextLabel22;
    QLabel *TextLabel12;
    QFrame *Line4_3;
    QLabel *TextLabel23;
    QLabel *TextLabel2_3;
    QFrame *Line14_2;
    QLabel *TextLabel3_2;
    QLabel *TextLabel13;
    QFrame *Line13;
    QLabel *TextLabel24;
    QLabel *TextLabel14;
    QFrame *Line4_4;
    QLabel *TextLabel22_2;
    QLabel *TextLabel15;
    QFrame *Line14;
    QLabel *TextLabel23_2;
    QLabel *TextLabel16;
    QFrame *Line3_5;
    QLabel *TextLabel24_2;
    QLabel *TextLabel17;
    QFrame *Line4_5;
    QLabel *TextLabel25;
    QLabel *TextLabel1_2;
    QFrame *Line15;
    QLabel *TextLabel2_4;
    QPushButton *Close;
    // Opens the installed reference of the whole language (KeSlave connects it).
    QPushButton *ReferenceButton;
    QLabel *TextLabel3_3;
};
