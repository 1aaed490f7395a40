#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>

#include <memory>
#include <string>
#include <vector>

class MainWidget;
class NameList;
struct DirectoryListing;

// The logic behind the main window: it reaches every widget through mainWindow.
class KeSlave : public QObject {
    Q_OBJECT
public:
    explicit KeSlave(MainWidget *mainWindow);

    MainWidget *mainWindow;
    int directoryOpen = 0;
    // SourceList rows of the directory entries found by the last successful read.
    std::vector<int> directoryRows;
    // What the reads since the last clear found. SourceList shows its names (the same
    // buffers), so row i of SourceList is entry i: listing->names[i], its directory
    // listing->directoryOf(i), its inode listing->inodes[i], and the identity of that
    // directory when it was read, listing->readOfRow(i).device and .inode.
    std::shared_ptr<const DirectoryListing> listing;
    // A read that takes longer than this runs with the window alive and can be stopped.
    int readWaitMs = 200;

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
