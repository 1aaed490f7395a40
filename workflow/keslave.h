#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QPoint>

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
    // Opens what the program was started with (see workflow/core/openplan.h).
    int openpaths(const QByteArrayList &paths);
};
