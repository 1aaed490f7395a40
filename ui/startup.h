#pragma once

#include <QByteArrayList>
#include <QStringList>

#include <functional>

class MainWidget;
class QApplication;
class QLocale;
class QTranslator;
class QWidget;

// Everything start-up does between creating the application object and running its event loop:
// the translation "./qlt_lang.qm", else the user's language (a missing one is ignored), the
// application font, and the main window at 100, 100 sized 720 x 417, shown, with the user's
// settings from defaultUserSettingsPath() kept, and the paths given on the command line open.
// Closing the window ends the event loop. Once the window has been painted, the folder tree opens
// down to the last directory and a run that a crash cut short is asked about: neither the walk
// nor the journal's checks keep the window from the user's sight.
MainWidget *startUp(QApplication &app, const QByteArrayList &paths = {});

// Reads the system's font configuration on a thread of its own while the application object is
// made; called before the application object. The window works the same without it, only later.
void readFontConfigurationAside();

// Whether a read aside would find a processor of its own: among `processors` this thread may use,
// one more than the tasks /proc/loadavg counts running (this one among them). On busy processors
// the read would wait for its turn while the window waits for the read; then the toolkit reads.
bool processorToSpare(int processors, const QByteArray &loadavg);

// Waits for that read, if one was begun: the main window calls it before it measures its first
// text, so that the toolkit does not read the configuration a second time meanwhile.
void awaitFontConfiguration();

// Calls `then` once, after the first paint of `window` is done, or after two seconds should the
// window stay unpainted, so that the call is never lost.
void afterFirstPaint(QWidget *window, std::function<void()> then);

// The one translator start-up installs; it lives as long as the program.
QTranslator *programTranslator();

// Where the catalogues qlt_lang_<language>.qm are looked for, in order.
QStringList translationFolders();

// English plural forms ("1 file", "2 files") from qlt_lang_en.qm, installed once and under
// every catalogue installed after it. Start-up and the main window call it.
void installPluralForms();

// Qt's own catalogue (standard buttons, the directory dialog) in the locale's first UI language
// that Qt has one for; false for English or when none is found.
bool loadToolkitLanguage(QTranslator &translator, const QLocale &locale, const QString &folder);

// Loads qlt_lang_<language>.qm for the first of the locale's UI languages that one of the
// folders holds; false when none does, or when English, the built-in language, comes first.
bool loadUserLanguage(QTranslator &translator, const QLocale &locale, const QStringList &folders);
