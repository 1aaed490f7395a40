/*
 * Puts a directory listing into the window and applies the order and numbering the user picks from
 * the menu. A menu entry ends in setSortOrder or setNumberPerDirectory, which store the choice and
 * hand it to the settings, if there are any. A new order is worked out on a copy of the shown
 * listing; showListing then installs that copy, and smodify follows once the selection is back in
 * place.
 */
#include "workflow/keslave.h"

#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "ui/namelistmodel.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/workerpool.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void KeSlave::showListing(std::shared_ptr<DirectoryListing> next)
{
    MainWidget *w = mainWindow;
    listing = std::move(next);
    w->entryDirectories.clear();
    std::vector<int> directories;
    directories.reserve(listing->reads.size());
    for (const DirectoryListing::Read &r : listing->reads)
        directories.push_back(
            w->entryDirectories.addDirectory(QByteArray(r.path.data(), qsizetype(r.path.size()))));
    w->entryDirectories.reserve(qsizetype(listing->size()));
    // Two steps lead from a row to its directory: readOf gives the index of the read, directories
    // the number addDirectory returned for it. With directories {4, 7} and readOf {0, 0, 1}, the
    // rows get 4, 4 and 7.
    for (std::uint32_t r : listing->readOf)
        w->entryDirectories.append(directories[r]);
    // The list shows the listing's own name buffers.
    w->SourceList->setRows(std::shared_ptr<const NameList>(listing, &listing->names));
    directoryRows.assign(listing->directoryRows.begin(), listing->directoryRows.end());
}

void KeSlave::addSortTo(QMenu *menu)
{
    QMenu *by = menu->addMenu(tr("Sort by"));
    by->setObjectName(QStringLiteral("SortBy"));
    // An action group is exclusive by default, so checking one key unchecks the one before.
    auto *group = new QActionGroup(by);
    const std::pair<SortKey, QString> keys[] = {
        {SortKey::Name, tr("Name")},
        {SortKey::Natural, tr("Natural")},
        {SortKey::ModificationTime, tr("Modification time")},
        {SortKey::DateTaken, tr("Date taken")},
        {SortKey::Size, tr("Size")},
    };
    for (const auto &[key, text] : keys) {
        QAction *a = by->addAction(text);
        a->setCheckable(true);
        a->setChecked(sortOrder.key == key);
        group->addAction(a);
        const SortKey chosen = key;
        connect(a, &QAction::triggered, this, [this, chosen] {
            SortOrder order = sortOrder;
            order.key = chosen;
            setSortOrder(order);
        });
    }
    QAction *reverse = menu->addAction(tr("Reverse"));
    reverse->setCheckable(true);
    reverse->setChecked(sortOrder.reverse);
    // Connected after setChecked, so showing the present state does not count as a choice.
    connect(reverse, &QAction::toggled, this, [this](bool on) {
        SortOrder order = sortOrder;
        order.reverse = on;
        setSortOrder(order);
    });
    QAction *perDirectory = menu->addAction(tr("Number per directory"));
    perDirectory->setCheckable(true);
    perDirectory->setChecked(numbering == Numbering::PerDirectory);
    connect(perDirectory, &QAction::toggled, this, &KeSlave::setNumberPerDirectory);
}

void KeSlave::setSortOrder(SortOrder order)
{
    // triggered also fires for the key already checked; nothing is sorted again then.
    if (order == sortOrder)
        return;
    sortOrder = order;
    if (settings)
        settings->change([order](UserSettings &s) { s.sort = order; });
    MainWidget *w = mainWindow;
    // After a run that stopped short the list shows no listing; the next read takes the order.
    if (!directoryOpen || !listing || w->SourceList->names()->sharedRows().get() != &listing->names)
        return;
    // The list still shows the old listing's names, so the sort must not move them in place.
    auto next = std::make_shared<DirectoryListing>(*listing);
    const std::vector<std::uint32_t> sorted = sortListing(*next, order, WorkerPool::shared());
    // The selection stays with its entries.
    const std::vector<char> old = w->SourceList->selectionMask();
    std::vector<char> mask(sorted.size(), 0);
    // sorted[k] is the old row of new row k. With sorted {2, 0, 1} and old {1, 0, 0} the mask
    // becomes {0, 1, 0}: the selected entry moved from row 0 to row 1.
    for (std::size_t k = 0; k < sorted.size(); ++k)
        mask[k] = sorted[k] < old.size() ? old[sorted[k]] : 0;
    showListing(std::move(next));
    w->SourceList->setSelectionMask(mask);
    smodify();
}

void KeSlave::setNumberPerDirectory(bool on)
{
    const Numbering chosen = on ? Numbering::PerDirectory : Numbering::Running;
    if (chosen == numbering)
        return;
    numbering = chosen;
    if (settings)
        settings->change([on](UserSettings &s) { s.numberPerDirectory = on; });
    smodify();
}
