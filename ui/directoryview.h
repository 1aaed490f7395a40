#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeWidget>

class MainWidget;
class QDrag;
class QTimer;

// The folder tree of the main window's left column. Folders are read from disk when first
// opened; a press or Return on a folder loads it into the source list. Drags and drops only
// report what they would do: no file is copied, moved, linked or deleted.
class DirectoryView : public QTreeWidget {
    Q_OBJECT
public:
    DirectoryView(QWidget *parent, const char *name, bool foldersOnly, MainWidget *owner);
    ~DirectoryView() override;

    // Fills the top level with the platform's drives (see platformDrives()).
    void addDrives();
    // Fills the top level with the given paths, each naming a folder and ending in "/".
    void addRoots(const QByteArrayList &paths);
    // The path a drag carries and a drop names: below the top level it has no trailing "/".
    QByteArray itemPath(const QTreeWidgetItem *item) const;

    QTimer *autoOpenTimer() const { return openTimer; }

public slots:
    // Opens the folders along path and makes the last one found current.
    void setDir(const QByteArray &path);

signals:
    void folderSelected(const QByteArray &path);

protected slots:
    void slotFolderSelected(QTreeWidgetItem *item);
    void slotFolderSelectedR(QTreeWidgetItem *item);
    void openFolder();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

    // Runs the platform's drag loop; tests stand in for it.
    virtual Qt::DropAction execDrag(QDrag *drag);

private:
    void itemOpened(QTreeWidgetItem *item);
    void itemClosed(QTreeWidgetItem *item);
    QTreeWidgetItem *hovered() const;
    // Viewport x where an item's branch and indentation area ends.
    int branchEnd(const QTreeWidgetItem *item) const;
    void showNotImplemented(const QString &title, const QString &text);

    MainWidget *owner;
    bool foldersOnly;
    // Model indexes rather than item pointers, so a cleared tree leaves nothing dangling.
    QPersistentModelIndex previousCurrent;
    QPersistentModelIndex hoverItem;
    QTimer *openTimer;
    QPoint pressPoint;
    bool pressArmed = false;
    bool refusingOpen = false;
};

// The top level of the tree. On Windows the drive list without its first entry; elsewhere
// "/" and the user's home folder, since skipping the only root would leave the tree empty.
QByteArrayList platformDrives();
