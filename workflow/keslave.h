#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>

#include <atomic>
#include <string>
#include <vector>

class MainWidget;

// The logic behind the main window: it reaches every widget through mainWindow.
class KeSlave : public QObject {
    Q_OBJECT
public:
    explicit KeSlave(MainWidget *mainWindow);

    MainWidget *mainWindow;
    int directoryOpen = 0;
    // SourceList rows of the directory entries found by the last successful read.
    std::vector<int> directoryRows;
    // The rows the target list showed before the last preview, kept to be refilled.
    std::vector<std::string> spareRows;
    // A rename run is under way; pressing Rename! (then reading "Stop") or Escape stops it.
    bool renaming = false;
    std::atomic<bool> stopRequested{false};

public slots:
    // Reads a directory (file-system bytes; a null path does nothing) into the source list.
    int opendir(const QByteArray &path, int clear);
    int open_from_dialog();
    int shelp();
    int sabout();
    int sfilter();
    int smodify();
    int srename();
    int wizard();
    int unseldirs();
    int popp(int row, const QPoint &globalPos);
    int selall();
    int dselall();
    int closedir();
};
