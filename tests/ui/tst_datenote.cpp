// The window's note on a row whose date taken fell back to the file's date: its own look, its
// reason where a marked row's shows, and no hold on the run.
#include "tests/temporaryhome.h"
#include "tests/windowinput.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "workflow/core/preview.h"
#include "workflow/core/rownote.h"
#include "workflow/keslave.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <exiv2/exiv2.hpp>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

// The window keeps settings; these keep them in a home of their own.
static const TemporaryHome temporaryHome;

class TestDateNote : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aPhotoWithoutDateTakenIsNotedNotMarked();
    void aNoteAndAMarkShowTogether();

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWidget> w;
    void typeControlString(const QString &text);
};

namespace {

// 2024-05-06 14:03:09 UTC: every file's modification time here.
constexpr std::time_t modified = 1715004189;

void setModified(const QString &path)
{
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void photo(const QString &path, const char *taken)
{
    Exiv2::Image::AutoPtr image =
        Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, QFile::encodeName(path).toStdString());
    if (taken)
        image->exifData()["Exif.Photo.DateTimeOriginal"] = taken;
    image->writeMetadata();
    setModified(path);
}

} // namespace

void TestDateNote::initTestCase()
{
    qputenv("TZ", "UTC");
    qputenv("LANGUAGE", "");
    qputenv("LC_ALL", "C.UTF-8");
    tzset();
}

void TestDateNote::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    photo(dir->filePath("a-shot.jpg"), "2023:06:01 09:08:07");
    photo(dir->filePath("b-plain.jpg"), nullptr);
    QFile text(dir->filePath("c-notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    setModified(text.fileName());

    w = std::make_unique<MainWidget>();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->slave->opendir(QFile::encodeName(dir->path()), 1), 0);
}

void TestDateNote::cleanup()
{
    w.reset();
    dir.reset();
}

void TestDateNote::typeControlString(const QString &text)
{
    w->ControlString->setFocus();
    w->ControlString->lineEdit()->selectAll();
    QTest::keyClick(w->ControlString->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(w->ControlString->lineEdit(), text);
}

void TestDateNote::aPhotoWithoutDateTakenIsNotedNotMarked()
{
    typeControlString(QStringLiteral("E(%Y)<_>*"));
    QTRY_COMPARE(w->TargetList->text(0), QStringLiteral("2023_a-shot.jpg"));
    QCOMPARE(w->TargetList->text(1), QStringLiteral("2024_b-plain.jpg"));
    QCOMPARE(w->TargetList->text(2), QStringLiteral("2024_c-notes.txt"));

    NameListModel *model = w->TargetList->names();
    const QString note = noteText(NoteFileDate);
    QCOMPARE(note, QStringLiteral("no date taken: file date used"));
    const QFont listFont = w->TargetList->font();
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = model->index(row);
        const bool noted = row > 0;
        QCOMPARE(model->notes(row), std::uint8_t(noted ? NoteFileDate : 0));
        // No conflict: no mark, no mark's colour.
        QCOMPARE(model->marks(row), std::uint8_t(0));
        QVERIFY(!index.data(Qt::BackgroundRole).isValid());
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), noted ? note : QString());
        QCOMPARE(index.data(Qt::FontRole).isValid(), noted);
        if (noted) {
            QVERIFY(index.data(Qt::FontRole).value<QFont>().italic());
            QVERIFY(!listFont.italic());
            QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(),
                     ListBox::noteColour(w->TargetList->palette()));
        }
    }
    QVERIFY(ListBox::noteColour(w->TargetList->palette()) !=
            w->TargetList->palette().color(QPalette::Text));

    // A screen reader hears it; the marks line counts no mark but says it for the current row.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w->TargetList);
    QVERIFY(list);
    QCOMPARE(list->child(1)->text(QAccessible::Description), note);
    QCOMPARE(list->child(0)->text(QAccessible::Description), QString());
    QCOMPARE(w->MarkSummary->text(), QString());
    QCOMPARE(list->text(QAccessible::Description), QString());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->TargetList->setFocus();
    keyThroughWindow(w.get(), Qt::Key_Home);
    QCOMPARE(w->TargetList->currentIndex().row(), 0);
    QCOMPARE(w->MarkSummary->text(), QString());
    keyThroughWindow(w.get(), Qt::Key_Down);
    QCOMPARE(w->TargetList->currentIndex().row(), 1);
    QCOMPARE(w->MarkSummary->text(), note);

    // The note holds nothing back: the run renames all three.
    w->slave->journalRuns = false;
    w->slave->srename();
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
             (QStringList{"2023_a-shot.jpg", "2024_b-plain.jpg", "2024_c-notes.txt"}));

    // A control string without a date taken notes nothing.
    QCOMPARE(w->slave->opendir(QFile::encodeName(dir->path()), 1), 0);
    typeControlString(QStringLiteral("D(%Y)<_>*"));
    QTRY_COMPARE(w->TargetList->text(1), QStringLiteral("2024_2024_b-plain.jpg"));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->notes(row), std::uint8_t(0));
}

// A row that is marked and noted: the mark's colour and reason first, then the note.
void TestDateNote::aNoteAndAMarkShowTogether()
{
    typeControlString(QStringLiteral("E(%Y)!"));
    QTRY_COMPARE(w->TargetList->text(2), QStringLiteral("2024"));
    NameListModel *model = w->TargetList->names();
    QCOMPARE(model->marks(1), std::uint8_t(0));
    QCOMPARE(model->marks(2), std::uint8_t(MarkSameName));
    QCOMPARE(model->notes(2), std::uint8_t(NoteFileDate));
    const QString both =
        ListBox::markText(model->marks(2), model->bytes(2)) + '\n' + noteText(NoteFileDate);
    QCOMPARE(model->index(2).data(Qt::ToolTipRole).toString(), both);
    QVERIFY(model->index(2).data(Qt::BackgroundRole).isValid());
    QVERIFY(model->index(2).data(Qt::FontRole).value<QFont>().italic());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w->TargetList);
    QCOMPARE(list->child(2)->text(QAccessible::Description), both);
    // Two rows are noted, one is marked: only the mark is counted.
    QCOMPARE(w->MarkSummary->text(), QStringLiteral("1 new name marked"));
}

QTEST_MAIN(TestDateNote)
#include "tst_datenote.moc"
