// The program reads ./qlt_lang.qm at start-up; these tests start it the way main does, in a
// scratch working directory, and read texts from every kind of window.
#include "builder/stvaldial.h"
#include "builder/wizardform.h"
#include "tests/temporaryhome.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/quillet_help.h"
#include "ui/startup.h"
#include "workflow/keslave.h"
#include "workflow/question.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

// Start-up keeps the user's settings; these starts keep them in a home of their own.
static const TemporaryHome temporaryHome;

namespace {

// A modal box holds up the code that opens it, so the answer is armed beforehand and comes from a
// timer inside the box's own event loop. It looks every 10 ms: with 200 tries left at the start,
// that is 201 looks in about two seconds, after which it gives up without a word.
void answerModal(std::function<void(QWidget *)> answer, int triesLeft = 200)
{
    QTimer::singleShot(10, [answer = std::move(answer), triesLeft]() mutable {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            answer(modal);
        } else if (triesLeft > 0) {
            answerModal(std::move(answer), triesLeft - 1);
        }
    });
}

// Finds a window opened by the code under test. Hidden ones are passed over; with none visible the
// result is null, which callers must check. A window left over from an earlier call could be found
// instead, so probe() deletes what it finds.
template <typename T> T *topLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(w); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// What a message box shows: its title and its text, read while it is up.
QStringList shownBox(const std::function<void()> &open)
{
    // Stays empty when no message box comes up; callers read it with value(), which then gives an
    // empty string.
    QStringList seen;
    answerModal([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen << box->windowTitle() << box->text();
        // Closes any modal window, even one that is no message box, or open() would go on waiting.
        modal->close();
    });
    open();
    return seen;
}

// One text of a window, found the way a user meets it.
QString probe(const QString &what, MainWidget *window)
{
    // The names asked for here are the row names of textTable(), plus "Quillet_Help title label",
    // which one test asks for itself. A changed name has to change in both places.
    KeSlave *slave = window->slave;
    if (what == "MainWidget caption")
        return window->windowTitle();
    if (what == "MainWidget tool tip")
        return window->RenameButton->toolTip();
    if (what == "MainWidget list row")
        return window->SourceList->text(0);
    if (what == "KeSlave About title")
        return shownBox([slave] { slave->sabout(); }).value(0);
    // The prefix covers two rows: "Clear history" is the menu's last entry, the other row takes
    // the first. An empty or missing menu leaves the text empty.
    if (what.startsWith("KeSlave menu item")) {
        slave->popp(0, window->mapToGlobal(QPoint(10, 10)));
        auto *menu = window->findChild<QMenu *>(QStringLiteral("PopupMenu"));
        QString text;
        if (menu && !menu->actions().isEmpty())
            text = what.endsWith("Clear history") ? menu->actions().last()->text()
                                                  : menu->actions().first()->text();
        // Otherwise the next findChild() could return this menu with its old texts.
        delete menu;
        return text;
    }
    if (what.startsWith("Quillet_Help")) {
        slave->shelp();
        Quillet_Help *help = topLevel<Quillet_Help>();
        if (!help)
            return {};
        const QString text = what == "Quillet_Help caption"       ? help->windowTitle()
                             : what == "Quillet_Help title label" ? help->TextLabel1->text()
                                                                  : help->Close->text();
        delete help;
        return text;
    }
    // The temporary window lives to the end of the statement, and text() has returned its own copy
    // by then.
    if (what == "Question heading")
        return Question().UpText->text();
    if (what.startsWith("WizardForm") || what.startsWith("WWSlave")) {
        slave->wizard();
        WizardForm *form = topLevel<WizardForm>();
        if (!form)
            return {};
        QString text;
        if (what == "WizardForm caption") {
            text = form->windowTitle();
        } else if (what == "WizardForm list item") {
            text = form->InterpretDir->itemText(1);
        } else {
            // The angle brackets are what the builder refuses, so the click brings up its message
            // box.
            form->ITextLineEdit->setText(QStringLiteral("<a>"));
            const QStringList box = shownBox([form] { form->InsertTextButton->click(); });
            text = what == "WWSlave refusal title" ? box.value(0) : box.value(1);
        }
        delete form;
        return text;
    }
    if (what == "stValDial label")
        return stValDial().textLabel1->text();
    // A misspelt row name fails the comparison and shows itself in the message.
    return QStringLiteral("no such probe: ") + what;
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty result as an empty file, so a caller that
    // needs contents has to check.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so a row starts with a fresh scratch
// directory and no window. Tests of the whole program go through startWith(), which moves into
// that directory and starts it; the tests that build their own translator do without it.
class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void germanCatalogueTranslatesEveryWindow_data();
    void germanCatalogueTranslatesEveryWindow();
    void withoutACatalogueTextsStayBuiltIn_data();
    void withoutACatalogueTextsStayBuiltIn();
    void eachWindowLooksUpItsOwnContext();
    void userLanguageIsFoundInTheFolders_data();
    void userLanguageIsFoundInTheFolders();
    void foldersIncludeInstallAndBuildTree();
    void countedTextsHavePluralForms_data();
    void countedTextsHavePluralForms();

private:
    // Starts the program as main does, in a working directory holding `files`.
    MainWidget *startWith(const QList<QPair<QString, QByteArray>> &files);
    // Fills the rows for two tests: the same texts are expected in German with the catalogue and
    // built in without it.
    void textTable();

    // The process has one working directory, so it is noted here and put back by cleanup().
    QString startDirectory;
    std::unique_ptr<QTemporaryDir> workDir;
    // Null until startWith() has started the program; cleanup() deletes it.
    MainWidget *window = nullptr;
};

void TestTranslation::init()
{
    startDirectory = QDir::currentPath();
    workDir = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir->isValid());
}

void TestTranslation::cleanup()
{
    if (window) {
        // Whether or not the window takes its logic object along, neither outlives the test.
        const QPointer<KeSlave> slave = window->slave;
        // If the window deletes the slave along with itself, the QPointer turns null and the next
        // delete does nothing.
        delete window;
        delete slave.data();
        window = nullptr;
    }
    // The directory is left before it is removed.
    QDir::setCurrent(startDirectory);
    workDir.reset();
}

// The files have to be in place before startUp(), which reads ./qlt_lang.qm from the working
// directory. Null can mean that a file or the directory change failed, so callers wrap the call in
// QVERIFY.
MainWidget *TestTranslation::startWith(const QList<QPair<QString, QByteArray>> &files)
{
    for (const auto &[name, data] : files) {
        QFile file(workDir->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return nullptr;
    }
    if (!QDir::setCurrent(workDir->path()))
        return nullptr;
    // Kept in the member as well, so that cleanup() can delete it when a check fails midway.
    window = startUp(*qApp);
    return window;
}

void TestTranslation::textTable()
{
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<QString>("german");
    // A row holds the name probe() answers to, the built-in text and the German one, in the order
    // of the columns.
    const char *rows[][3] = {
        {"MainWidget caption", "File Quillet by Kestor", "Datei-Quillet von Kestor"},
        {"MainWidget tool tip", "Rename the files in source list to the target list.",
         "Benennt die Dateien der Quellliste so um, wie die Zielliste zeigt."},
        {"MainWidget list row", "There is no opened directory.",
         "Es ist kein Verzeichnis geöffnet."},
        {"KeSlave About title", "Quillet by Kestor", "Quillet von Kestor"},
        {"KeSlave menu item", "Select all", "Alle auswählen"},
        {"KeSlave menu item Clear history", "Clear history", "Verlauf löschen"},
        {"Quillet_Help caption", "Quillet Help", "Quillet-Hilfe"},
        {"Quillet_Help close button", "Close", "Schließen"},
        {"Question heading", "The program generated an existing filename:",
         "Das Programm erzeugte einen vorhandenen Namen:"},
        {"WizardForm caption", "Control String Builder", "Steuerzeichenketten-Baukasten"},
        {"WizardForm list item", "Back -> For", "Hinten -> Vorn"},
        {"WWSlave refusal title", "Error", "Fehler"},
        {"WWSlave refusal text", "You musn't use the < and > characters!",
         "Die Zeichen < und > sind nicht erlaubt!"},
        {"stValDial label", "Start value:", "Startwert:"},
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
}

void TestTranslation::germanCatalogueTranslatesEveryWindow_data()
{
    textTable();
}

void TestTranslation::germanCatalogueTranslatesEveryWindow()
{
    QFETCH(QString, german);
    const QByteArray catalogue = readFile(QStringLiteral(QUILLET_GERMAN_QM));
    QVERIFY(!catalogue.isEmpty());
    QVERIFY(startWith({{QStringLiteral("qlt_lang.qm"), catalogue}}));
    QCOMPARE(probe(QString::fromLatin1(QTest::currentDataTag()), window), german);
}

void TestTranslation::withoutACatalogueTextsStayBuiltIn_data()
{
    textTable();
}

void TestTranslation::withoutACatalogueTextsStayBuiltIn()
{
    QFETCH(QString, builtIn);
    const QString what = QString::fromLatin1(QTest::currentDataTag());
    const QByteArray catalogue = readFile(QStringLiteral(QUILLET_GERMAN_QM));

    // No file; the catalogue under its build name (only ./qlt_lang.qm counts); a file that is
    // no catalogue. Each starts quietly with the built-in texts.
    const QList<QList<QPair<QString, QByteArray>>> cases = {
        {},
        {{QStringLiteral("qlt_lang_de.qm"), catalogue}},
        {{QStringLiteral("qlt_lang.qm"), QByteArray("not a catalogue\n")}},
    };
    // Each case needs its own directory and start. The test therefore calls cleanup() and init()
    // itself; the last init() leaves a fresh state for the cleanup() Qt Test runs at the end.
    for (const auto &files : cases) {
        QVERIFY(startWith(files));
        QVERIFY(window->isVisible());
        QCOMPARE(probe(what, window), builtIn);
        cleanup();
        init();
    }
}

void TestTranslation::eachWindowLooksUpItsOwnContext()
{
    // Texts shared by several windows, translated differently per context: a window that
    // looked its texts up in another class's context would show the other translation.
    const struct {
        // The "wrong context" entries are bait: the Help button belongs to MainWidget, so it has
        // to read "MainWidget help", and "wrong context" appears if KeSlave is asked instead.
        const char *context, *source, *translation;
    } entries[] = {
        {"MainWidget", "Help", "MainWidget help"},
        {"KeSlave", "Help", "wrong context"},
        {"KeSlave", "Quillet by Kestor", "KeSlave title"},
        {"Quillet_Help", "Quillet by Kestor", "Quillet_Help title"},
        {"Quillet_Help", "Close", "Quillet_Help close"},
        {"WizardForm", "Close", "WizardForm close"},
        {"KeSlave", "Error", "KeSlave error"},
        {"WWSlave", "Error", "WWSlave error"},
        {"WizardForm", "Error", "wrong context"},
    };
    QString ts = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                "<TS version=\"2.1\" language=\"de_DE\">\n");
    // An entry gets a context element of its own, so KeSlave comes up three times. The texts go in
    // unescaped and must hold no < or &.
    for (const auto &e : entries)
        ts += QStringLiteral("<context><name>%1</name><message><source>%2</source>"
                             "<translation>%3</translation></message></context>\n")
                  .arg(QLatin1String(e.context), QLatin1String(e.source),
                       QLatin1String(e.translation));
    ts += QStringLiteral("</TS>\n");

    const QString tsPath = workDir->filePath(QStringLiteral("small.ts"));
    const QString qmPath = workDir->filePath(QStringLiteral("small.qm"));
    {
        // The block closes the file, which writes out its buffer before lrelease reads it.
        QFile file(tsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ts.toUtf8());
    }
    QProcess lrelease;
    lrelease.start(QStringLiteral(LRELEASE),
                   {QStringLiteral("-silent"), tsPath, QStringLiteral("-qm"), qmPath});
    QVERIFY(lrelease.waitForFinished(60000));
    QCOMPARE(lrelease.exitCode(), 0);

    // Copied under the one name start-up looks for.
    QVERIFY(startWith({{QStringLiteral("qlt_lang.qm"), readFile(qmPath)}}));
    QCOMPARE(window->HelpButton->text(), QStringLiteral("MainWidget help"));
    QCOMPARE(probe(QStringLiteral("KeSlave About title"), window), QStringLiteral("KeSlave title"));
    QCOMPARE(probe(QStringLiteral("Quillet_Help title label"), window),
             QStringLiteral("Quillet_Help title"));
    {
        Quillet_Help help;
        QCOMPARE(help.Close->text(), QStringLiteral("Quillet_Help close"));
        // Texts the catalogue lacks stay built in.
        QCOMPARE(help.windowTitle(), QStringLiteral("Quillet Help"));
    }
    window->slave->wizard();
    WizardForm *form = topLevel<WizardForm>();
    QVERIFY(form);
    QCOMPARE(form->CloseButton->text(), QStringLiteral("WizardForm close"));
    // Gone before probe() opens another form, since topLevel() could return this one instead.
    delete form;
    // "Error" is in the catalogue for three contexts; the refusal has to use WWSlave's.
    QCOMPARE(probe(QStringLiteral("WWSlave refusal title"), window),
             QStringLiteral("WWSlave error"));
}

void TestTranslation::userLanguageIsFoundInTheFolders_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("help");
    QTest::newRow("German") << "de_DE"
                            << "Hilfe";
    // The folders hold qlt_lang_de.qm and no de_AT file, so the country has to be dropped to find
    // it.
    QTest::newRow("German of Austria, by the language alone") << "de_AT"
                                                              << "Hilfe";
    QTest::newRow("English: the built-in texts") << "en_US"
                                                 << "Help";
    QTest::newRow("a language without a catalogue") << "fr_FR"
                                                    << "Help";
}

void TestTranslation::userLanguageIsFoundInTheFolders()
{
    QFETCH(QString, locale);
    QFETCH(QString, help);
    // Only the translator under test speaks here.
    if (programTranslator())
        QCoreApplication::removeTranslator(programTranslator());
    // The catalogue sits in the second folder; the first is empty, the third does not exist.
    QDir(workDir->path()).mkdir(QStringLiteral("empty"));
    QDir(workDir->path()).mkdir(QStringLiteral("installed"));
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_GERMAN_QM),
                        workDir->filePath(QStringLiteral("installed/qlt_lang_de.qm"))));
    const QStringList folders{workDir->filePath(QStringLiteral("empty")),
                              workDir->filePath(QStringLiteral("installed")),
                              workDir->filePath(QStringLiteral("nowhere"))};
    QTranslator translator;
    // The function reports whether it found a catalogue: true for the rows that expect "Hilfe",
    // false where the text stays "Help".
    QCOMPARE(loadUserLanguage(translator, QLocale(locale), folders), help != "Help");
    // Installed even when nothing was loaded; an empty translator finds no text, so the built-in
    // one shows. It has to be in place before the window is built.
    QCoreApplication::installTranslator(&translator);
    MainWidget shown;
    QCOMPARE(shown.HelpButton->text(), help);
    QCoreApplication::removeTranslator(&translator);
}

void TestTranslation::foldersIncludeInstallAndBuildTree()
{
    const QStringList folders = translationFolders();
    // first() below needs at least one entry. cleanPath() then takes out the "..", so two
    // spellings of one path compare equal.
    QVERIFY(!folders.isEmpty());
    // Beside the program first, so that an installed tree can be moved.
    QCOMPARE(QDir::cleanPath(folders.first()),
             QDir::cleanPath(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/../share/quillet/translations")));
    // In the build tree the compiled catalogues sit beside the program: no path of the build
    // tree is compiled in.
    QVERIFY2(
        folders.contains(QCoreApplication::applicationDirPath() + QStringLiteral("/translations")),
        qPrintable(folders.join(QLatin1Char(' '))));
}

void TestTranslation::countedTextsHavePluralForms_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("german");
    // The lists follow the order of counts in the test's loop; a row with another length cannot
    // match.
    QTest::addColumn<QStringList>("shown"); // for 0, 1, 2 and 5
    // %Ln is replaced by the count in the locale's way, and the count also picks the form of the
    // noun.
    const char *renamed = "%Ln file(s) renamed";
    QTest::newRow("renamed, English")
        << renamed << false
        << QStringList{"0 files renamed", "1 file renamed", "2 files renamed", "5 files renamed"};
    QTest::newRow("renamed, German") << renamed << true
                                     << QStringList{"0 Dateien umbenannt", "1 Datei umbenannt",
                                                    "2 Dateien umbenannt", "5 Dateien umbenannt"};
    const char *read = "%Ln entries read";
    QTest::newRow("read, English")
        << read << false
        << QStringList{"0 entries read", "1 entry read", "2 entries read", "5 entries read"};
    QTest::newRow("read, German") << read << true
                                  << QStringList{"0 Einträge gelesen", "1 Eintrag gelesen",
                                                 "2 Einträge gelesen", "5 Einträge gelesen"};
    const char *checking = "Checking %Ln name(s)…";
    QTest::newRow("checking, English") << checking << false
                                       << QStringList{"Checking 0 names…", "Checking 1 name…",
                                                      "Checking 2 names…", "Checking 5 names…"};
    QTest::newRow("checking, German")
        << checking << true
        << QStringList{"0 Namen werden geprüft…", "1 Name wird geprüft…", "2 Namen werden geprüft…",
                       "5 Namen werden geprüft…"};
    const char *marked = "%Ln new name(s) marked";
    QTest::newRow("marked, English") << marked << false
                                     << QStringList{"0 new names marked", "1 new name marked",
                                                    "2 new names marked", "5 new names marked"};
}

// Counted texts read "1 file", "2 files" (German "1 Datei", "2 Dateien"), never "1 files".
void TestTranslation::countedTextsHavePluralForms()
{
    QFETCH(QString, source);
    QFETCH(bool, german);
    QFETCH(QStringList, shown);
    if (programTranslator())
        QCoreApplication::removeTranslator(programTranslator());
    // The English forms lie under every catalogue, as start-up installs them.
    installPluralForms();
    // Qt asks the translator installed last first, so the German forms come before the English
    // ones, which have to be installed earlier.
    QTranslator translator;
    if (german) {
        QVERIFY(translator.load(QStringLiteral(QUILLET_GERMAN_QM)));
        QCoreApplication::installTranslator(&translator);
    }
    const QByteArray text = source.toUtf8();
    QStringList seen;
    // With the German catalogue n = 1 turns "%Ln file(s) renamed" into "1 Datei umbenannt" and n =
    // 2 into "2 Dateien umbenannt". Zero takes the plural.
    for (int n : {0, 1, 2, 5})
        seen << QCoreApplication::translate("KeSlave", text.constData(), nullptr, n);
    // Removed before the comparison, which returns when it fails.
    if (german)
        QCoreApplication::removeTranslator(&translator);
    QCOMPARE(seen, shown);
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
