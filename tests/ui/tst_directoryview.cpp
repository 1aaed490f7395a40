/*
 * Drives the folder tree with synthetic mouse, key and drag events over a scratch directory on
 * disk, and checks what it reads, shows, loads and reports. Before a test runs, a small set of
 * folders, links and one file is made, and a shown view is rooted at it. The platform's drag loop
 * is replaced by a recorder and modal boxes are answered from a polling timer, so neither can
 * block the run. Names and paths are compared as bytes, because one of the folders has a name that
 * is not valid UTF-8. Tests of loading build a whole main window instead and put the scratch
 * directory in place of its tree's own roots.
 */
#include "ui/directoryview.h"
#include "ui/folderitem.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the platform's drag loop and records what each drag carried.
class RecordingView : public DirectoryView {
public:
    using DirectoryView::DirectoryView;
    // One entry for each drag started, holding the URLs it carried; the size is therefore the
    // number of drags since the view was made.
    QList<QList<QUrl>> drags;
    // What the next drag claims the target did. A test sets it before the mouse gesture, as the
    // value is returned while the move event is still being handled.
    Qt::DropAction answer = Qt::IgnoreAction;

protected:
    Qt::DropAction execDrag(QDrag *drag) override
    {
        // The drag owns its mime data, so the URLs are copied out while it is alive. Deleting it
        // later rather than at once keeps the pointer usable for the caller after this returns.
        drags.append(drag->mimeData()->urls());
        drag->deleteLater();
        return answer;
    }
};

// Answers every modal message box that comes up while it lives, and keeps what it showed.
class BoxWatcher : public QObject {
public:
    // A modal box runs an event loop of its own inside the call that opened it. The timer fires in
    // that loop too, finds the box and clicks it away, and the opening call returns. The watcher
    // must exist before the action that may raise a box, or the test would wait for a user.
    BoxWatcher()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            // With no modal widget, or one of another kind, the cast gives null and this tick does
            // nothing.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++shown;
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            buttons.clear();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            // Everything is read before the click, since the click closes the box. It also ends
            // the box's loop, so one box is counted once.
            box->buttons().value(0)->click();
        });
        // Ticks come every 10 ms. Tests that expect no box wait 30 or 50 ms before looking at the
        // count, so that a late box would have been seen.
        timer.start(10);
    }
    QTimer timer;
    int shown = 0;
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;
};

// `button` is the one that changed and `held` are those down afterwards: a press passes the button
// twice, a release passes no held button, and a move has no changed button but keeps the held one.
// The event is delivered before this returns, so its effect can be checked on the next line. Item
// positions are in viewport coordinates, hence the callers pass the viewport.
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Callback for nftw. A result other than 0 stops the walk, so the first entry that cannot be
// removed ends the clearing. The C library's remove takes both files and empty folders.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// Makes the last part of the path only; the parents must be there already. A folder that exists
// counts as a failure.
bool mkdirs(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

// Gives the names in the order the tree shows them, so tests of sorting can compare whole lists.
// The cast holds because the children of a folder are folder items.
QList<QByteArray> childNames(const QTreeWidgetItem *item)
{
    QList<QByteArray> names;
    for (int i = 0; i < item->childCount(); ++i)
        names << static_cast<const FolderItem *>(item->child(i))->name();
    return names;
}

// Compares raw bytes, so a name that is not UTF-8 is found like any other. Gives null if the item
// has not been opened yet or has no such child.
FolderItem *childNamed(QTreeWidgetItem *item, const QByteArray &name)
{
    for (int i = 0; i < item->childCount(); ++i) {
        auto *f = static_cast<FolderItem *>(item->child(i));
        if (f->name() == name)
            return f;
    }
    return nullptr;
}

// Copies of one icon share a cache key, while two icons drawn alike do not. Equal keys thus prove
// that the item shows the very icon it is compared with.
qint64 iconKey(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::DecorationRole).value<QIcon>().cacheKey();
}

} // namespace

// QtTest runs init and cleanup around each test function, and around each row of one with data, so
// folders a test makes or removes never reach the next one.
class TestDirectoryView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void iconsAreTheirSizeAndColours_data();
    void iconsAreTheirSizeAndColours();
    void topLevelDefaultsToRootAndHome_data();
    void topLevelDefaultsToRootAndHome();
    void opensReadSubfoldersOnlyOnce();
    void emptyFolderIsReadAgainAtEveryOpen();
    void nonUtf8FolderAppearsAndOpens();
    void vanishedFolderCannotOpen();
    void tooLongPathShowsLockedFolder();
    void paths_data();
    void paths();
    void headerClickReversesOrder();
    void headerIsAsATreeViewMakesIt();
    void setDirOpensAlongPath();
    void pressOrReturnLoadsFolder_data();
    void pressOrReturnLoadsFolder();
    void arrowKeysLoadNothing();
    void asteriskOpensOneLevelOnly_data();
    void asteriskOpensOneLevelOnly();
    void doubleClickToggles_data();
    void doubleClickToggles();

    void dragStartsPastStartDistance_data();
    void dragStartsPastStartDistance();
    void dragCarriesPathBytes_data();
    void dragCarriesPathBytes();
    void branchAreaNeverStartsDrag();
    void releaseDisarmsAndMoveKeepsSelection();
    void noDragForVanishedFolder();
    void movedDragReportsDeleteOnly();

    void dropReportsActionUrisAndTarget_data();
    void dropReportsActionUrisAndTarget();
    void nonUriDataIsRefused();
    void dropOverEmptySpaceIsRefused();
    void hoverOpensFolderAfterDelay();
    void movingToAnotherFolderRestartsCount();
    void leaveRestoresCurrentAndStopsTimer();

private:
    // The caller owns the result. Cleanup deletes only what `view` points to, so a test that wants
    // other roots deletes the old view and stores the new one there.
    RecordingView *makeView(const QByteArrayList &roots);
    FolderItem *openedRoot();

    QTemporaryDir *tmp = nullptr;
    QByteArray root; // ends in "/"
    RecordingView *view = nullptr;
};

void TestDirectoryView::init()
{
    tmp = new QTemporaryDir;
    QVERIFY(tmp->isValid());
    root = QFile::encodeName(tmp->path()) + '/';
    // Parents stand before their children, as each call makes one level. In "caf\xe9/x" the slash
    // ends the hex escape; a hex digit right after it would be read as part of the byte.
    for (const char *d : {"alpha", "Beta", "Beta/deep", "Beta/deep/inner", "gamma", ".hidden",
                          "two words", "caf\xe9", "caf\xe9/x"})
        QVERIFY(mkdirs(root + d));
    // The plain file, the hidden folder and the dangling link are there to be left out by the
    // tree, while the link to Beta has to appear as a folder.
    QFile file(QFile::decodeName(root + "file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(::symlink((root + "Beta").constData(), (root + "link").constData()) == 0);
    QVERIFY(::symlink((root + "nowhere").constData(), (root + "dangling").constData()) == 0);
    view = makeView({root});
}

// The depth-first walk hands over a folder after its contents, as only an empty folder can be
// removed. The physical walk reports a link itself instead of following it, so "link" is unlinked
// without entering Beta through it. The scratch directory itself goes last.
void TestDirectoryView::cleanup()
{
    delete view;
    view = nullptr;
    // QDir cannot remove a name that is not valid UTF-8; the bytes can.
    ::nftw(root.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    delete tmp;
    tmp = nullptr;
}

// Set up as the main window does.
RecordingView *TestDirectoryView::makeView(const QByteArrayList &roots)
{
    // The third argument is the folders-only choice, which doubleClickToggles tries both ways;
    // here it is off.
    auto *v = new RecordingView(nullptr, nullptr, false, nullptr);
    v->setHeaderLabel(QStringLiteral("Name"));
    // branchAreaNeverStartsDrag counts on this width: an item two levels down starts 20 pixels in.
    v->setIndentation(10);
    v->setAllColumnsShowFocus(true);
    v->addRoots(roots);
    // High enough to leave free space under the top level and its six folders, which
    // dropOverEmptySpaceIsRefused needs.
    v->resize(300, 400);
    v->show();
    return v;
}

// Opens the first top-level item and returns it. The folder is read during the expansion, so the
// children can be looked up at once. The item stays the view's property and dies with it.
FolderItem *TestDirectoryView::openedRoot()
{
    auto *top = static_cast<FolderItem *>(view->topLevelItem(0));
    view->expandItem(top);
    return top;
}

void TestDirectoryView::iconsAreTheirSizeAndColours_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<int>("colours");
    QTest::newRow("locked") << FolderItem::lockedIcon() << 10;
    QTest::newRow("closed") << FolderItem::closedIcon() << 9;
    QTest::newRow("open") << FolderItem::openIcon() << 11;
}

// Requires 16 by 16 to be the only size on offer, then gathers the distinct pixel values in a set.
// The image is first brought to a format with full alpha, so a transparent pixel would count as a
// colour of its own.
void TestDirectoryView::iconsAreTheirSizeAndColours()
{
    QFETCH(QIcon, icon);
    QFETCH(int, colours);
    const QList<QSize> sizes = icon.availableSizes();
    QCOMPARE(sizes, QList<QSize>{QSize(16, 16)});
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> seen;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            seen.insert(image.pixel(x, y));
    QCOMPARE(seen.size(), colours);
}

// The rows cover a home with and without its final slash, which must give the same entry, a home
// equal to the root, which must not appear twice, and homes that are missing or are files, which
// leave only "/".
void TestDirectoryView::topLevelDefaultsToRootAndHome_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArrayList>("drives");
    // "@" stands for an existing scratch directory.
    QTest::newRow("home") << QByteArray("@/ann") << QByteArrayList{"/", "@/ann/"};
    QTest::newRow("home with slash") << QByteArray("@/ann/") << QByteArrayList{"/", "@/ann/"};
    QTest::newRow("home is root") << QByteArray("/") << QByteArrayList{"/"};
    QTest::newRow("home not there") << QByteArray("@/gone") << QByteArrayList{"/"};
    QTest::newRow("home is a file") << QByteArray("@/file") << QByteArrayList{"/"};
}

void TestDirectoryView::topLevelDefaultsToRootAndHome()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArrayList, drives);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray base = QFile::encodeName(scratch.path());
    QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("ann")));
    QFile file(scratch.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The placeholder is filled in here and not in the data function because the scratch directory
    // is made anew for each row: "@/ann" becomes that directory's path followed by "/ann".
    home.replace('@', base);
    for (QByteArray &drive : drives)
        drive.replace('@', base);
    // HOME is put back before anything is compared. A failing comparison returns from the function
    // at once and would otherwise leave the changed value to the tests that follow.
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", home);
    const QByteArrayList got = platformDrives();
    DirectoryView v(nullptr, nullptr, false, nullptr);
    v.addDrives();
    qputenv("HOME", saved);
    QCOMPARE(got, drives);
    QCOMPARE(v.topLevelItemCount(), int(drives.size()));
    // Adding the top-level entries reads none of them; they have no children until they are
    // opened.
    for (int i = 0; i < v.topLevelItemCount(); ++i)
        QCOMPARE(v.topLevelItem(i)->childCount(), 0);
}

void TestDirectoryView::opensReadSubfoldersOnlyOnce()
{
    auto *top = static_cast<FolderItem *>(view->topLevelItem(0));
    // Before the first opening the item has no children and no icon, yet it shows the expansion
    // mark, since nothing is known about its contents.
    QCOMPARE(top->childCount(), 0);
    QVERIFY(top->data(0, Qt::DecorationRole).isNull());
    QCOMPARE(top->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    view->expandItem(top);
    QVERIFY(top->isExpanded());
    QCOMPARE(iconKey(top), FolderItem::openIcon().cacheKey());
    // Folders only, a link to a folder counts; no file, hidden folder, dangling link, "." or "..".
    const QList<QByteArray> expected{"alpha", "Beta", "caf\xe9", "gamma", "link", "two words"};
    // The order ignores case: by plain byte values "Beta" would come before "alpha".
    QCOMPARE(childNames(top), expected);
    for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem *c = top->child(i);
        QCOMPARE(c->childCount(), 0);
        QCOMPARE(iconKey(c), FolderItem::closedIcon().cacheKey());
        QCOMPARE(c->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    }

    // A folder made after the first reading must not show up on reopening: an item that already
    // has children keeps them. Collapsing changes only the icon.
    QVERIFY(mkdirs(root + "delta"));
    view->collapseItem(top);
    QCOMPARE(iconKey(top), FolderItem::closedIcon().cacheKey());
    view->expandItem(top);
    QCOMPARE(childNames(top), expected);
}

// The counterpart of opensReadSubfoldersOnlyOnce: a folder that gave no children is read afresh
// when it is opened again, so "new", made in between, is found.
void TestDirectoryView::emptyFolderIsReadAgainAtEveryOpen()
{
    FolderItem *alpha = childNamed(openedRoot(), "alpha");
    QVERIFY(alpha);
    view->expandItem(alpha);
    QVERIFY(alpha->isExpanded());
    QCOMPARE(alpha->childCount(), 0);
    QVERIFY(mkdirs(root + "alpha/new"));
    view->collapseItem(alpha);
    view->expandItem(alpha);
    QCOMPARE(childNames(alpha), QList<QByteArray>{"new"});
}

void TestDirectoryView::nonUtf8FolderAppearsAndOpens()
{
    FolderItem *cafe = childNamed(openedRoot(), "caf\xe9");
    QVERIFY(cafe);
    // The label spells the invalid byte out as four visible characters, a backslash, an x and two
    // hex digits. The name and the path keep the single raw byte, without which the folder could
    // not be opened.
    QCOMPARE(cafe->text(0), QStringLiteral("caf\\xE9"));
    QVERIFY(cafe->canRead());
    view->expandItem(cafe);
    QCOMPARE(childNames(cafe), QList<QByteArray>{"x"});
    QCOMPARE(static_cast<FolderItem *>(cafe->child(0))->folderPath(), root + "caf\xe9/x/");
}

void TestDirectoryView::vanishedFolderCannotOpen()
{
    FolderItem *gamma = childNamed(openedRoot(), "gamma");
    QVERIFY(gamma && gamma->canRead());
    // Removed only after the parent has been listed, so the tree still holds an item for a folder
    // that is gone.
    QVERIFY(::rmdir((root + "gamma").constData()) == 0);
    BoxWatcher boxes;
    view->expandItem(gamma);
    QTest::qWait(50);
    QCOMPARE(boxes.shown, 0);
    // A failed opening is silent. The item stays closed, turns unreadable and loses its expansion
    // mark, yet it ends up with the open folder's icon.
    QVERIFY(!gamma->isExpanded());
    QVERIFY(!gamma->canRead());
    QCOMPARE(gamma->childCount(), 0);
    QCOMPARE(gamma->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    QCOMPARE(iconKey(gamma), FolderItem::openIcon().cacheKey());
}

// A child whose path is longer than the system allows cannot be read, whoever runs the test,
// while its parent can still be listed.
void TestDirectoryView::tooLongPathShowsLockedFolder()
{
    QByteArray parent = root;
    // Each level is made relative to the descriptor of the one above, so no call here needs the
    // long path. Index 0 is the scratch directory, and the last entry is the deepest folder so
    // far.
    QList<int> fds{::open(root.constData(), O_RDONLY | O_DIRECTORY)};
    const QByteArray part(200, 'd');
    // With a PATH_MAX of 4096 the loop stops at the first length of 3846 or more. A step adds 201
    // bytes, so the parent has at most 4046 and can still be opened, while the 250 bytes of the
    // leaf bring the path to at least 4096, which leaves no room for the final zero.
    while (parent.size() < PATH_MAX - 250) {
        QVERIFY(::mkdirat(fds.last(), part.constData(), 0755) == 0);
        fds << ::openat(fds.last(), part.constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fds.last() >= 0);
        parent += part + '/';
    }
    const QByteArray leaf(250, 'c');
    QVERIFY(::mkdirat(fds.last(), leaf.constData(), 0755) == 0);
    // Runs on every way out from here on, a failed check included. The leaf goes first, then each
    // level is closed and removed through its parent's descriptor, from the deepest up. The
    // scratch directory is only closed, as cleanup removes it.
    auto tidy = qScopeGuard([&] {
        ::unlinkat(fds.last(), leaf.constData(), AT_REMOVEDIR);
        for (qsizetype i = fds.size() - 1; i > 0; --i) {
            ::close(fds[i]);
            ::unlinkat(fds[i - 1], part.constData(), AT_REMOVEDIR);
        }
        ::close(fds[0]);
    });

    delete view;
    view = makeView({parent});
    FolderItem *top = openedRoot();
    QVERIFY(top->isExpanded());
    FolderItem *locked = childNamed(top, leaf);
    QVERIFY(locked);
    // Being unreadable already shows when the parent is listed: the item has the locked icon but
    // keeps its expansion mark until somebody tries to open it.
    QVERIFY(!locked->canRead());
    QCOMPARE(iconKey(locked), FolderItem::lockedIcon().cacheKey());
    QCOMPARE(locked->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    BoxWatcher boxes;
    view->expandItem(locked);
    QTest::qWait(50);
    QCOMPARE(boxes.shown, 0);
    // The attempt ends as for a vanished folder: still closed, no mark, and the open icon in place
    // of the locked one.
    QVERIFY(!locked->isExpanded());
    QCOMPARE(locked->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    QCOMPARE(iconKey(locked), FolderItem::openIcon().cacheKey());
}

void TestDirectoryView::paths_data()
{
    QTest::addColumn<QByteArrayList>("trail");
    QTest::addColumn<QByteArray>("folderPath");
    QTest::addColumn<QByteArray>("itemPath");
    QTest::newRow("top level") << QByteArrayList{} << QByteArray("") << QByteArray("");
    QTest::newRow("child") << QByteArrayList{"Beta"} << QByteArray("Beta/") << QByteArray("Beta");
    QTest::newRow("grandchild") << QByteArrayList{"Beta", "deep"} << QByteArray("Beta/deep/")
                                << QByteArray("Beta/deep");
    QTest::newRow("third level") << QByteArrayList{"Beta", "deep", "inner"}
                                 << QByteArray("Beta/deep/inner/") << QByteArray("Beta/deep/inner");
    QTest::newRow("not UTF-8") << QByteArrayList{"caf\xe9", "x"} << QByteArray("caf\xe9/x/")
                               << QByteArray("caf\xe9/x");
}

// Follows the trail by opening each level, since a child has no item before its parent is read. A
// folder path ends in a slash and an item path does not, except at the top level, where both are
// the root as it was given, slash included.
void TestDirectoryView::paths()
{
    QFETCH(QByteArrayList, trail);
    QFETCH(QByteArray, folderPath);
    QFETCH(QByteArray, itemPath);
    FolderItem *item = static_cast<FolderItem *>(view->topLevelItem(0));
    for (const QByteArray &name : trail) {
        view->expandItem(item);
        item = childNamed(item, name);
        QVERIFY(item);
    }
    QCOMPARE(item->folderPath(), root + folderPath);
    QCOMPARE(view->itemPath(item), root + itemPath);
}

void TestDirectoryView::headerClickReversesOrder()
{
    FolderItem *top = openedRoot();
    QVERIFY(view->header()->isSortIndicatorShown());
    QCOMPARE(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    const QList<QByteArray> ascending = childNames(top);
    QCOMPARE(ascending.first(), QByteArray("alpha"));

    QHeaderView *header = view->header();
    const QPoint onName(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QList<QByteArray> descending = childNames(top);
    // Turning the second list round and comparing it with the first shows that the click sorted
    // the same children the other way, with none lost or read anew.
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(descending, ascending);
}

// The header of its own measures without a bold face; the rest is as Qt's own.
void TestDirectoryView::headerIsAsATreeViewMakesIt()
{
    // An untouched Qt tree with the same font, label and sort arrow serves as the yardstick, so
    // the expected values follow the Qt in use instead of being written down here.
    QTreeWidget plain;
    plain.setFont(view->font());
    plain.setHeaderLabel(view->headerItem()->text(0));
    plain.header()->setSortIndicatorShown(true);
    QHeaderView *ours = view->header();
    QHeaderView *theirs = plain.header();
    QCOMPARE(ours->stretchLastSection(), theirs->stretchLastSection());
    QCOMPARE(ours->sectionsMovable(), theirs->sectionsMovable());
    QCOMPARE(ours->defaultAlignment(), theirs->defaultAlignment());
    QCOMPARE(ours->highlightSections(), theirs->highlightSections());
    // Bold and regular faces of the same family are alike in height.
    QCOMPARE(ours->sizeHint().height(), theirs->sizeHint().height());
    // The width is only required to be positive, because bold and regular faces differ in width.
    QVERIFY(ours->sizeHint().width() > 0);
}

void TestDirectoryView::setDirOpensAlongPath()
{
    // A hidden folder anywhere on the way from "/" has no item in the tree, so the walk could not
    // get past it.
    if (root.contains("/."))
        QSKIP("the temporary folder lies under a hidden folder, which the tree leaves out");
    delete view;
    view = makeView({"/"});
    openedRoot();
    view->setDir(root + "Beta/deep");
    auto *current = static_cast<FolderItem *>(view->currentItem());
    QVERIFY(current);
    // The path was given without a final slash and still finds the folder. The target itself is
    // opened as well as the folders leading to it.
    QCOMPARE(current->folderPath(), root + "Beta/deep/");
    QVERIFY(current->isExpanded());
    QVERIFY(current->parent()->isExpanded());

    // Everything but the first item closes before the walk; a wrong name finds nothing.
    view->setDir(root + "nope");
    // Closing items does not delete them, so `current` and its parent are still there to be asked.
    QVERIFY(view->topLevelItem(0)->isExpanded());
    QVERIFY(!current->isExpanded());
    QVERIFY(!current->parent()->isExpanded());
}

namespace {

// Reads the rows as bytes rather than as shown text, so that the name that is not UTF-8 can be
// compared exactly.
std::vector<std::string> sourceRows(const MainWidget &w)
{
    std::vector<std::string> rows;
    for (int i = 0; i < w.SourceList->count(); ++i)
        rows.push_back(w.SourceList->bytes(i));
    return rows;
}

} // namespace

void TestDirectoryView::pressOrReturnLoadsFolder_data()
{
    QTest::addColumn<QByteArrayList>("trail");
    QTest::addColumn<int>("button"); // Qt::NoButton: Return on the current item
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QList<QByteArray>>("rows");
    // The file list differs from the tree in holding the plain file too; the hidden folder and the
    // dangling link are missing from both.
    const QList<QByteArray> top{"alpha", "Beta", "caf\xe9",  "file.txt",
                                "gamma", "link", "two words"};
    QTest::newRow("left press on top level")
        << QByteArrayList{} << int(Qt::LeftButton) << QByteArray() << top;
    QTest::newRow("left press") << QByteArrayList{"Beta"} << int(Qt::LeftButton)
                                << QByteArray("Beta/") << QList<QByteArray>{"deep"};
    QTest::newRow("right press") << QByteArrayList{"Beta", "deep"} << int(Qt::RightButton)
                                 << QByteArray("Beta/deep/") << QList<QByteArray>{"inner"};
    QTest::newRow("middle press") << QByteArrayList{"Beta"} << int(Qt::MiddleButton)
                                  << QByteArray("Beta/") << QList<QByteArray>{"deep"};
    QTest::newRow("not UTF-8") << QByteArrayList{"caf\xe9"} << int(Qt::LeftButton)
                               << QByteArray("caf\xe9/") << QList<QByteArray>{"x"};
    QTest::newRow("Return") << QByteArrayList{"Beta", "deep"} << int(Qt::NoButton)
                            << QByteArray("Beta/deep/") << QList<QByteArray>{"inner"};
    QTest::newRow("empty folder") << QByteArrayList{"alpha"} << int(Qt::NoButton)
                                  << QByteArray("alpha/") << QList<QByteArray>{};
}

void TestDirectoryView::pressOrReturnLoadsFolder()
{
    QFETCH(QByteArrayList, trail);
    QFETCH(int, button);
    QFETCH(QByteArray, directory);
    QFETCH(QList<QByteArray>, rows);
    MainWidget w;
    w.show();
    DirectoryView *v = w.dirView;
    // The window's own top-level entries are replaced, so the test does not depend on the
    // machine's real folders.
    v->clear();
    v->addRoots({root});
    QTreeWidgetItem *item = v->topLevelItem(0);
    for (const QByteArray &name : trail) {
        v->expandItem(item);
        item = childNamed(item, name);
        QVERIFY(item);
    }
    BoxWatcher boxes;
    if (button == Qt::NoButton) {
        v->setCurrentItem(item);
        v->setFocus();
        // Making the item current loads nothing; the key press that follows has to do it.
        QCOMPARE(w.SourceList->count(), 1); // still the start-up row
        QTest::keyClick(v, Qt::Key_Return);
    } else {
        const auto b = Qt::MouseButton(button);
        // Only the press is sent, without a release, so the folder must load on the press itself,
        // whichever button it is.
        mouse(v->viewport(), QEvent::MouseButtonPress, v->visualItemRect(item).center(), b, b);
    }
    std::vector<std::string> expected;
    for (const QByteArray &r : rows)
        expected.push_back(r.toStdString());
    QCOMPARE(sourceRows(w), expected);
    // The window keeps one folder for each row. For "Beta" with its single row that is one entry,
    // the root plus "Beta/"; for the empty folder the list is empty.
    QCOMPARE(w.entryDirectories.toList(), QByteArrayList(rows.size(), root + directory));
    QCOMPARE(boxes.shown, 0);
}

void TestDirectoryView::arrowKeysLoadNothing()
{
    MainWidget w;
    w.show();
    DirectoryView *v = w.dirView;
    v->clear();
    v->addRoots({root});
    v->expandItem(v->topLevelItem(0));
    v->setCurrentItem(v->topLevelItem(0));
    v->setFocus();
    // Starting from the top-level item, the first Down reaches "alpha" and the second "Beta". The
    // list must still hold its single start-up row then, and Enter on the keypad loads the folder
    // just as Return does.
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Down);
    QCOMPARE(static_cast<FolderItem *>(v->currentItem())->name(), QByteArray("Beta"));
    QCOMPARE(w.SourceList->count(), 1);
    QCOMPARE(w.SourceList->text(0), QStringLiteral("There is no opened directory."));
    QTest::keyClick(v, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(sourceRows(w), std::vector<std::string>{"deep"});
}

// Qt's "*" expands every folder below, and each expanded folder is read from disk: on "/" that
// would read the whole disk.
void TestDirectoryView::asteriskOpensOneLevelOnly_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("plain") << int(Qt::NoModifier);
    QTest::newRow("shifted") << int(Qt::ShiftModifier);
    QTest::newRow("keypad") << int(Qt::KeypadModifier);
}

void TestDirectoryView::asteriskOpensOneLevelOnly()
{
    QFETCH(int, modifiers);
    QTreeWidgetItem *top = view->topLevelItem(0);
    view->setCurrentItem(top);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Asterisk, Qt::KeyboardModifiers(modifiers));
    QVERIFY(top->isExpanded());
    FolderItem *beta = childNamed(top, "Beta");
    QVERIFY(beta);
    QVERIFY(!beta->isExpanded());
    // Beta is not merely closed: having no children, although "deep" exists on disk, shows that it
    // was not read.
    QCOMPARE(beta->childCount(), 0);
}

void TestDirectoryView::doubleClickToggles_data()
{
    QTest::addColumn<bool>("foldersOnly");
    QTest::newRow("main window's tree") << false;
    QTest::newRow("folders only") << true;
}

void TestDirectoryView::doubleClickToggles()
{
    QFETCH(bool, foldersOnly);
    DirectoryView v(nullptr, nullptr, foldersOnly, nullptr);
    v.setHeaderLabel(QStringLiteral("Name"));
    v.addRoots({root});
    v.resize(300, 400);
    v.show();
    v.expandItem(v.topLevelItem(0));
    FolderItem *beta = childNamed(v.topLevelItem(0), "Beta");
    QSignalSpy selected(&v, &DirectoryView::folderSelected);
    // Taken once for both double clicks, as Beta's children open below it and leave its own row in
    // place.
    const QPoint p = v.visualItemRect(beta).center();
    // The second press of a double click arrives as a double-click event, not as another press.
    // Both releases are sent too, so no press is left pending for the next round.
    auto doubleClick = [&] {
        // The sequence a real double click delivers.
        mouse(v.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(v.viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        mouse(v.viewport(), QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        mouse(v.viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    };
    doubleClick();
    QVERIFY(beta->isExpanded());
    QCOMPARE(childNames(beta), QList<QByteArray>{"deep"});
    doubleClick();
    QVERIFY(!beta->isExpanded());
    if (foldersOnly) {
        // Opening and closing by double click together give two signals in the folders-only tree,
        // carrying the path with its final slash. The main window's tree toggles in the same way
        // but emits none.
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(0).at(0).toByteArray(), root + "Beta/");
    } else {
        QCOMPARE(selected.size(), 0);
    }
}

// The distance is the sum of both offsets, signs ignored, and must be exceeded. With a start
// distance of 10, (7, -3) adds up to 10 and starts nothing, while (-7, 4) adds up to 11 and starts
// a drag.
void TestDirectoryView::dragStartsPastStartDistance_data()
{
    const int d = QApplication::startDragDistance();
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("drags");
    QTest::newRow("exactly the distance") << QPoint(d, 0) << false;
    QTest::newRow("one pixel more") << QPoint(d + 1, 0) << true;
    QTest::newRow("diagonal at the distance") << QPoint(d - 3, -3) << false;
    QTest::newRow("diagonal one more") << QPoint(-(d - 3), 4) << true;
}

void TestDirectoryView::dragStartsPastStartDistance()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, drags);
    FolderItem *beta = childNamed(openedRoot(), "Beta");
    const QPoint p = view->visualItemRect(beta).center();
    QWidget *vp = view->viewport();
    mouse(vp, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, p + offset, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view->drags.size(), drags ? 1 : 0);
    // The first drag disarms: no second one from the same press.
    mouse(vp, QEvent::MouseMove, p + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    // The count is 1 for the other rows as well: where the first move was too short, this one of
    // 40 pixels is the first to pass the distance, measured from the same press.
    QCOMPARE(view->drags.size(), 1);
    mouse(vp, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void TestDirectoryView::dragCarriesPathBytes_data()
{
    QTest::addColumn<QByteArrayList>("trail");
    QTest::newRow("top level") << QByteArrayList{};
    QTest::newRow("child") << QByteArrayList{"Beta"};
    QTest::newRow("grandchild") << QByteArrayList{"Beta", "deep"};
    QTest::newRow("blank in name") << QByteArrayList{"two words"};
    QTest::newRow("not UTF-8") << QByteArrayList{"caf\xe9"};
}

void TestDirectoryView::dragCarriesPathBytes()
{
    QFETCH(QByteArrayList, trail);
    QTreeWidgetItem *item = view->topLevelItem(0);
    for (const QByteArray &name : trail) {
        view->expandItem(item);
        item = childNamed(item, name);
        QVERIFY(item);
    }
    const QRect r = view->visualItemRect(item);
    // Near the right end of the row, well away from the branch area, where a press would not start
    // a drag.
    const QPoint p(r.right() - 10, r.center().y());
    QWidget *vp = view->viewport();
    mouse(vp, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, p + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view->drags.size(), 1);
    QCOMPARE(view->drags[0].size(), 1);
    const QUrl url = view->drags[0][0];
    // The URL holds a bare path without "file:". Undoing the percent encoding has to give back the
    // exact bytes, which a detour through text would lose for the name that is not UTF-8.
    QVERIFY(url.scheme().isEmpty());
    QCOMPARE(QByteArray::fromPercentEncoding(url.toEncoded()), view->itemPath(item));
    QCOMPARE(view->itemPath(item), root + trail.join('/'));
}

void TestDirectoryView::branchAreaNeverStartsDrag()
{
    FolderItem *beta = childNamed(openedRoot(), "Beta");
    view->expandItem(beta);
    FolderItem *deep = childNamed(beta, "deep");
    const QRect r = view->visualItemRect(deep);
    const int c = view->columnViewportPosition(0);
    QWidget *vp = view->viewport();
    // Depth 2 with the top level undecorated: the first 20 pixels are branches and indentation.
    for (int x : {c, c + 5, c + 15, c + 20}) {
        const QPoint p(x, r.center().y());
        mouse(vp, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(vp, QEvent::MouseMove, p + QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
        mouse(vp, QEvent::MouseButtonRelease, p + QPoint(60, 30), Qt::LeftButton, Qt::NoButton);
    }
    QCOMPARE(view->drags.size(), 0);
    // One pixel further than the last refused position. The moves are equally long in both cases,
    // so the place of the press alone decides.
    const QPoint p(c + 21, r.center().y());
    mouse(vp, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, p + QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view->drags.size(), 1);
    QCOMPARE(QByteArray::fromPercentEncoding(view->drags[0][0].toEncoded()), root + "Beta/deep");
}

void TestDirectoryView::releaseDisarmsAndMoveKeepsSelection()
{
    FolderItem *top = openedRoot();
    FolderItem *alpha = childNamed(top, "alpha");
    FolderItem *gamma = childNamed(top, "gamma");
    const QPoint a = view->visualItemRect(alpha).center();
    const QPoint g = view->visualItemRect(gamma).center();
    QWidget *vp = view->viewport();

    mouse(vp, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(view->currentItem(), alpha);
    // The button is reported as held, but the release has already disarmed the view, so the
    // distance to gamma does not count.
    mouse(vp, QEvent::MouseMove, g, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view->drags.size(), 0);

    mouse(vp, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, g, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view->drags.size(), 1);
    // Moving with the button down would normally let an item view carry the selection along. Here
    // the pressed folder stays current and selected although the pointer is over gamma.
    QCOMPARE(view->currentItem(), alpha);
    QVERIFY(alpha->isSelected());
    QVERIFY(!gamma->isSelected());
    mouse(vp, QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
}

void TestDirectoryView::noDragForVanishedFolder()
{
    FolderItem *gamma = childNamed(openedRoot(), "gamma");
    // The item outlives its folder, so the gesture meets an entry that looks draggable but has
    // nothing behind it on disk.
    QVERIFY(::rmdir((root + "gamma").constData()) == 0);
    const QPoint p = view->visualItemRect(gamma).center();
    mouse(view->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(view->viewport(), QEvent::MouseMove, p + QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view->drags.size(), 0);
}

void TestDirectoryView::movedDragReportsDeleteOnly()
{
    FolderItem *beta = childNamed(openedRoot(), "Beta");
    view->answer = Qt::MoveAction;
    BoxWatcher boxes;
    const QPoint p = view->visualItemRect(beta).center();
    mouse(view->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(view->viewport(), QEvent::MouseMove, p + QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
    // No waiting is needed: the box opens and is clicked away while the move event is being
    // handled.
    QCOMPARE(boxes.shown, 1);
    QCOMPARE(boxes.title, QStringLiteral("Drag source"));
    QCOMPARE(boxes.text, QStringLiteral("Delete ") + QFile::decodeName(root) + "Beta");
    QCOMPARE(boxes.format, Qt::PlainText);
    QCOMPARE(boxes.buttons, QStringList{QStringLiteral("Not implemented")});
    // The box only names what would be deleted; the folder and its contents must still be there.
    QVERIFY(QFileInfo(QFile::decodeName(root + "Beta/deep/inner")).isDir());

    view->answer = Qt::CopyAction;
    mouse(view->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(view->viewport(), QEvent::MouseMove, p + QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
    QTest::qWait(30);
    // The second drag took place, as the count shows, but after a copy there is nothing to delete,
    // so the number of boxes stays at 1.
    QCOMPARE(view->drags.size(), 2);
    QCOMPARE(boxes.shown, 1);
}

void TestDirectoryView::dropReportsActionUrisAndTarget_data()
{
    QTest::addColumn<int>("actions");
    QTest::addColumn<QString>("word");
    QTest::newRow("copy") << int(Qt::CopyAction) << QStringLiteral("Copy");
    QTest::newRow("move") << int(Qt::MoveAction) << QStringLiteral("Move");
    QTest::newRow("link") << int(Qt::LinkAction) << QStringLiteral("Link");
    QTest::newRow("none") << int(Qt::IgnoreAction) << QStringLiteral("Unknown");
}

void TestDirectoryView::dropReportsActionUrisAndTarget()
{
    QFETCH(int, actions);
    QFETCH(QString, word);
    FolderItem *beta = childNamed(openedRoot(), "Beta");
    QMimeData data;
    // One name in valid UTF-8, one with a byte that is none: both as the tree shows names.
    data.setUrls({QUrl(QStringLiteral("file:///srv/caf%C3%A9 one.txt")),
                  QUrl::fromEncoded("file:///srv/two%E9.txt")});
    const QPoint p = view->visualItemRect(beta).center();
    const auto dropActions = Qt::DropActions(actions);

    // The events come in the order of a real drag: enter, move, drop. Entering also starts the
    // count for opening the folder under the pointer, and the drop has to stop it.
    QDragEnterEvent enter(p, dropActions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(p, dropActions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QVERIFY(move.isAccepted());

    BoxWatcher boxes;
    QDropEvent drop(p, dropActions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    QCOMPARE(boxes.shown, 1);
    QCOMPARE(boxes.title, QStringLiteral("Drop target"));
    // The percent codes of the first URL form valid UTF-8 and show as a letter; the lone byte of
    // the second shows as a backslash escape. The target appears without a final slash.
    QCOMPARE(boxes.text, word +
                             QString::fromUtf8("\n\nfile:///srv/caf\u00e9 one.txt\n"
                                               "file:///srv/two\\xE9.txt\n\nTo\n\n   ") +
                             QFile::decodeName(root) + "Beta");
    QCOMPARE(boxes.buttons, QStringList{QStringLiteral("Not implemented")});
    // Nothing was done, and the source is not told otherwise.
    QVERIFY(!drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
    QVERIFY(!view->autoOpenTimer()->isActive());
}

void TestDirectoryView::nonUriDataIsRefused()
{
    FolderItem *beta = childNamed(openedRoot(), "Beta");
    QMimeData data;
    // The text looks like a path, but the data has no URL list, which is what the tree asks for.
    // It must be refused at each stage and must not start the opening count either.
    data.setText(QStringLiteral("/srv/one.txt"));
    const QPoint p = view->visualItemRect(beta).center();
    BoxWatcher boxes;
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QVERIFY(!view->autoOpenTimer()->isActive());
    QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QVERIFY(!move.isAccepted());
    QDropEvent drop(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QTest::qWait(30);
    QCOMPARE(boxes.shown, 0);
}

void TestDirectoryView::dropOverEmptySpaceIsRefused()
{
    openedRoot();
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("file:///srv/one.txt"))});
    const QPoint empty(20, view->viewport()->height() - 5);
    // Makes sure the point really lies below the last row; otherwise the test would check a drop
    // on a folder.
    QVERIFY(!view->itemAt(empty));
    BoxWatcher boxes;
    QDragMoveEvent move(empty, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QVERIFY(!move.isAccepted());
    QDropEvent drop(empty, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QTest::qWait(30);
    QCOMPARE(boxes.shown, 0);
}

void TestDirectoryView::hoverOpensFolderAfterDelay()
{
    FolderItem *beta = childNamed(openedRoot(), "Beta");
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("file:///srv/one.txt"))});
    const QPoint p = view->visualItemRect(beta).center();
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QVERIFY(view->autoOpenTimer()->isActive());
    QCOMPARE(view->autoOpenTimer()->interval(), 750);
    QVERIFY(!beta->isExpanded());
    // The limit is far above the 750 ms so that a slow machine does not fail the test. Once the
    // folder is open the timer must be at rest.
    QTRY_VERIFY_WITH_TIMEOUT(beta->isExpanded(), 5000);
    QCOMPARE(childNames(beta), QList<QByteArray>{"deep"});
    QVERIFY(!view->autoOpenTimer()->isActive());
}

void TestDirectoryView::movingToAnotherFolderRestartsCount()
{
    FolderItem *top = openedRoot();
    FolderItem *alpha = childNamed(top, "alpha");
    FolderItem *beta = childNamed(top, "Beta");
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("file:///srv/one.txt"))});
    const QPoint a = view->visualItemRect(alpha).center();
    const QPoint b = view->visualItemRect(beta).center();
    // A busy machine may stall the test past alpha's whole count (750 ms, less a coarse
    // timer's 5 %); only then is it tried again.
    bool counted = false;
    for (int attempt = 0; attempt < 5 && !counted; ++attempt) {
        if (attempt > 0) {
            // Before another try, leaving stops the count and alpha is closed again, in case it
            // opened during the stall.
            QDragLeaveEvent leave;
            QApplication::sendEvent(view->viewport(), &leave);
            alpha->setExpanded(false);
        }
        QElapsedTimer clock;
        QDragEnterEvent enter(a, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        clock.start();
        QApplication::sendEvent(view->viewport(), &enter);
        QTRY_VERIFY(clock.elapsed() >= 350);
        QDragMoveEvent stay(a + QPoint(3, 0), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &stay);
        const int left = view->autoOpenTimer()->remainingTime();
        // A count of 750 ms may end 5 % early, at about 712 ms. The clock is read after the
        // remaining time, so a value below 700 proves that the count was still running when it was
        // asked.
        if (clock.elapsed() >= 700)
            continue;
        // Moving within the same folder does not restart the count.
        QVERIFY(view->autoOpenTimer()->isActive());
        // After at least 350 ms some 400 ms should remain, or about 437 with the timer's
        // tolerance. A restarted count would show close to 750, so 500 tells the two apart.
        QVERIFY2(left < 500, qPrintable(QString::number(left)));
        QVERIFY(!alpha->isExpanded());
        counted = true;
    }
    QVERIFY(counted);
    QDragMoveEvent move(b, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(view->currentItem(), beta);
    // Beta gets a full count of its own. Had alpha's simply run on, no more than about 437 ms
    // could be left.
    QVERIFY(view->autoOpenTimer()->remainingTime() > 600);
    QTRY_VERIFY_WITH_TIMEOUT(beta->isExpanded(), 5000);
    QVERIFY(!alpha->isExpanded());
}

void TestDirectoryView::leaveRestoresCurrentAndStopsTimer()
{
    FolderItem *top = openedRoot();
    FolderItem *alpha = childNamed(top, "alpha");
    FolderItem *beta = childNamed(top, "Beta");
    view->setCurrentItem(alpha);
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("file:///srv/one.txt"))});
    const QPoint b = view->visualItemRect(beta).center();
    QDragEnterEvent enter(b, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(b, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // Hovering makes the folder under the pointer current, so the earlier item has to be
    // remembered for leaving without a drop.
    QCOMPARE(view->currentItem(), beta);

    QDragLeaveEvent leave;
    QApplication::sendEvent(view->viewport(), &leave);
    QVERIFY(!view->autoOpenTimer()->isActive());
    QCOMPARE(view->currentItem(), alpha);
    QVERIFY(alpha->isSelected());
    // Longer than the whole count with its tolerance, about 788 ms, so a timer that had kept
    // running would have opened Beta by now.
    QTest::qWait(900);
    QVERIFY(!beta->isExpanded());
}

// Supplies main with a QApplication, which widgets need. The generated file is included after it
// because a class with Q_OBJECT that is declared in a source file needs its meta-object code in
// the same unit.
QTEST_MAIN(TestDirectoryView)
#include "tst_directoryview.moc"
