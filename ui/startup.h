#pragma once

class MainWidget;
class QApplication;
class QTranslator;

// Everything start-up does between creating the application object and running its event loop:
// the translation "./qlt_lang.qm" (a missing file is ignored), the application font, and the
// main window at 100, 100 sized 720 x 417, shown, with the user's settings from
// defaultUserSettingsPath() kept. Closing the window ends the event loop.
MainWidget *startUp(QApplication &app);

// The one translator start-up installs; it lives as long as the program.
QTranslator *programTranslator();
