/*
 * Checks the dialog that asks what to do when a rename meets a name already taken: its look, its
 * focus order, and the answer it leaves behind for each way of closing it. Most answers are tested
 * by giving the dialog a conflict with setConflict(), running it modally through runAnswered(),
 * which acts on it from inside its event loop, and reading its public fields after it has closed.
 * The tables for the typed name also fix how raw file name bytes are shown as text and turned back
 * into bytes.
 */
#include "workflow/question.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using Action = RenameAnswer::Action;
// Lets the enum travel through the QVariant columns of the test tables, which addColumn and QFETCH
// need.
Q_DECLARE_METATYPE(RenameAnswer::Action)

// Runs the dialog modally, as the rename run does, and lets `answer` act on it once it shows.
template <typename Answer> static void runAnswered(Question &dialog, Answer answer)
{
    // A failing QVERIFY inside the lambda leaves the lambda alone, not this function. The flag is
    // set on its last line, so the check after exec() notices an answer that broke off halfway.
    bool answered = false;
    // Queued before exec() starts and therefore run by the dialog's own event loop, when the
    // dialog is already the active modal window.
    QTimer::singleShot(0, [&] {
        auto *shown = qobject_cast<Question *>(QApplication::activeModalWidget());
        QVERIFY(shown == &dialog);
        answer(*shown);
        answered = true;
    });
    // Blocks until the answer closes the dialog, so the captured references stay valid throughout.
    dialog.exec();
    QVERIFY(answered);
    QVERIFY(!dialog.isVisible());
}

// The tests whose names end in _data fill the table for the test of the same name. Each test
// builds its own dialog, so no answer carries over from one to the next.
class TestQuestion : public QObject {
    Q_OBJECT
private slots:
    void startsAsSkipThisFile();
    void window();
    void texts_data();
    void texts();
    void focusFollowsTheScreen();
    void answers_data();
    void answers();
    void closingWithoutButtonSkips_data();
    void closingWithoutButtonSkips();
    void useThisName_data();
    void useThisName();
    void takenPathIsPlainText();
};

void TestQuestion::startsAsSkipThisFile()
{
    // The starting values are themselves a valid answer, to skip this one file. That matters
    // because closing the dialog without a button leaves them as they are. A null otherName means
    // that no other name was chosen, as opposed to one that was emptied.
    Question dialog;
    QCOMPARE(dialog.temporary, false);
    QCOMPARE(dialog.action, Action::Skip);
    QCOMPARE(dialog.forAll, false);
    QVERIFY(dialog.otherName.isNull());
    QCOMPARE(dialog.filename->text(), QStringLiteral("FILE"));
    QVERIFY(dialog.Le->text().isEmpty());
}

void TestQuestion::window()
{
    // Without arguments the dialog is called "Question" and is not modal; the second argument sets
    // the object name and the third makes it modal.
    Question unnamed;
    QCOMPARE(unnamed.objectName(), QStringLiteral("Question"));
    QVERIFY(!unnamed.isModal());
    Question dialog(nullptr, " ", true);
    QCOMPARE(dialog.objectName(), QStringLiteral(" "));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Warning"));
    // The size is fixed and there is no layout, so nothing moves the children into place. That is
    // why the loop below checks each child's rectangle against the window.
    QCOMPARE(dialog.size(), QSize(407, 210));
    QVERIFY(!dialog.layout());
    const QPixmap icon = dialog.windowIcon().pixmap(QSize(16, 18));
    QCOMPARE(dialog.windowIcon().availableSizes(), QList<QSize>{QSize(16, 18)});
    QVERIFY(!icon.isNull());
    // Every child stays inside the window.
    for (QWidget *child : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(dialog.rect().contains(child->geometry()), qPrintable(child->objectName()));
}

void TestQuestion::texts_data()
{
    // The first column holds object names, by which findChild() looks the widgets up; renaming a
    // widget in the dialog breaks its row.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    // Rows without a tip pass a null string.
    QTest::newRow("heading") << "UpText"
                             << "The program generated an existing filename:" << QString();
    QTest::newRow("explanation")
        << "TempText"
        << "Overwrite with temporally filename:\nUse if you do case conversion \non non case "
           "sensitive filesystem"
        << QString();
    QTest::newRow("abort") << "AbortButton"
                           << "Abort"
                           << "Abort renaming. Don't do any other rename.";
    QTest::newRow("skip all") << "sabutton"
                              << "Skip All"
                              << "Skip all problematic file but rename the others";
    QTest::newRow("overwrite all") << "owabutton"
                                   << "Overwrite All"
                                   << "Force rename for all file";
    QTest::newRow("skip") << "sbutton"
                          << "Skip"
                          << "Don't touch this file";
    QTest::newRow("overwrite") << "owbutton"
                               << "Overwrite"
                               << "Force rename this file";
    QTest::newRow("t overwrite all")
        << "towabutton"
        << "T Overwrite All"
        << "Rename each files to quillet_temp then rename to the target name";
    QTest::newRow("t overwrite")
        << "towbutton"
        << "T Overwrite"
        << "Rename this file to quillet_temp then rename to the target name";
    QTest::newRow("use this name") << "othbutton"
                                   << "Use this name:" << QString();
}

void TestQuestion::texts()
{
    QFETCH(QString, object);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    Question dialog;
    // Finds the widget under its base type, since the table mixes labels and buttons.
    QWidget *widget = dialog.findChild<QWidget *>(object);
    QVERIFY(widget);
    // Tries a label first and takes anything else for a push button, so a new row may name one of
    // these two kinds only.
    const QString shown = qobject_cast<QLabel *>(widget)
                              ? qobject_cast<QLabel *>(widget)->text()
                              : qobject_cast<QPushButton *>(widget)->text();
    QCOMPARE(shown, text);
    // A null string equals an empty one here, so the rows without a tip check that none is set.
    QCOMPARE(widget->toolTip(), tip);
}

// Tab follows the screen: the row of five from the left, the temporary-name pair, then the
// typed name; labels and lines are passed over.
void TestQuestion::focusFollowsTheScreen()
{
    Question dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The starting point is set explicitly, so the expected order does not depend on which widget
    // has the focus when the window opens.
    dialog.owbutton->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    // There are nine stops, so the ninth Tab leads back to the first. The list gets ten names,
    // with owbutton at both ends, which also shows that the circle closes.
    for (int i = 0; i < 9; ++i) {
        // The key goes to the window, not to a chosen widget, so the focus chain alone decides
        // where it lands.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    const QStringList expected{"owbutton",  "sbutton",    "owabutton", "sabutton", "AbortButton",
                               "towbutton", "towabutton", "othbutton", "Le",       "owbutton"};
    QCOMPARE(order, expected);
}

void TestQuestion::answers_data()
{
    // The dialog's answer is three values: the action, whether it holds for the remaining
    // conflicts, and whether the overwrite goes through a temporary name.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<RenameAnswer::Action>("action");
    QTest::addColumn<bool>("forAll");
    QTest::newRow("Overwrite") << "owbutton" << false << Action::Overwrite << false;
    QTest::newRow("Skip") << "sbutton" << false << Action::Skip << false;
    QTest::newRow("Overwrite All") << "owabutton" << false << Action::Overwrite << true;
    QTest::newRow("Skip All") << "sabutton" << false << Action::Skip << true;
    // The two "T" buttons give the same action as the plain ones and differ in temporary alone.
    QTest::newRow("T Overwrite") << "towbutton" << true << Action::Overwrite << false;
    QTest::newRow("T Overwrite All") << "towabutton" << true << Action::Overwrite << true;
    // Abort sets forAll as well, unlike the plain Skip and Overwrite.
    QTest::newRow("Abort") << "AbortButton" << false << Action::Abort << true;
    QTest::newRow("Use this name:") << "othbutton" << false << Action::UseOtherName << false;
}

void TestQuestion::answers()
{
    QFETCH(QString, button);
    QFETCH(bool, temporary);
    QFETCH(RenameAnswer::Action, action);
    QFETCH(bool, forAll);
    Question dialog(nullptr, " ", true);
    // The first argument is the taken path, shown in the label; the second is the proposed name,
    // put into the input line.
    dialog.setConflict("/d/b", "b");
    runAnswered(dialog, [&](Question &shown) {
        auto *pushed = shown.findChild<QPushButton *>(button);
        QVERIFY(pushed);
        QTest::mouseClick(pushed, Qt::LeftButton);
    });
    QCOMPARE(dialog.temporary, temporary);
    QCOMPARE(dialog.action, action);
    QCOMPARE(dialog.forAll, forAll);
    // otherName is set for "Use this name:" and has to stay null for the other answers.
    QCOMPARE(dialog.otherName.isNull(), action != Action::UseOtherName);
}

void TestQuestion::closingWithoutButtonSkips_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape key") << true;
    QTest::newRow("window closed") << false;
}

void TestQuestion::closingWithoutButtonSkips()
{
    QFETCH(bool, escape);
    Question dialog(nullptr, " ", true);
    dialog.setConflict("/d/b", "b");
    // Neither way of closing presses a button, so the answer has to be the one the dialog starts
    // with.
    runAnswered(dialog, [&](Question &shown) {
        if (escape)
            QTest::keyClick(&shown, Qt::Key_Escape);
        else
            shown.close();
    });
    QCOMPARE(dialog.temporary, false);
    QCOMPARE(dialog.action, Action::Skip);
    QCOMPARE(dialog.forAll, false);
}

void TestQuestion::useThisName_data()
{
    // proposed is the raw name. shown is its text form, in which a stray byte or a control
    // character becomes \xNN and a backslash is doubled. otherName is the text left in the field,
    // and bytes is what that text stands for.
    QTest::addColumn<QByteArray>("proposed");
    QTest::addColumn<QString>("typed"); // null: leave the field as proposed
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("as proposed") << QByteArray("b.txt") << QString() << "b.txt"
                                 << "b.txt" << QByteArray("b.txt");
    QTest::newRow("typed") << QByteArray("b.txt") << "c.txt"
                           << "b.txt"
                           << "c.txt" << QByteArray("c.txt");
    // The typed text is empty but not null, so the test clears the field and types nothing. The
    // result is an empty name, which must still count as chosen.
    QTest::newRow("emptied") << QByteArray("b.txt") << ""
                             << "b.txt"
                             << "" << QByteArray();
    // The byte E9 alone is not valid UTF-8. It is shown as the four characters \xE9, and reading
    // them back gives the same single byte, so an untouched name is returned unchanged.
    QTest::newRow("invalid UTF-8 kept") << QByteArray("caf\xe9") << QString() << "caf\\xE9"
                                        << "caf\\xE9" << QByteArray("caf\xe9");
    // A typed é becomes the two bytes C3 A9, so it differs from the stray byte E9 that the
    // proposal held.
    QTest::newRow("typed UTF-8") << QByteArray("caf\xe9") << QString::fromUtf8("caf\xc3\xa9")
                                 << "caf\\xE9" << QString::fromUtf8("caf\xc3\xa9")
                                 << QByteArray("caf\xc3\xa9");
    QTest::newRow("line break kept")
        << QByteArray("evil\nsecond.txt") << QString() << "evil\\x0Asecond.txt"
        << "evil\\x0Asecond.txt" << QByteArray("evil\nsecond.txt");
    QTest::newRow("escape sequence kept") << QByteArray("\x1b[2Jx") << QString() << "\\x1B[2Jx"
                                          << "\\x1B[2Jx" << QByteArray("\x1b[2Jx");
    // This name really contains a backslash followed by "xE9". It is shown with the backslash
    // doubled, which keeps it apart from a name holding the byte E9.
    QTest::newRow("backslash kept") << QByteArray("a\\xE9") << QString() << "a\\\\xE9"
                                    << "a\\\\xE9" << QByteArray("a\\xE9");
    QTest::newRow("typed \\xNN is the byte") << QByteArray("b.txt") << "caf\\xE9"
                                             << "b.txt"
                                             << "caf\\xE9" << QByteArray("caf\xe9");
    QTest::newRow("typed \\x0A is a line break") << QByteArray("b.txt") << "a\\x0Ab"
                                                 << "b.txt"
                                                 << "a\\x0Ab" << QByteArray("a\nb");
    // The doubled backslash is read first and gives one backslash, and "x41" after it stays plain
    // text. The result is a\x41 and not "aA".
    QTest::newRow("typed \\\\ is a backslash") << QByteArray("b.txt") << "a\\\\x41"
                                               << "b.txt"
                                               << "a\\\\x41" << QByteArray("a\\x41");
    QTest::newRow("markup is a name") << QByteArray("<b>x</b>") << QString() << "<b>x</b>"
                                      << "<b>x</b>" << QByteArray("<b>x</b>");
    QTest::newRow("edited name with a stray byte") << QByteArray("caf\xe9") << "caf\\xE9-2"
                                                   << "caf\\xE9"
                                                   << "caf\\xE9-2" << QByteArray("caf\xe9-2");
}

void TestQuestion::useThisName()
{
    QFETCH(QByteArray, proposed);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, otherName);
    QFETCH(QByteArray, bytes);
    Question dialog(nullptr, " ", true);
    dialog.setConflict("/d/" + proposed, proposed);
    // The label and the input line use the same escaped form, so a line break in a name can't
    // split the label into two lines.
    QCOMPARE(dialog.filename->text(), "/d/" + shown);
    QCOMPARE(dialog.filename->textFormat(), Qt::PlainText);
    QCOMPARE(dialog.Le->text(), shown);
    runAnswered(dialog, [&](Question &open) {
        auto *edit = open.findChild<QLineEdit *>("Le");
        // Null means that the proposal stays; an empty text goes on and clears the field.
        if (!typed.isNull()) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            // QTest types ASCII only; other text arrives as input would insert it.
            bool ascii = true;
            for (QChar ch : typed)
                ascii = ascii && ch.unicode() < 0x80;
            if (ascii)
                QTest::keyClicks(edit, typed);
            else
                edit->insert(typed);
        }
        QTest::mouseClick(open.findChild<QPushButton *>("othbutton"), Qt::LeftButton);
    });
    QCOMPARE(dialog.action, Action::UseOtherName);
    QCOMPARE(dialog.forAll, false);
    QCOMPARE(dialog.temporary, false);
    // This comparison alone would accept null for an empty name, because QString treats the two as
    // equal. The next check tells them apart.
    QCOMPARE(dialog.otherName, otherName);
    QVERIFY(!dialog.otherName.isNull());
    // Turns the text back into the bytes of the file name: "caf\xE9-2" typed as text gives caf,
    // the byte E9 and then "-2".
    QCOMPARE(dialog.otherNameBytes(), bytes);
}

// A name like "<h1>report.txt" must show as itself, never as markup.
void TestQuestion::takenPathIsPlainText()
{
    Question dialog(nullptr, " ", true);
    // The path has an entity as well as a tag. As rich text "&amp;" would shrink to "&" and the
    // tag would vanish, so the text and its format are both checked.
    dialog.setConflict("/d/<h1>report&amp;.txt", "x");
    QCOMPARE(dialog.filename->textFormat(), Qt::PlainText);
    QCOMPARE(dialog.filename->text(), QStringLiteral("/d/<h1>report&amp;.txt"));
}

QTEST_MAIN(TestQuestion)
#include "tst_question.moc"
