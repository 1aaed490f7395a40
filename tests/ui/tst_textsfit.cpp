// The fixed-place windows are laid out for Helvetica's widths. With the Helvetica-metric face the
// program prefers (Nimbus Sans, from the fonts the program depends on), every text of every
// window fits its widget, in English and in German.
#include "builder/stvaldial.h"
#include "builder/wizardform.h"
#include "ui/mainwidget.h"
#include "ui/quillet_help.h"
#include "ui/startup.h"
#include "workflow/keslave.h"
#include "workflow/question.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// A label is as wide as its widest line, so the text is measured line by line: "ab\nabcd  " gives
// the width of "abcd". Empty text gives 0.
int widest(const QFontMetrics &fm, const QString &text)
{
    int w = 0;
    // Blanks at a line's end show nothing.
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    for (QString line : text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line.remove(trailing)));
    return w;
}

// Each text that does not fit: where it is, what it needs and what it has.
QStringList cutTexts(QWidget *window)
{
    QStringList cut;
    // The search goes down through all levels and takes hidden widgets too. The window itself is
    // not among its own children, so its caption is not measured.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // An exact fit passes: needing 80 where there are 80 is not reported, needing 81 is.
    const auto report = [&](QWidget *w, const QString &text, int need, int have) {
        if (need > have)
            cut << QStringLiteral("%1 \"%2\": needs %3, has %4")
                       .arg(w->objectName(), text)
                       .arg(need)
                       .arg(have);
    };
    for (QWidget *w : widgets) {
        const QFontMetrics fm(w->font());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // A wrapping label breaks its text to the width it has, so the width of a whole line
            // says nothing about it.
            if (label->text().isEmpty() || label->wordWrap())
                continue;
            report(w, label->text(), widest(fm, label->text()), label->contentsRect().width());
        } else if (auto *box = qobject_cast<QCheckBox *>(w);
                   box || qobject_cast<QRadioButton *>(w)) {
            auto *button = static_cast<QAbstractButton *>(w);
            // The condition above lets a null box through only when the widget is a radio button.
            const bool radio = !box;
            // The text starts after the indicator and a gap, both set by the style. An indicator
            // of 13 and a gap of 6 leave a 100 pixel text needing 119.
            const int indicator = w->style()->pixelMetric(
                radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w);
            const int spacing = w->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                              : QStyle::PM_CheckBoxLabelSpacing,
                                                        nullptr, w);
            report(w, button->text(), indicator + spacing + fm.horizontalAdvance(button->text()),
                   w->width());
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            // The frame and a little air on each side.
            const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
            // With a frame of 2, a text 50 pixels wide needs 50 + 4 + 4 = 58.
            report(w, button->text(), fm.horizontalAdvance(button->text()) + 2 * frame + 4,
                   w->width());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            report(w, group->title(), fm.horizontalAdvance(group->title()) + 8, w->width());
        } else if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->isEditable()) {
            // The style works out the edit field from the widget's rectangle and state, which
            // initFrom() copies. The field is narrower than the widget because the arrow takes its
            // share.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            // Every entry counts, not just the current one, since the user can choose any of them.
            for (int i = 0; i < combo->count(); ++i)
                report(w, combo->itemText(i), fm.horizontalAdvance(combo->itemText(i)) + 4,
                       field.width());
        }
    }
    return cut;
}

} // namespace

class TestTextsFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowFits_data();
    void everyWindowFits();
};

// The checks below rest on the font start-up gives the application, which is read while the
// scratch directory is no longer current. If one fails, Qt Test runs none of the window rows.
void TestTextsFit::initTestCase()
{
    // Start-up's font and substitutions, in a directory without a catalogue.
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::unique_ptr<MainWidget> window(startUp(*qApp));
    // Put back before the checks, which return on failure, and before the scratch directory is
    // removed.
    QDir::setCurrent(before);
    // Families carry their foundry: "Nimbus Sans [urw]".
    const QRegularExpression nimbus(QStringLiteral("^Nimbus Sans( \\[.*\\])?$"));
    QVERIFY2(QFontDatabase::families().indexOf(nimbus) >= 0,
             "Nimbus Sans is not installed (scripts/install-deps.sh installs fonts-urw-base35)");
    // QFontInfo names the face really in use, while QFont would only repeat the one asked for.
    QVERIFY2(nimbus.match(QFontInfo(QApplication::font()).family()).hasMatch(),
             qPrintable(QFontInfo(QApplication::font()).family()));
}

void TestTextsFit::everyWindowFits_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("window");
    for (const char *window : {"main", "help", "builder", "question", "start value"}) {
        QTest::addRow("%s, English", window) << false << QString::fromLatin1(window);
        QTest::addRow("%s, German", window) << true << QString::fromLatin1(window);
    }
}

void TestTextsFit::everyWindowFits()
{
    QFETCH(bool, german);
    QFETCH(QString, window);
    QTranslator translator;
    if (german) {
        QVERIFY(translator.load(QStringLiteral(QUILLET_GERMAN_QM)));
        QCoreApplication::installTranslator(&translator);
    }
    // Left in place, it could supply texts the row's own translator lacks, and the English rows
    // might not be measured in English.
    if (programTranslator())
        QCoreApplication::removeTranslator(programTranslator());

    // WizardForm is given this window's slave, so main is declared before shown and is destroyed
    // after it.
    MainWidget main(nullptr, "mainW");
    main.resize(720, 417);
    std::unique_ptr<QWidget> shown;
    if (window == "main")
        shown.reset(new MainWidget(nullptr, "mainW"));
    else if (window == "help")
        shown.reset(new Quillet_Help);
    else if (window == "builder")
        shown.reset(new WizardForm(main.slave));
    else if (window == "question")
        shown.reset(new Question);
    else
        shown.reset(new stValDial);
    if (window == "main")
        shown->resize(720, 417);
    shown->show();
    // Widths are read once the window is on screen, when its layouts have been applied.
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QStringList cut = cutTexts(shown.get());
    // Removed before the check, which leaves the function when it fails.
    QCoreApplication::removeTranslator(&translator);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
