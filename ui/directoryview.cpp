/*
 * Shows folders as a tree and turns clicks, keys and drags on it into loads or messages. Expanding
 * an item, whether by hand, by setDir or by the hover timer, ends in itemOpened, which asks the
 * item to open and collapses it again on refusal. A press or Return sends the folder's path to the
 * owner's slave. An outgoing drag needs a press that arms it and then a long enough move; for an
 * incoming one, hoverItem and openTimer carry the state between the event handlers. A drop ends in
 * a message box, with no file touched.
 */
#include "ui/directoryview.h"

#include "ui/folderheader.h"
#include "ui/folderitem.h"
#include "ui/mainwidget.h"
#include "workflow/core/displayname.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFile>
#include <QFileInfo>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int autoOpenDelay = 750;

QString displayText(const QByteArray &bytes)
{
    return displayName(std::string_view(bytes.constData(), size_t(bytes.size())));
}

FolderItem *folder(QTreeWidgetItem *item)
{
    return item && item->type() == FolderItem::Type ? static_cast<FolderItem *>(item) : nullptr;
}

bool pathExists(const QByteArray &path)
{
#ifdef Q_OS_WIN
    return QFileInfo::exists(QFile::decodeName(path));
#else
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0;
#endif
}

// A dropped URI as the tree spells names: its bytes decoded for display, not percent-encoded.
QString uriText(const QUrl &url)
{
    return displayText(QByteArray::fromPercentEncoding(url.toEncoded()));
}

} // namespace

QByteArrayList platformDrives()
{
    QByteArrayList drives;
#ifdef Q_OS_WIN
    const QFileInfoList list = QDir::drives();
    for (qsizetype i = 1; i < list.size(); ++i)
        drives.append(QFile::encodeName(list.at(i).filePath()));
#else
    drives.append(QByteArrayLiteral("/"));
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd *pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
    }
    // itemPath joins a top-level name to the next one without adding a separator, so a root must
    // bring its own slash. "/home/docs" becomes "/home/docs/", while a home of "/" stays as it is
    // and is then left out as a duplicate of the first entry.
    if (!home.isEmpty() && !home.endsWith('/'))
        home += '/';
    // A home that is not there (a service account's, say) would only be a dead entry.
    struct stat st;
    if (!home.isEmpty() && home != "/" && ::stat(home.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        drives.append(home);
#endif
    return drives;
}

DirectoryView::DirectoryView(QWidget *parent, const char *name, bool folders, MainWidget *window)
    : QTreeWidget(parent), owner(window), foldersOnly(folders), openTimer(new QTimer(this))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    FolderItem::createIcons();
    setHeader(new FolderHeader(this));
    setRootIsDecorated(false);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    header()->setSortIndicatorShown(true);
    header()->setSectionsClickable(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(this, &QTreeWidget::itemDoubleClicked, this, &DirectoryView::slotFolderSelected);
    connect(this, &QTreeWidget::itemExpanded, this, &DirectoryView::itemOpened);
    connect(this, &QTreeWidget::itemCollapsed, this, &DirectoryView::itemClosed);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    connect(openTimer, &QTimer::timeout, this, &DirectoryView::openFolder);
}

DirectoryView::~DirectoryView() = default;

void DirectoryView::addDrives()
{
    addRoots(platformDrives());
}

void DirectoryView::addRoots(const QByteArrayList &paths)
{
    for (const QByteArray &path : paths)
        new FolderItem(this, path);
}

QByteArray DirectoryView::itemPath(const QTreeWidgetItem *item) const
{
    const FolderItem *f =
        item && item->type() == FolderItem::Type ? static_cast<const FolderItem *>(item) : nullptr;
    if (!f)
        return {};
    // Built from the item upwards. Under the root "/", the item "lib" in "usr" grows from "lib" to
    // "usr/lib" to "/usr/lib"; the top level is joined without a slash because its name already
    // ends in one.
    QByteArray path = f->name();
    for (const FolderItem *up = f->parentFolder(); up; up = up->parentFolder())
        path = up->parentFolder() ? up->name() + '/' + path : up->name() + path;
    return path;
}

void DirectoryView::itemOpened(QTreeWidgetItem *item)
{
    FolderItem *f = folder(item);
    if (!f || f->openChanged(true))
        return;
    // Unreadable: it stays closed, keeping the open icon, and loses its marker.
    refusingOpen = true;
    // Collapsing emits itemCollapsed at once, which runs itemClosed; the flag is set around the
    // call so that no close is reported to an item that refused to open.
    collapseItem(f);
    refusingOpen = false;
}

void DirectoryView::itemClosed(QTreeWidgetItem *item)
{
    if (FolderItem *f = folder(item); f && !refusingOpen)
        f->openChanged(false);
}

void DirectoryView::setDir(const QByteArray &path)
{
    // Everything closes except the very first item.
    QTreeWidgetItem *first = topLevelItem(0);
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (*it != first && (*it)->isExpanded())
            (*it)->setExpanded(false);
    }

    // The walk goes down from the first root, so that one must show its folders.
    if (first && !first->isExpanded())
        first->setExpanded(true);
    QTreeWidgetItem *reached = first;
    // Empty parts from leading, doubled or trailing slashes are skipped below, so "/usr//lib/"
    // walks "usr" then "lib", and "/" alone selects the first root.
    const QList<QByteArray> parts = path.split('/');
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || !reached)
            continue;
        // itemBelow steps through visible rows only, so each folder found has to be expanded
        // before the next part can be looked for.
        QTreeWidgetItem *below = itemBelow(reached);
        while (below) {
            const FolderItem *f = folder(below);
            if (f && f->name() == part)
                break;
            below = itemBelow(below);
        }
        // When no row matches, this becomes null: the remaining parts are skipped, nothing is made
        // current, and the folders opened on the way stay open.
        reached = below;
        if (reached)
            reached->setExpanded(true);
    }
    if (reached) {
        setCurrentItem(reached);
        scrollToItem(reached);
    }
}

void DirectoryView::slotFolderSelected(QTreeWidgetItem *item)
{
    if (FolderItem *f = folder(item); f && foldersOnly)
        emit folderSelected(f->folderPath());
}

void DirectoryView::slotFolderSelectedR(QTreeWidgetItem *item)
{
    FolderItem *f = folder(item);
    if (!f || !owner || !owner->slave)
        return;
    owner->slave->opendir(f->folderPath(), 1);
}

void DirectoryView::openFolder()
{
    // The timer is not single-shot, so without this it would fire again every 750 ms while the
    // drag rests.
    openTimer->stop();
    QTreeWidgetItem *item = hovered();
    if (item && !item->isExpanded()) {
        item->setExpanded(true);
        viewport()->update();
    }
}

QTreeWidgetItem *DirectoryView::hovered() const
{
    // The persistent index turns invalid when its row is removed, so a tree changed during a drag
    // yields null here, not a deleted item.
    return hoverItem.isValid() ? itemFromIndex(hoverItem) : nullptr;
}

// Each ancestor adds one indentation step, and one more is added only if roots are decorated,
// which the constructor turns off. With the tree column at x 0 and a step of 20, an item two
// levels below its root ends its branch area at 40.
int DirectoryView::branchEnd(const QTreeWidgetItem *item) const
{
    int depth = 0;
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        ++depth;
    const int treeColumn = treePosition() >= 0 ? treePosition() : header()->logicalIndex(0);
    return columnViewportPosition(treeColumn) +
           indentation() * (depth + (rootIsDecorated() ? 1 : 0));
}

void DirectoryView::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    QTreeWidget::mousePressEvent(e);
    // Any button, on the expand marker as well as on the name, loads the folder.
    slotFolderSelectedR(itemAt(pos));

    QTreeWidgetItem *item = itemAt(pos);
    if (!item)
        return;
    const int treeColumn = treePosition() >= 0 ? treePosition() : header()->logicalIndex(0);
    const int c = columnViewportPosition(treeColumn);
    const int b = branchEnd(item);
    // The branch and indentation area only opens and closes folders; it never starts a drag.
    if (pos.x() > b || pos.x() < c) {
        pressPoint = pos;
        pressArmed = true;
    }
}

void DirectoryView::mouseMoveEvent(QMouseEvent *e)
{
    // The base class would drag the selection along; here a held button can only start a drag.
    if (!pressArmed)
        return;
    const QPoint pos = e->position().toPoint();
    // Sideways and vertical movement are added up and must exceed the limit: with a start distance
    // of 10, moving 6 across and 4 down is not enough, 6 and 5 is.
    if ((pressPoint - pos).manhattanLength() <= QApplication::startDragDistance())
        return;
    // Disarmed before the drag runs, so one press starts at most one drag even if the release
    // never arrives here.
    pressArmed = false;
    // The drag is for the folder that was pressed, not the one the pointer has reached since.
    QTreeWidgetItem *item = itemAt(pressPoint);
    if (!item)
        return;
    const QByteArray path = itemPath(item);
    if (!pathExists(path))
        return;

    auto *data = new QMimeData;
    // The path as it stands, no scheme added; percent-encoding keeps every byte.
    data->setUrls({QUrl::fromEncoded(path.toPercentEncoding("/"))});
    auto *drag = new QDrag(viewport());
    drag->setMimeData(data);
    const Qt::DropAction done = execDrag(drag);
    if (done == Qt::MoveAction)
        showNotImplemented(QStringLiteral("Drag source"),
                           QStringLiteral("Delete ") + displayText(path));
}

Qt::DropAction DirectoryView::execDrag(QDrag *drag)
{
    return drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

void DirectoryView::mouseReleaseEvent(QMouseEvent *e)
{
    pressArmed = false;
    // Still needed: Qt opens and closes a folder on the release over its expand marker.
    QTreeWidget::mouseReleaseEvent(e);
}

void DirectoryView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        slotFolderSelectedR(currentItem());
    // Qt's "*" opens every folder below, and each one opened is read: on "/" the whole disk.
    if (e->key() == Qt::Key_Asterisk) {
        if (QTreeWidgetItem *item = currentItem())
            item->setExpanded(true);
        // The base class is not called, so only the current item is expanded.
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void DirectoryView::dragEnterEvent(QDragEnterEvent *e)
{
    if (!e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    // Qt sends move and drop events only after an accepted enter.
    e->accept();
    // dragMoveEvent makes the item under the pointer current; this remembers the one to restore if
    // the drag leaves without a drop.
    previousCurrent = currentIndex();
    if (QTreeWidgetItem *item = itemAt(e->position().toPoint())) {
        hoverItem = indexFromItem(item);
        openTimer->start(autoOpenDelay);
    }
}

void DirectoryView::dragMoveEvent(QDragMoveEvent *e)
{
    if (!e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    QTreeWidgetItem *item = itemAt(e->position().toPoint());
    if (!item) {
        e->ignore();
        openTimer->stop();
        hoverItem = QPersistentModelIndex();
        return;
    }
    setCurrentItem(item);
    e->accept();
    // Moving within one item lets the wait run on; only another item restarts it, so 700 ms on one
    // folder count nothing towards the next.
    if (item != hovered()) {
        openTimer->stop();
        hoverItem = indexFromItem(item);
        openTimer->start(autoOpenDelay);
    }
    if (e->proposedAction() == Qt::LinkAction || e->proposedAction() == Qt::MoveAction)
        e->acceptProposedAction();
}

void DirectoryView::dragLeaveEvent(QDragLeaveEvent *)
{
    // A tick after the drag has gone would open a folder nobody is pointing at.
    openTimer->stop();
    hoverItem = QPersistentModelIndex();
    if (QTreeWidgetItem *item =
            previousCurrent.isValid() ? itemFromIndex(previousCurrent) : nullptr)
        setCurrentItem(item);
}

void DirectoryView::dropEvent(QDropEvent *e)
{
    openTimer->stop();
    QTreeWidgetItem *item = itemAt(e->position().toPoint());
    if (!e->mimeData()->hasUrls() || !item) {
        e->ignore();
        return;
    }
    QString text;
    switch (e->proposedAction()) {
    case Qt::CopyAction:
        text = QStringLiteral("Copy");
        break;
    case Qt::LinkAction:
        text = QStringLiteral("Link");
        break;
    case Qt::MoveAction:
        text = QStringLiteral("Move");
        break;
    default:
        text = QStringLiteral("Unknown");
        break;
    }
    text += QStringLiteral("\n\n");
    const QList<QUrl> urls = e->mimeData()->urls();
    for (const QUrl &url : urls)
        text += uriText(url) + QLatin1Char('\n');
    // arg works on this literal before it is appended, so a "%1" in a dropped name is left as it
    // is.
    text += QStringLiteral("\nTo\n\n   %1").arg(displayText(itemPath(item)));
    // Nothing is done, so the source must not be told that a move or link happened: it could
    // delete what it believes was moved.
    e->setDropAction(Qt::IgnoreAction);
    e->ignore();
    showNotImplemented(QStringLiteral("Drop target"), text);
}

void DirectoryView::showNotImplemented(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, this);
    // A folder named like markup must show as its name.
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("Not implemented"), QMessageBox::AcceptRole);
    // Blocks until the box is dismissed; the event handlers therefore call this as their last
    // step.
    box.exec();
}
