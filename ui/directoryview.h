#pragma once

#include <QTreeWidget>

class MainWidget;

// STUB: the folder tree of the left column; the directory-browser work replaces it.
class DirectoryView : public QTreeWidget {
    Q_OBJECT
public:
    DirectoryView(QWidget *parent, const char *name, bool foldersOnly, MainWidget *owner);

    // Fills the top level with the places to browse from.
    void addDrives();

private:
    MainWidget *owner;
    bool foldersOnly;
};
