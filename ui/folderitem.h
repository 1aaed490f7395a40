#pragma once

#include <QByteArray>
#include <QTreeWidgetItem>

#include <vector>

class QIcon;

// One folder of the directory tree. The name is kept as the file system's bytes and shown
// decoded, so a folder whose name is not valid UTF-8 still opens and loads.
class FolderItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;

    // A top-level item in the view, named by a drive or root path such as "/" or "C:/".
    FolderItem(QTreeWidget *view, const QByteArray &drivePath);
    // A child read from parent's directory. It is not inserted here: openChanged() adds a
    // whole listing in one step, which keeps a folder of thousands of entries fast.
    FolderItem(FolderItem *parent, const QByteArray &fileName);

    // Path handed to the main logic object and used to read the folder; it ends in "/".
    QByteArray folderPath() const;
    const QByteArray &name() const { return name_; }
    FolderItem *parentFolder() const { return parentFolder_; }
    bool canRead() const { return canRead_; }
    const QIcon *icon() const { return icon_; }

    void showIcon(const QIcon *icon);
    // Marks the item expandable, so every folder shows a marker until found unreadable.
    void setup();
    // Called by the view when the item opens or closes. On the first open it reads the
    // subfolders; false means the folder is unreadable and must stay closed.
    bool openChanged(bool open);

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;

    static const QIcon &lockedIcon();
    static const QIcon &closedIcon();
    static const QIcon &openIcon();
    // Creates the three shared icons; they live until the application object goes.
    static void createIcons();

private:
    QByteArray name_;
    FolderItem *parentFolder_ = nullptr;
    bool canRead_ = false;
    const QIcon *icon_ = nullptr;
};

// The subfolder names of a directory (bytes), hidden ones left out; ok is false when the
// directory cannot be listed.
std::vector<QByteArray> listSubfolders(const QByteArray &dir, bool *ok);
// Whether the directory at path can be read.
bool isReadableFolder(const QByteArray &path);
