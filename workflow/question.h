#pragma once

#include "workflow/core/renameanswer.h"

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks what to do with a new name that is already taken. It only records the answer;
// the rename run reads the fields once the dialog has closed.
class Question : public QDialog {
    Q_OBJECT
public:
    explicit Question(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                      Qt::WindowFlags f = {});

    // Shows the taken path and offers the proposed name for editing (file-system bytes).
    void setConflict(const QByteArray &existingPath, const QByteArray &proposedName);
    // Names the file that is to get the taken name (file-system bytes).
    void setAsking(const QByteArray &path);

    // The name to use after "Use this name:" as bytes: the proposed bytes while the text is
    // unchanged, otherwise the typed text, where \xNN is the byte NN and \\ a backslash.
    QByteArray otherNameBytes() const;

    bool temporary = false;
    RenameAnswer::Action action = RenameAnswer::Action::Skip;
    bool forAll = false;
    QString otherName;

    QPushButton *AbortButton;
    QPushButton *owbutton;
    QPushButton *sbutton;
    QPushButton *owabutton;
    QPushButton *sabutton;
    QPushButton *othbutton;
    QFrame *Line;
    QFrame *Line2;
    QLabel *TempText;
    QPushButton *towbutton;
    QPushButton *towabutton;
    QLabel *filename;
    QLabel *UpText;
    QLineEdit *Le;
    QLabel *asking;

public slots:
    void s_owb();
    void s_sb();
    void s_owab();
    void s_sab();
    void s_towb();
    void s_towab();
    void s_ab();
    void s_oth();

private:
    QByteArray proposedBytes;
    void answer(bool temporaryAnswer, RenameAnswer::Action actionAnswer, bool forAllAnswer);
};
