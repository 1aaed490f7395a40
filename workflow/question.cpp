/*
 * Builds the dialog shown when a rename would produce a name that already exists, and turns the
 * pressed button into an answer. setConflict and setAsking fill in the names. Each button has a
 * slot that passes its choice to answer, which stores temporary, action and forAll and closes the
 * dialog. A name typed by the user is kept in otherName as text, and otherNameBytes gives it back
 * as bytes for the file system.
 */
#include "workflow/question.h"

#include "workflow/core/displayname.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "question.xpm"

Question::Question(QWidget *parent, const char *name, bool modal, Qt::WindowFlags f)
    : QDialog(parent, f)
{
    // A null name is allowed and falls back to "Question".
    setObjectName(name ? QString::fromUtf8(name) : QStringLiteral("Question"));
    setModal(modal);
    setWindowTitle(tr("Warning"));
    setWindowIcon(QPixmap(question_xpm));
    // One line more than the original layout: the file that wants the name.
    resize(407, 210);

    TempText = new QLabel(this);
    TempText->setObjectName(QStringLiteral("TempText"));
    TempText->setGeometry(10, 112, 200, 44);
    TempText->setText(tr("Overwrite with temporally filename:\nUse if you do case conversion \non "
                         "non case sensitive filesystem"));

    filename = new QLabel(this);
    filename->setObjectName(QStringLiteral("filename"));
    filename->setGeometry(10, 26, 387, 20);
    // A name such as <b>x</b> is a name, not markup.
    filename->setTextFormat(Qt::PlainText);
    filename->setText(QStringLiteral("FILE"));

    UpText = new QLabel(this);
    UpText->setObjectName(QStringLiteral("UpText"));
    UpText->setGeometry(10, 6, 387, 20);
    UpText->setText(tr("The program generated an existing filename:"));

    Line = new QFrame(this);
    Line->setObjectName(QStringLiteral("Line"));
    Line->setGeometry(0, 104, 407, 10);
    Line->setFrameShape(QFrame::HLine);
    Line->setFrameShadow(QFrame::Sunken);

    // The dialog is the parent and so deletes the buttons. There is no layout: places are fixed,
    // and a longer text does not widen its button.
    const auto makeButton = [this](const char *objectName, const QString &text, const QString &tip,
                                   QRect place) {
        auto *button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setGeometry(place);
        button->setText(text);
        if (!tip.isEmpty())
            button->setToolTip(tip);
        return button;
    };
    // The row of five, Overwrite ... Abort from the left, created right to left. The widths
    // fit the texts at the program's 8-point font.
    AbortButton =
        makeButton("AbortButton", tr("Abort"), tr("Abort renaming. Don't do any other rename."),
                   QRect(327, 70, 70, 30));
    // Neighbours in this row are 4 pixels apart: this button ends at 252 + 71 = 323 and Abort
    // starts at 327. A new width means moving the others, within the dialog's 407.
    sabutton =
        makeButton("sabutton", tr("Skip All"),
                   tr("Skip all problematic file but rename the others"), QRect(252, 70, 71, 30));
    owabutton = makeButton("owabutton", tr("Overwrite All"), tr("Force rename for all file"),
                           QRect(148, 70, 100, 30));
    sbutton = makeButton("sbutton", tr("Skip"), tr("Don't touch this file"), QRect(86, 70, 58, 30));
    owbutton = makeButton("owbutton", tr("Overwrite"), tr("Force rename this file"),
                          QRect(10, 70, 72, 30));
    towabutton = makeButton("towabutton", tr("T Overwrite All"),
                            tr("Rename each files to quillet_temp then rename to the target name"),
                            QRect(297, 124, 100, 22));
    towbutton = makeButton("towbutton", tr("T Overwrite"),
                           tr("Rename this file to quillet_temp then rename to the target name"),
                           QRect(212, 124, 81, 22));

    Line2 = new QFrame(this);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->setGeometry(0, 158, 407, 10);
    Line2->setFrameShape(QFrame::HLine);
    Line2->setFrameShadow(QFrame::Sunken);

    othbutton = makeButton("othbutton", tr("Use this name:"), QString(), QRect(10, 175, 95, 25));

    Le = new QLineEdit(this);
    Le->setObjectName(QStringLiteral("Le"));
    Le->setGeometry(110, 177, 287, 22);
    Le->setAccessibleName(tr("New name"));

    // Sits right below the file name, so the three lines read as one sentence: an existing
    // filename was generated, its path, "as the new name of" the file. It stays empty until
    // setAsking is called.
    asking = new QLabel(this);
    asking->setObjectName(QStringLiteral("asking"));
    asking->setGeometry(10, 46, 387, 20);
    asking->setTextFormat(Qt::PlainText);

    // Tab goes as the eye reads, left to right and down, not in the order of creation.
    const QList<QWidget *> order{owbutton,  sbutton,    owabutton, sabutton, AbortButton,
                                 towbutton, towabutton, othbutton, Le};
    // Each call links a widget to the one before it, hence the start at 1; nine widgets take eight
    // links, made from first to last so the chain holds. A widget added to the dialog needs a
    // place in the list above.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(owbutton, &QPushButton::clicked, this, &Question::s_owb);
    connect(sbutton, &QPushButton::clicked, this, &Question::s_sb);
    connect(owabutton, &QPushButton::clicked, this, &Question::s_owab);
    connect(sabutton, &QPushButton::clicked, this, &Question::s_sab);
    connect(towbutton, &QPushButton::clicked, this, &Question::s_towb);
    connect(towabutton, &QPushButton::clicked, this, &Question::s_towab);
    connect(AbortButton, &QPushButton::clicked, this, &Question::s_ab);
    connect(othbutton, &QPushButton::clicked, this, &Question::s_oth);
}

void Question::setConflict(const QByteArray &existingPath, const QByteArray &proposedName)
{
    filename->setText(
        displayName(std::string_view(existingPath.constData(), size_t(existingPath.size()))));
    // The field holds only the display form of the name. The original bytes are kept beside it, so
    // that a name left unedited can be returned exactly.
    proposedBytes = proposedName;
    Le->setText(
        displayName(std::string_view(proposedName.constData(), size_t(proposedName.size()))));
}

void Question::setAsking(const QByteArray &path)
{
    asking->setText(tr("as the new name of %1")
                        .arg(displayName(std::string_view(path.constData(), size_t(path.size())))));
}

QByteArray Question::otherNameBytes() const
{
    // Compares in display form, since that is what the field was given. If the user left the
    // proposal as it was, its own bytes go back, with no conversion from text that might alter
    // them.
    if (!proposedBytes.isNull() &&
        otherName ==
            displayName(std::string_view(proposedBytes.constData(), size_t(proposedBytes.size()))))
        return proposedBytes;
    return QByteArray::fromStdString(displayNameBytes(otherName));
}

// The three fields are set together, so nothing is left over from an earlier question, and before
// close(), so they are ready when the dialog ends. close() rejects a QDialog whichever button was
// pressed; the result code therefore can't tell the answers apart, only these fields can.
void Question::answer(bool temporaryAnswer, RenameAnswer::Action actionAnswer, bool forAllAnswer)
{
    temporary = temporaryAnswer;
    action = actionAnswer;
    forAll = forAllAnswer;
    close();
}

void Question::s_owb()
{
    answer(false, RenameAnswer::Action::Overwrite, false);
}
void Question::s_sb()
{
    answer(false, RenameAnswer::Action::Skip, false);
}
void Question::s_owab()
{
    answer(false, RenameAnswer::Action::Overwrite, true);
}
void Question::s_sab()
{
    answer(false, RenameAnswer::Action::Skip, true);
}
// The two "T" buttons have no action of their own: they are Overwrite with temporary set, so code
// that looks at action alone would take them for a plain overwrite.
void Question::s_towb()
{
    answer(true, RenameAnswer::Action::Overwrite, false);
}
void Question::s_towab()
{
    answer(true, RenameAnswer::Action::Overwrite, true);
}
void Question::s_ab()
{
    // forAll is true because Abort ends the whole run, not just this file.
    answer(false, RenameAnswer::Action::Abort, true);
}

void Question::s_oth()
{
    // Read before answer closes the dialog. forAll is false below, as one typed name can serve
    // only one file.
    otherName = Le->text();
    if (otherName.isNull())
        otherName = QLatin1String(""); // set, even when emptied
    answer(false, RenameAnswer::Action::UseOtherName, false);
}
