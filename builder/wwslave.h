#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class WizardForm;

// The builder's logic: composes one command from the builder window's widgets and, after every
// change, writes it (joined with the commands that stood there before) into the main window's
// control-string field, whose preview follows.
class WWSlave : public QObject {
    Q_OBJECT
public:
    explicit WWSlave(WizardForm *form);

    WizardForm *form;
    // 1 while composed holds the position-dependent command back to front.
    int reversed = 0;
    // The page that wrote composed last: 0 position-dependent, 1 find-replace, 2 case, 3 regex.
    int lastPage = 0;
    QString composed;
    QString earlierCommands;

public slots:
    int changed();
    int bcb();
    int lcb();
    int scb();
    int hcb();
    int dcub();
    int hcub();
    int itb();
    int imp3tb();
    int nb();
    int tab2();
    int addMOREandCLOSE();
    int PageChanged();
    int undothis();
    int undoall();
    int caseChanged();
    int regexChanged();
    // The date page: a common format picked, the format's codes edited, the date inserted.
    int dateFormatPicked(int item);
    int dateFormatChanged();
    int idb();

private:
    QComboBox *controlField() const;
    void publish(const QString &command);
    void publishJoined(const QString &command, bool concatenate);
    void reloadComposed();
    void appendElement(const QString &token);
    void refuse(const QString &message);
    void showComposed();
};
