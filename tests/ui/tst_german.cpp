// The program started on a German desktop, as a user would start it: no catalogue in the working
// directory, LANG=de_DE.UTF-8 (set by the test's environment). Every text of every window is
// read and compared with the English source texts of the catalogue template: none may be left,
// except the few that stay English on purpose.
#include "builder/stvaldial.h"
#include "builder/wizardform.h"
#include "ui/directoryview.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/quillet_help.h"
#include "ui/startup.h"
#include "workflow/core/reason.h"
#include "workflow/core/rownote.h"
#include "workflow/keslave.h"
#include "workflow/question.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Source texts of the template, each with its context.
QMultiHash<QString, QString> englishTexts()
{
    // The text is the key and its context the value, in a multi hash because the same source text
    // may occur in several contexts. If the template can't be opened, the result is empty, and the
    // size check at the start of the test turns that into a failure.
    QMultiHash<QString, QString> texts;
    QFile file(QStringLiteral(QUILLET_TEST_DATA "/../../translations/qlt_lang.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    QString context;
    // On malformed XML the reader reports an error and atEnd() becomes true, so the loop ends and
    // keeps what was read up to there.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // In a catalogue the name element comes before the messages of its context, so the value
        // stored here holds for the sources that follow until the next name.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            texts.insert(xml.readElementText(), context);
    }
    return texts;
}

// Texts that read the same in German, or that stay English on purpose: the case samples show
// what a conversion does to one fixed name, the builder's placeholder is replaced before it is
// seen, and the author line is a name and addresses.
const QStringList sameInGerman = {
    QStringLiteral("ok"),
    QStringLiteral("OK"),
    QStringLiteral("Album"),
    QStringLiteral(" "),
    QStringLiteral("TextLabel4"),
    QStringLiteral("Hello World"),
    QStringLiteral("HeLLo WOrLD"),
    QStringLiteral("Hello world"),
    QStringLiteral("HeLLo wOrLD"),
    QStringLiteral("HELLO WORLD"),
    QStringLiteral("hello world"),
    QStringLiteral("hEllO WoRld"),
    QStringLiteral("HeLLo wOrLD =>>"),
    QStringLiteral("Kestor <kestor@example.org>\n    https://quillet.example.org"),
};

// `where` serves the failure message, as a path of window, object name and kind of text; the
// comparison itself uses `text`.
struct Seen {
    QString where;
    QString text;
};

void addText(QList<Seen> &seen, const QString &where, const QString &text)
{
    // Empty texts are dropped here, so callers need no check of their own and the final count of
    // seen texts means real ones. Menu separators without a text fall out this way too.
    if (!text.isEmpty())
        seen.append({where, text});
}

// Everything a widget and its children show or tell a screen reader.
void collect(QWidget *top, const QString &where, QList<Seen> &seen)
{
    // findChildren() searches the whole tree but leaves out the widget it starts from, so `top` is
    // added by hand. Hidden widgets are found as well, which lets a window be read without being
    // shown.
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *w : widgets) {
        const QString at = where + QLatin1Char('/') + w->objectName();
        // A title is read just from widgets that are windows. A dialog built without a parent
        // counts as one even before it is shown.
        if (w->isWindow())
            addText(seen, at + " title", w->windowTitle());
        addText(seen, at + " tip", w->toolTip());
        addText(seen, at + " accessible name", w->accessibleName());
        // These casts are separate tests, not an else chain, because each adds its own kind of
        // text to the tool tip and accessible name taken above.
        if (auto *label = qobject_cast<QLabel *>(w))
            addText(seen, at, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            addText(seen, at, button->text());
        if (auto *group = qobject_cast<QGroupBox *>(w))
            addText(seen, at, group->title());
        if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                addText(seen, at + " item", combo->itemText(i));
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                addText(seen, at + " tab", tabs->tabText(i));
        if (auto *list = qobject_cast<ListBox *>(w))
            for (int i = 0; i < list->count(); ++i)
                addText(seen, at + " row", list->text(i));
        if (auto *menu = qobject_cast<QMenu *>(w))
            for (QAction *action : menu->actions())
                addText(seen, at + " item", action->text());
    }
}

// Opens a modal box with `open` and records what it says.
void collectBox(const QString &where, QList<Seen> &seen, const std::function<void()> &open)
{
    // The timer must run before open() is called: a modal box blocks there in its own event loop,
    // and the timer fires inside that loop. It repeats every 10 ms, so a box that comes up late is
    // still caught. If no box comes up, nothing is recorded and the timer ends with this function.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            addText(seen, where + " title", box->windowTitle());
            addText(seen, where, box->text());
            for (QAbstractButton *b : box->buttons())
                addText(seen, where + " button", b->text());
            // Ending the box lets open() return; without this the test would hang in the box's
            // event loop.
            box->done(QMessageBox::Ok);
        }
    });
    timer.start(10);
    open();
}

// Finds windows that the program opens itself and gives no pointer to. Hidden ones are passed
// over, and null means none is showing, so callers check the result before using it.
template <typename T> T *shownTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<T *>(w); found && found->isVisible())
            return found;
    return nullptr;
}

} // namespace

class TestGerman : public QObject {
    Q_OBJECT
private slots:
    void noEnglishTextIsLeft();
};

void TestGerman::noEnglishTextIsLeft()
{
    // value(0) gives an empty string for an empty list, so a missing language fails here with a
    // clear message instead of as a long list of English texts later.
    QVERIFY2(QLocale::system().uiLanguages().value(0).startsWith(QLatin1String("de")),
             "the test runs under LANG=de_DE.UTF-8");
    const QMultiHash<QString, QString> english = englishTexts();
    // With an empty or broken template no text could match, and the final check would pass without
    // having compared anything.
    QVERIFY(english.size() > 100);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QDir root(work.path());
    QVERIFY(root.mkpath(QStringLiteral("music/live")));
    for (const char *name : {"music/a.mp3", "music/b.mp3"}) {
        QFile f(work.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The working directory becomes the fresh temporary one, where just the music folder exists.
    // The old path is kept to be restored at the end.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    std::unique_ptr<MainWidget> window(startUp(*qApp));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A direct check that German is really in use; the comparison at the end can tell merely that
    // English is absent.
    QCOMPARE(window->windowTitle(), QStringLiteral("Datei-Quillet von Kestor"));
    KeSlave *slave = window->slave;

    QList<Seen> seen;
    // The main window is read again after each change of state, since texts can appear with it.
    // Repeated entries do no harm, as each is judged on its own.
    collect(window.get(), "main", seen);
    collectBox("missing path box", seen, [&] { slave->openpaths({"no-such-dir"}); });
    QCOMPARE(slave->openpaths({QFile::encodeName(work.filePath("music"))}), 0);
    collect(window.get(), "main after reading", seen);
    window->ControlString->setEditText(QStringLiteral("c-'a'-'<'"));
    collect(window.get(), "main with a bad control string", seen);
    slave->popp(0, window->mapToGlobal(QPoint(300, 200)));
    if (auto *menu = window->findChild<QMenu *>(QStringLiteral("PopupMenu"))) {
        collect(menu, "context menu", seen);
        delete menu;
    }
    collectBox("about box", seen, [&] { slave->sabout(); });
    window->FilterLineEdit->setText(QStringLiteral("("));
    // This box gets a list of its own so that its caption can be excused before the rest joins
    // `seen`.
    QList<Seen> filterBox;
    collectBox("filter error box", filterBox, [&] { slave->sfilter(); });
    QVERIFY(!filterBox.isEmpty());
    // The excuse needs both the title position and the text "Error". Putting "Error" into
    // sameInGerman instead would excuse it in the other windows too.
    for (const Seen &s : filterBox)
        // Its caption is the one text the filter keeps English.
        if (!(s.where.endsWith(QLatin1String(" title")) && s.text == QLatin1String("Error")))
            seen.append(s);

    slave->shelp();
    Quillet_Help *help = shownTopLevel<Quillet_Help>();
    QVERIFY(help);
    collect(help, "help", seen);
    delete help;

    slave->wizard();
    WizardForm *form = shownTopLevel<WizardForm>();
    QVERIFY(form);
    collect(form, "builder", seen);
    form->ITextLineEdit->setText(QStringLiteral("<a>"));
    collectBox("builder refusal", seen, [&] { form->InsertTextButton->click(); });
    delete form;

    // The reasons the window, the command line and the journal share, from their one table.
    for (int r = int(Reason::NoResult); r <= int(Reason::NotTheDirectory); ++r)
        if (Reason(r) != Reason::System)
            addText(seen, QStringLiteral("reason %1").arg(r), reasonText(Reason(r), "/tmp/b.mp3"));
    addText(seen, QStringLiteral("row note"), noteText(NoteFileDate));

    // The question and the start value dialog are read without being shown, so no event loop has
    // to be left for them.
    Question question;
    question.setConflict("/tmp/a.mp3", "b.mp3");
    collect(&question, "question", seen);
    stValDial start;
    collect(&start, "start value", seen);

    QStringList left;
    for (const Seen &s : seen) {
        if (sameInGerman.contains(s.text))
            continue;
        // The exact lookup comes first; the slower pattern search runs just for texts it does not
        // find.
        bool isEnglish = english.contains(s.text);
        // A text with placeholders matches whatever stands in for them.
        for (auto it = english.keyBegin(); !isEnglish && it != english.keyEnd(); ++it) {
            if (!it->contains(QLatin1String("%1")))
                continue;
            // A source such as "%1 of %2 files" splits into "", " of " and " files". Joined again
            // with ".*" it matches "3 of 7 files". The pieces are escaped first, because dots,
            // brackets or question marks in a text would otherwise act as pattern signs.
            QStringList parts = it->split(QRegularExpression(QStringLiteral("%[0-9]")));
            for (QString &part : parts)
                part = QRegularExpression::escape(part);
            // Anchoring makes the whole text match, so a German text that merely contains an
            // English phrase is not reported. The dot also has to match line breaks, as a
            // filled-in value may hold some.
            const QRegularExpression filled(
                QRegularExpression::anchoredPattern(parts.join(QLatin1String(".*"))),
                QRegularExpression::DotMatchesEverythingOption);
            isEnglish = filled.match(s.text).hasMatch();
        }
        if (isEnglish)
            left << s.where + ": " + s.text;
    }
    // Guards against a pass because the windows yielded hardly any text; the message gives the
    // number found.
    QVERIFY2(seen.size() > 150, qPrintable(QString::number(seen.size())));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));

    // The window goes first, then the working directory is left, before `work` removes the
    // temporary directory at the end of the scope.
    window.reset();
    QDir::setCurrent(before);
}

QTEST_MAIN(TestGerman)
#include "tst_german.moc"
