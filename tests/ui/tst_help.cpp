/*
 * Checks the help window's contents, size and closing, and the ways the main window leads to it
 * and to the about box. One table of expected children feeds two tests: the first compares each
 * entry with the real widget, the second makes sure that no other names exist. The remaining tests
 * build a main window, press its buttons or call its `slave`, and look for the result among the
 * application's top-level windows. Modal boxes block the click that opens them, so their answer
 * has to be scheduled before that click.
 */
#include "ui/mainwidget.h"
#include "ui/quillet_help.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// Calls `answer` with the modal widget as soon as one is up; a test never waits for a click.
void answerModal(std::function<void(QWidget *)> answer, int triesLeft = 200)
{
    // Each try is a single shot of 10 ms that schedules the next one if no modal widget is up.
    // With 200 tries left at the start, it looks for about two seconds and then gives up silently,
    // so the caller needs its own sign that the answer ran. The lambda is mutable because it moves
    // `answer` on to the next try.
    QTimer::singleShot(10, [answer = std::move(answer), triesLeft]() mutable {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The callback has to close the widget itself, or the call that opened it does not
            // return.
            answer(modal);
        } else if (triesLeft > 0) {
            answerModal(std::move(answer), triesLeft - 1);
        }
    });
}

// A main window for one test; its logic object goes with it, whether or not the window
// deletes it itself.
struct MainWindowFixture {
    MainWidget *window = new MainWidget(nullptr, "mainW");
    ~MainWindowFixture()
    {
        // The pointer must be taken before the window is gone. If the window's destructor deletes
        // the object, the QPointer turns null and the second delete does nothing; otherwise that
        // delete frees it.
        const QPointer<KeSlave> slave = window->slave;
        delete window;
        delete slave.data();
    }
};

// Windows that are closed but not yet deleted are left out, because they are no longer visible.
// The list is a snapshot, so it has to be fetched again after a window closes.
QList<Quillet_Help *> openHelpWindows()
{
    QList<Quillet_Help *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *help = qobject_cast<Quillet_Help *>(w); help && help->isVisible())
            windows << help;
    }
    return windows;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for childAtItsPlace() from the slot
// of the same name ending in _data. The table and its type stand in a plain private section, so
// they are not run as tests.
class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void childAtItsPlace_data();
    void childAtItsPlace();
    void noOtherChildren();
    void windowIsFixedSize();
    void windowProperties();
    void closeButtonClosesTheWindow();
    void helpOpensANewWindowPerPress();
    void aboutBoxNamesProgramVersionAndLicence();
    void desktopIconIsTheWindowIcon();
    void referenceButtonOpensTheLanguageReference();

private:
    // `geometry` is relative to the parent named in `parent`, not to the window. `text` is a
    // label's or button's text or a group box's title, and stays empty for lines.
    struct Child {
        const char *name;
        const char *parent;
        const char *className;
        QString text;
        QRect geometry;
    };
    static QList<Child> children();
};

QList<TestHelp::Child> TestHelp::children()
{
    // The object name of an entry is also its test row's tag and the key of the search, so it must
    // be unique in the table. Rectangles are given as x, y, width and height.
    const char *w = "Quillet_Help";
    QList<Child> list = {
        {"Line26", w, "QFrame", {}, {0, 80, 570, 20}},
        {"TextLabel2", w, "QLabel", "Use:", {10, 0, 30, 20}},
        {"TextLabel3", w, "QLabel", "1. Open the directory", {50, 0, 200, 20}},
        {"TextLabel4", w, "QLabel", "2. Select the files in the Source List.", {50, 20, 210, 20}},
        {"TextLabel5",
         w,
         "QLabel",
         "3. Make a control string. (or use the builder)",
         {50, 40, 260, 20}},
        {"TextLabel6", w, "QLabel", "4. Press the Rename button.", {50, 60, 180, 20}},
        {"Line13_2", w, "QFrame", {}, {400, 30, 130, 20}},
        {"TextLabel2_2",
         w,
         "QLabel",
         "Kestor <kestor@example.org>\n    https://quillet.example.org",
         {370, 46, 200, 40}},
        {"TextLabel1", w, "QLabel", "Quillet by Kestor", {380, 10, 200, 20}},
        {"GroupBox3", w, "QGroupBox", "Find - Replace", {420, 100, 140, 110}},
        {"GroupBox1",
         w,
         "QGroupBox",
         "Position depend control string elements:",
         {10, 100, 400, 300}},
        {"Close", w, "QPushButton", "Close", {440, 350, 105, 29}},
        {"ReferenceButton", w, "QPushButton", "Full reference", {440, 322, 105, 25}},
        {"TextLabel3_3",
         w,
         "QLabel",
         "You can apply more than \none command in one step. \nJust take a | sign \nbetween the "
         "commands. \nFor example:\n  c-\"_\"-\"-\" | n< >*",
         {420, 230, 130, 90}},
        {"TextLabel26", "GroupBox3", "QLabel", "c- \"find\" - \"replace\"", {10, 30, 120, 20}},
        {"TextLabel27", "GroupBox3", "QLabel", "or", {50, 50, 68, 20}},
        {"TextLabel26_2", "GroupBox3", "QLabel", "c- 'find' - 'replace'", {10, 70, 120, 20}},
    };
    // The element rows: element label, line up to x = 110, description from x = 120.
    struct Row {
        // One Row stands for three children: two labels and the line between them. It holds no y,
        // because the position in the array decides that.
        const char *element, *elementText;
        int x, width;
        const char *line;
        int lineX;
        const char *description, *descriptionText;
        int descriptionWidth;
    };
    const Row rows[] = {
        {"TextLabel7", "+", 20, 16, "Line3", 40, "TextLabel18", "Hold one character", 120},
        {"TextLabel8", "-", 20, 16, "Line4", 40, "TextLabel19", "Skip one character", 110},
        {"TextLabel9", "+NUM", 20, 40, "Line3_2", 60, "TextLabel20", "Hold more characters (NUM<9)",
         180},
        {"TextLabel10", "-NUM", 20, 40, "Line4_2", 60, "TextLabel21",
         "Skip more characters (NUM<9)", 180},
        {"TextLabel11", "L", 20, 16, "Line3_3", 40, "TextLabel22", "Convert to lowercase", 120},
        {"TextLabel12", "B", 20, 16, "Line4_3", 40, "TextLabel23", "Convert to uppercase", 120},
        {"TextLabel2_3", "n[(start)]", 20, 50, "Line14_2", 70, "TextLabel3_2",
         "Toggle numbering tag.  [(optionally start value)]", 270},
        {"TextLabel13", ".*", 20, 16, "Line13", 40, "TextLabel24",
         "Jump to the \".\" char (Hold characters)", 220},
        {"TextLabel14", ".!", 20, 16, "Line4_4", 40, "TextLabel22_2",
         "Jump to the \".\" char (Skip characters)", 220},
        {"TextLabel15", "T[a|t|l|y|c]", 20, 68, "Line14", 80, "TextLabel23_2",
         "Toggle mp3Tag (see the builder)", 190},
        {"TextLabel16", "*", 20, 16, "Line3_5", 40, "TextLabel24_2",
         "Hold leaved chars. and close the control str.", 260},
        {"TextLabel17", "!", 20, 16, "Line4_5", 40, "TextLabel25",
         "Skip leaved chars. and close the control str.", 260},
        {"TextLabel1_2", "<xxx>", 10, 33, "Line15", 50, "TextLabel2_4",
         "Insert the \"xxx\" string.", 210},
    };
    // The rows start at y = 20 and are 20 apart. The thirteenth and last lies at 20 + 12 * 20 =
    // 260 and ends at 280, inside the 300 high group box. Inserting or moving a row shifts the
    // expected place of those after it.
    int y = 20;
    for (const Row &r : rows) {
        list.append({r.element, "GroupBox1", "QLabel", r.elementText, {r.x, y, r.width, 20}});
        // The width is worked out so that the lines end at x = 110 wherever they start: one from
        // 40 is 70 wide, one from 80 is 30 wide.
        list.append({r.line, "GroupBox1", "QFrame", {}, {r.lineX, y, 110 - r.lineX, 20}});
        list.append({r.description,
                     "GroupBox1",
                     "QLabel",
                     r.descriptionText,
                     {120, y, r.descriptionWidth, 20}});
        y += 20;
    }
    return list;
}

void TestHelp::childAtItsPlace_data()
{
    // The columns must keep the order in which the values are streamed below, and their names and
    // types must fit the QFETCH lines of the test. The child's name needs no column, since it is
    // the row's tag.
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    for (const Child &c : children())
        QTest::newRow(c.name) << QString::fromLatin1(c.parent) << QString::fromLatin1(c.className)
                              << c.text << c.geometry;
}

void TestHelp::childAtItsPlace()
{
    QFETCH(QString, parentName);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);

    Quillet_Help help;
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // The search goes through the whole tree, so a child with the wrong parent is still found and
    // then fails the parent check. A count of one rules out both a missing child and a second one
    // with the same name.
    const QList<QWidget *> found = help.findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QWidget *child = found.first();
    // The class name is compared exactly; a subclass would pass the casts below but not this line.
    QCOMPARE(QString::fromLatin1(child->metaObject()->className()), className);
    QCOMPARE(child->parentWidget()->objectName(), parentName);
    QCOMPARE(child->geometry(), geometry);

    // QLabel is itself a QFrame, so labels must be sorted out before the last branch, which treats
    // what remains as a separator line.
    if (auto *label = qobject_cast<QLabel *>(child)) {
        QCOMPARE(label->text(), text);
        // "<xxx>" and the address line must show as written, not as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    } else if (auto *box = qobject_cast<QGroupBox *>(child)) {
        QCOMPARE(box->title(), text);
    } else if (auto *button = qobject_cast<QPushButton *>(child)) {
        QCOMPARE(button->text(), text);
    } else {
        auto *line = qobject_cast<QFrame *>(child);
        QVERIFY(line);
        QCOMPARE(line->frameShape(), QFrame::HLine);
        QCOMPARE(line->frameShadow(), QFrame::Sunken);
    }
}

void TestHelp::noOtherChildren()
{
    Quillet_Help help;
    QSet<QString> expected;
    for (const Child &c : children())
        expected.insert(QString::fromLatin1(c.name));
    // A widget without a name adds an empty string and so fails the comparison. Two widgets of the
    // same name would merge in the set; the count in childAtItsPlace() covers that case.
    QSet<QString> actual;
    for (QWidget *w : help.findChildren<QWidget *>())
        actual.insert(w->objectName());
    QCOMPARE(actual, expected);
    // A layout would take over placing the children, and the fixed rectangles of the table would
    // no longer hold.
    QVERIFY(!help.layout());
}

void TestHelp::windowIsFixedSize()
{
    Quillet_Help help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // Equal minimum and maximum sizes are what fix the window: resize() is clamped to them, so
    // both the larger and the smaller request below end at 564 by 406.
    QCOMPARE(help.size(), QSize(564, 406));
    QCOMPARE(help.minimumSize(), QSize(564, 406));
    QCOMPARE(help.maximumSize(), QSize(564, 406));
    help.resize(800, 600);
    QCOMPARE(help.size(), QSize(564, 406));
    help.resize(100, 100);
    QCOMPARE(help.size(), QSize(564, 406));
}

void TestHelp::windowProperties()
{
    // Built without arguments, the dialog takes its class name as object name and is not modal.
    // The second dialog further down passes parent, name and modal flag explicitly.
    Quillet_Help unnamed;
    QCOMPARE(unnamed.objectName(), QStringLiteral("Quillet_Help"));
    QCOMPARE(unnamed.windowTitle(), QStringLiteral("Quillet Help"));
    QVERIFY(!unnamed.isModal());
    QCOMPARE(QString::fromLatin1(unnamed.metaObject()->className()),
             QStringLiteral("Quillet_Help"));
    QCOMPARE(QString::fromLatin1(unnamed.metaObject()->superClass()->className()),
             QStringLiteral("QDialog"));

    auto *title = unnamed.findChild<QLabel *>(QStringLiteral("TextLabel1"));
    QVERIFY(title);
    QCOMPARE(title->font().pointSize(), 14);
    QCOMPARE(title->font().weight(), QFont::Bold);
    QCOMPARE(title->lineWidth(), 2);
    // The title's font is its own; the others keep the window's.
    auto *other = unnamed.findChild<QLabel *>(QStringLiteral("TextLabel3"));
    // One difference in size or weight is enough, so the check still holds on a desktop whose
    // default font happens to be 14 points or bold, but not both.
    QVERIFY(other->font().pointSize() != 14 || other->font().weight() != QFont::Bold);

    Quillet_Help named(nullptr, "reference", true);
    QCOMPARE(named.objectName(), QStringLiteral("reference"));
    QVERIFY(named.isModal());
}

void TestHelp::closeButtonClosesTheWindow()
{
    // This dialog lives on the stack, so closing it must merely hide it. The windows opened
    // through shelp() are different: they are freed on closing, as the next test checks.
    Quillet_Help help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    auto *close = help.findChild<QPushButton *>(QStringLiteral("Close"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(!help.isVisible());
}

void TestHelp::helpOpensANewWindowPerPress()
{
    MainWindowFixture fixture;
    MainWidget &window = *fixture.window;
    window.show();
    // A value other than 0 is set first so that the reset to 0 after the click can be seen.
    window.ProgressBar->setRange(0, 10);
    window.ProgressBar->setValue(7);
    // The counts below rely on no help window being left over from an earlier test.
    QVERIFY(openHelpWindows().isEmpty());

    auto *helpButton = window.findChild<QPushButton *>(QStringLiteral("HelpButton"));
    QVERIFY(helpButton);
    QTest::mouseClick(helpButton, Qt::LeftButton);
    QCOMPARE(window.ProgressBar->value(), 0);
    QCOMPARE(openHelpWindows().size(), 1);
    // The guarded pointer turns null when the window is deleted, which is how the test can later
    // tell freeing from mere hiding.
    QPointer<Quillet_Help> first = openHelpWindows().first();

    // The second window is opened by a direct call instead of the button; the same slot must give
    // a new window, not raise the first.
    window.slave->shelp();
    const QList<Quillet_Help *> both = openHelpWindows();
    QCOMPARE(both.size(), 2);
    for (Quillet_Help *help : both) {
        QCOMPARE(help->objectName(), QStringLiteral("help"));
        // Without a parent, the main window does not own these windows, so its deletion does not
        // remove them. The test has to close them itself.
        QVERIFY(!help->parentWidget());
        QVERIFY(!help->isModal());
    }

    // Closing one leaves the other open and frees the closed one.
    first->close();
    // Deletion on close is deferred to the event loop, so the check has to keep processing events
    // until the pointer is null.
    QTRY_VERIFY(first.isNull());
    QCOMPARE(openHelpWindows().size(), 1);
    openHelpWindows().first()->close();
    QTRY_VERIFY(openHelpWindows().isEmpty());
    // Closing the last help window must leave the main window open.
    QVERIFY(window.isVisible());
}

void TestHelp::aboutBoxNamesProgramVersionAndLicence()
{
    MainWindowFixture fixture;
    MainWidget &window = *fixture.window;
    window.show();
    window.ProgressBar->setRange(0, 10);
    window.ProgressBar->setValue(3);

    QString title, text;
    QWidget *boxParent = nullptr;
    bool answered = false;
    // Scheduled before the click, which returns once the box is closed. The lambda writes into
    // locals of this function, and these are still alive while the click is blocked.
    answerModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // A failed check in here leaves just the lambda, not the test; `answered` then stays false
        // and the check after the click fails as well.
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        boxParent = box->parentWidget();
        answered = true;
        box->accept();
    });
    auto *aboutButton = window.findChild<QPushButton *>(QStringLiteral("AboutButton"));
    QVERIFY(aboutButton);
    QTest::mouseClick(aboutButton, Qt::LeftButton);

    // Without this, a box that never came up would show just as an empty title in the next
    // comparison.
    QVERIFY(answered);
    QCOMPARE(title, QStringLiteral("Quillet by Kestor"));
    QCOMPARE(boxParent, &window);
    // The version is a string literal from the build, joined to "Quillet " at compile time, so the
    // box has to name the version the test was built with.
    QVERIFY2(text.contains(QStringLiteral("Quillet " QUILLET_VERSION)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("MIT License")));
    QVERIFY(text.contains(QStringLiteral("Kestor")));
    QCOMPARE(window.ProgressBar->value(), 0);
}

void TestHelp::desktopIconIsTheWindowIcon()
{
    // The installed menu icon is a PNG rendering of the window icon; redraw it when the
    // window icon changes.
    QImage installed(QStringLiteral(QUILLET_TEST_DATA "/../../desktop/quillet.png"));
    QVERIFY(!installed.isNull());
    MainWindowFixture fixture;
    MainWidget &window = *fixture.window;
    const QImage shown = window.windowIcon().pixmap(QSize(32, 32)).toImage();
    QCOMPARE(installed.size(), QSize(32, 32));
    // Images of different formats do not compare equal even with the same pixels, so both are
    // brought to one format first.
    QCOMPARE(installed.convertToFormat(QImage::Format_ARGB32),
             shown.convertToFormat(QImage::Format_ARGB32));
}

namespace {

// Stands in for the desktop's viewer: records what it was asked to open.
class Viewer : public QObject {
    Q_OBJECT
public:
    // A list rather than a single address, so that the test can insist on exactly one request per
    // click.
    QList<QUrl> opened;
public slots:
    // It must be a slot, because QDesktopServices calls the handler by its name through the
    // meta-object system.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// The reference card leads to the whole language: the button opens control-strings.md, found
// beside the test program as beside the program in the build tree.
void TestHelp::referenceButtonOpensTheLanguageReference()
{
    MainWidget window;
    Viewer viewer;
    // From here on, opening a file address calls the viewer's slot instead of starting a program
    // on the desktop. It has to be set before the button is clicked.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    window.slave->shelp();
    Quillet_Help *help = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<Quillet_Help *>(top); h && h->isVisible())
            help = h;
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QTest::mouseClick(help->ReferenceButton, Qt::LeftButton);
    // The handler is removed before the results are checked: a failing check returns at once, and
    // the viewer is destroyed with this function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(viewer.opened.size(), 1);
    const QString path = viewer.opened.first().toLocalFile();
    QVERIFY2(path.endsWith(QLatin1String("/control-strings.md")), qPrintable(path));
    // The right file name is not enough; the path must lead to a file that can be read and that
    // speaks of control strings.
    QFile reference(path);
    QVERIFY(reference.open(QIODevice::ReadOnly));
    QVERIFY(reference.readAll().contains("control string"));
    // The window has no parent to free it and was not closed, so the test deletes it.
    delete help;
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
