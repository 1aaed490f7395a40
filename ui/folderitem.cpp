/*
 * Builds the folder tree one level at a time. An item keeps only its own name, as bytes, and a
 * pointer to its parent, and works out its full path from the two. Opening an item reads its
 * subfolders, builds the child items detached and adds them in one step. The three icons are
 * shared by the items, which hold plain pointers to them, so the icons must outlive any use of an
 * item's icon.
 */
#include "ui/folderitem.h"

#include "workflow/core/directorylisting.h"
#include "workflow/core/displayname.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>

#include "folder_closed.xpm"
#include "folder_locked.xpm"
#include "folder_open.xpm"

#include <unistd.h>

namespace {

struct SharedIcons {
    QIcon locked, closed, open;
};
SharedIcons *sharedIcons = nullptr;

// Clears the pointer too, so that a later createIcons() would build a new set and not return early
// on a freed one.
void freeIcons()
{
    delete sharedIcons;
    sharedIcons = nullptr;
}

QString displayText(const QByteArray &bytes)
{
    return displayName(std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace

void FolderItem::createIcons()
{
    if (sharedIcons)
        return;
    sharedIcons =
        new SharedIcons{QIcon(QPixmap(folder_locked_xpm)), QIcon(QPixmap(folder_closed_xpm)),
                        QIcon(QPixmap(folder_open_xpm))};
    // Pixmaps must go before the application object does.
    qAddPostRoutine(freeIcons);
}

const QIcon &FolderItem::lockedIcon()
{
    createIcons();
    return sharedIcons->locked;
}

const QIcon &FolderItem::closedIcon()
{
    createIcons();
    return sharedIcons->closed;
}

const QIcon &FolderItem::openIcon()
{
    createIcons();
    return sharedIcons->open;
}

FolderItem::FolderItem(QTreeWidget *view, const QByteArray &drivePath)
    : QTreeWidgetItem(Type), name_(drivePath)
{
    setText(0, displayText(name_));
    canRead_ = isReadableFolder(folderPath());
    setup();
    view->addTopLevelItem(this);
}

// The item is not in the tree yet, so parentFolder_ must be set before folderPath() runs: without
// it the bare name would be tested.
FolderItem::FolderItem(FolderItem *parent, const QByteArray &fileName)
    : QTreeWidgetItem(Type), name_(fileName), parentFolder_(parent)
{
    setText(0, displayText(name_));
    canRead_ = isReadableFolder(folderPath());
    showIcon(canRead_ ? &closedIcon() : &lockedIcon());
}

// Climbs to the top item, whose name already ends in "/". For "src" in "home" under "/" it builds
// "/", "/home/", "/home/src/".
QByteArray FolderItem::folderPath() const
{
    if (!parentFolder_)
        return name_;
    return parentFolder_->folderPath() + name_ + '/';
}

void FolderItem::showIcon(const QIcon *icon)
{
    icon_ = icon;
    setup();
    emitDataChanged();
}

void FolderItem::setup()
{
    setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

bool FolderItem::openChanged(bool open)
{
    showIcon(open ? &openIcon() : &closedIcon());
    if (!open || childCount() > 0)
        return true;

    const QByteArray path = folderPath();
    canRead_ = isReadableFolder(path);
    // The marker goes off only here, after showIcon(), because showIcon() calls setup(), which
    // turns it on again.
    if (!canRead_) {
        setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return false;
    }

    QTreeWidget *view = treeWidget();
    // The former state is kept and restored, so a caller that had already stopped updates does not
    // find them running.
    const bool updates = view && view->updatesEnabled();
    if (view)
        view->setUpdatesEnabled(false);
    bool ok = false;
    const std::vector<QByteArray> names = listSubfolders(path, &ok);
    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(names.size()));
    for (const QByteArray &name : names)
        children.append(new FolderItem(this, name));
    addChildren(children);
    if (view)
        view->setUpdatesEnabled(updates);
    return true;
}

QVariant FolderItem::data(int column, int role) const
{
    if (column == 0 && role == Qt::DecorationRole)
        return icon_ ? QVariant(*icon_) : QVariant();
    return QTreeWidgetItem::data(column, role);
}

bool FolderItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const int byText = text(column).compare(other.text(column), Qt::CaseInsensitive);
    // Names differing only in case tie as text and are ordered by bytes: "Src" before "src".
    if (byText != 0 || other.type() != Type)
        return byText < 0;
    return name_ < static_cast<const FolderItem &>(other).name_;
}

std::vector<QByteArray> listSubfolders(const QByteArray &dir, bool *ok)
{
    // The source list's own listing, so the tree shows folders exactly as a read would find them.
    const DirectoryListing listing = listDirectory(dir.toStdString(), false);
    *ok = listing.readable();
    std::vector<QByteArray> names;
    names.reserve(listing.directoryRows.size());
    for (int row : listing.directoryRows) {
        const std::string_view name = listing.names[size_t(row)];
        names.emplace_back(name.data(), qsizetype(name.size()));
    }
    return names;
}

bool isReadableFolder(const QByteArray &path)
{
    return !path.isEmpty() && ::access(path.constData(), R_OK) == 0;
}
