#pragma once

#include <QStringList>

class MainWidget;
class QApplication;
class QLocale;
class QTranslator;

// Everything start-up does between creating the application object and running its event loop:
// the translation "./qlt_lang.qm", else the user's language (a missing one is ignored), the
// application font, and the main window at 100, 100 sized 720 x 417, shown, with the user's
// settings from defaultUserSettingsPath() kept. Closing the window ends the event loop.
MainWidget *startUp(QApplication &app);

// The one translator start-up installs; it lives as long as the program.
QTranslator *programTranslator();

// Where the catalogues qlt_lang_<language>.qm are looked for, in order.
QStringList translationFolders();

// Loads qlt_lang_<language>.qm for the first of the locale's UI languages that one of the
// folders holds; false when none does, or when English, the built-in language, comes first.
bool loadUserLanguage(QTranslator &translator, const QLocale &locale, const QStringList &folders);
