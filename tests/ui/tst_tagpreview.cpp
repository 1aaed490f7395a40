/*
 * Makes one tagged and one untagged MP3 file in a temporary directory, lists them in a real
 * window, types a control string and compares the target list's rows with the expected names.
 */
#include "../engine/audiofiles.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// The window's preview names a tagged file by its tag.
class TestTagPreview : public QObject {
    Q_OBJECT

private slots:
    void previewShowsTheTagOfAnMp3File();
};

void TestTagPreview::previewShowsTheTagOfAnMp3File()
{
    // An empty string means nothing is missing; otherwise its text becomes the failure message,
    // and the test fails instead of being skipped.
    if (const std::string why = audio::missingTool(audio::Format::mp3); !why.empty())
        QFAIL(why.c_str());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string song = QFile::encodeName(dir.filePath("track01.mp3")).toStdString();
    QVERIFY(audio::makeFile(audio::Format::mp3, song));
    QVERIFY(
        audio::tagMp3(song, audio::Mp3Kind::id3v24,
                      {{"ARTIST", "Ärzte"}, {"TITLE", "Ein langer Titel über dreißig Zeichen"}}));
    const std::string plain = QFile::encodeName(dir.filePath("track02.mp3")).toStdString();
    QVERIFY(audio::makeFile(audio::Format::mp3, plain));

    MainWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.slave->opendir(QFile::encodeName(dir.path()), 1), 0);
    w.ControlString->setFocus();
    QTest::keyClicks(w.ControlString->lineEdit(), QStringLiteral("Ta< - >Tt<.mp3>!"));
    QTRY_COMPARE(w.TargetList->count(), 2);
    QCOMPARE(w.TargetList->text(0),
             QStringLiteral("Ärzte - Ein langer Titel über dreißig Zeichen.mp3"));
    // The second file was given no tag, so both fields come out empty and only the literal text
    // remains.
    QCOMPARE(w.TargetList->text(1), QStringLiteral(" - .mp3"));
}

QTEST_MAIN(TestTagPreview)
#include "tst_tagpreview.moc"
