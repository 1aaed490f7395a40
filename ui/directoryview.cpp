#include "ui/directoryview.h"

DirectoryView::DirectoryView(QWidget *parent, const char *name, bool folders, MainWidget *window)
    : QTreeWidget(parent), owner(window), foldersOnly(folders)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

void DirectoryView::addDrives() {}
