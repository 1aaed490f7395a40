/*
 * Presents a ListBox to assistive technology as a one-column table. The factory makes one
 * interface for the list, which makes a row interface when a row is first asked for and keeps its
 * id until the rows change. Both read from the ListBox at each call and store no texts or states,
 * and changes asked for by a reader go through ListBox::toggleByUser(), as the Space key does.
 * notifyListSelection() works the other way and announces changes made in the list.
 */
#include "ui/listaccessible.h"

#include "ui/listbox.h"
#include "ui/namelistmodel.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <unordered_map>

namespace {

class RowInterface : public QAccessibleInterface,
                     public QAccessibleTableCellInterface,
                     public QAccessibleActionInterface {
public:
    RowInterface(ListBox *list, int row) : list_(list), row_(row) {}

    // A reader may still hold a row after the list has shrunk or gone, so the methods that use the
    // row's contents ask this first.
    bool isValid() const override { return list_ && row_ < list_->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return list_->text(row_);
        case QAccessible::Description:
            return list_->names()->reasons(row_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() answers in viewport coordinates, while a reader expects screen coordinates.
        // A row scrolled out of view still gets a rectangle, lying outside the viewport.
        const QRect r = list_->visualRect(list_->model()->index(row_, 0));
        return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QRect r = list_->visualRect(list_->model()->index(row_, 0));
        // visualRect() places rows out of view as well, so a row is off screen when its rectangle
        // misses the viewport altogether.
        s.offscreen = !list_->viewport()->rect().intersects(r);
        s.focusable = true;
        // The keyboard focus belongs to the list widget; a row counts as focused when it is the
        // current one of a list that has it.
        s.focused = list_->hasFocus() && list_->currentIndex().row() == row_;
        s.selectable = list_->selectionMode() != QAbstractItemView::NoSelection;
        s.selected = list_->isSelected(row_);
        return s;
    }

    // The result travels as void*, so each cast must first move the pointer to the right base
    // class part. Returning plain "this" would give the caller a wrong address.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && list_->isSelected(row_); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    // The list's interface is both parent and table; ListInterface::indexOfChild() compares
    // against this to know its own rows.
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface: a screen reader toggles a row as Space does.
    QStringList actionNames() const override { return {toggleAction(), setFocusAction()}; }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        // toggleByUser() also emits userToggled(), so listeners hear of a reader's toggle as they
        // do of one made with Space.
        if (name == toggleAction())
            list_->toggleByUser(row_);
        else if (name == setFocusAction()) {
            list_->setFocus();
            list_->setCurrentIndex(list_->model()->index(row_, 0));
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Turns null by itself when the list is destroyed, which isValid() and parent() rely on.
    QPointer<ListBox> list_;
    int row_;
};

class ListInterface : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListInterface(ListBox *list) : QAccessibleWidget(list, QAccessible::List) {}
    // The row interfaces are registered with QAccessible, not owned by the map, so they have to be
    // deleted by id here.
    ~ListInterface() override { forgetRows(); }

    ListBox *list() const { return static_cast<ListBox *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiSelectable = list()->selectionMode() == QAbstractItemView::MultiSelection;
        return s;
    }
    int childCount() const override { return list()->count(); }
    // Returns the same interface for a row until forgetRows() runs. Registering hands the new
    // object to QAccessible, which owns it from then on; only its id is kept here. An index
    // outside the rows gives null.
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        auto found = rows_.find(index);
        if (found != rows_.end())
            return QAccessible::accessibleInterface(found->second);
        auto *row = new RowInterface(list(), index);
        rows_.emplace(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The const_cast is there because tableCellInterface() is not a const method. A cell of
        // another table fails the comparison and gives -1.
        if (const auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface())
            if (cell->table() == this)
                return cell->rowIndex();
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        return current.isValid() && list()->hasFocus() ? child(current.row()) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point comes in screen coordinates, and indexAt() wants them relative to the
        // viewport. Below the last row there is no index, and so no child.
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface: one column, a row per name; the selection is the flags'.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        return column == 0 ? child(row) : nullptr;
    }
    int columnCount() const override { return 1; }
    int rowCount() const override { return list()->count(); }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    // The mask is walked anew at each call, so the cost grows with the length of the list and not
    // with the number of selected rows.
    int selectedCellCount() const override { return int(selectedRows().size()); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (int row : selectedRows())
            cells << child(row);
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    // Row numbers come out in ascending order: a mask of 0 1 1 0 1 gives 1, 2, 4.
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        const std::vector<char> mask = list()->selectionMask();
        for (std::size_t r = 0; r < mask.size(); ++r)
            if (mask[r])
                rows << int(r);
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return list()->isSelected(row); }
    bool selectRow(int row) override
    {
        if (row < 0 || row >= list()->count())
            return false;
        // ListBox offers the user's action only as a toggle, so a row already selected must be
        // left alone or it would be cleared. Such a row still counts as success.
        if (!list()->isSelected(row))
            list()->toggleByUser(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override
    {
        if (row < 0 || row >= list()->count())
            return false;
        if (list()->isSelected(row))
            list()->toggleByUser(row);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // Changed texts drop the rows too: ListBox::dataChanged() sends a model change event for a
    // range, and Qt passes it on to this method.
    void modelChange(QAccessibleTableModelChangeEvent *) override { forgetRows(); }

private:
    // Rows are made when asked for and forgotten when the rows change, so a list of a
    // million names holds interfaces only for the rows a reader went to.
    void forgetRows()
    {
        for (const auto &[row, id] : rows_)
            QAccessible::deleteAccessibleInterface(id);
        rows_.clear();
    }
    // Row number to interface id. It is mutable because child() is const and still has to remember
    // the rows it makes.
    mutable std::unordered_map<int, QAccessible::Id> rows_;
};

} // namespace

QAccessibleInterface *listAccessibleFactory(const QString &, QObject *object)
{
    // The cast decides, not the class name, so classes derived from ListBox are served too. Null
    // for other objects lets Qt go on to its other factories.
    if (auto *list = qobject_cast<ListBox *>(object))
        return new ListInterface(list);
    return nullptr;
}

// Call it after the selection has changed: whether a row is announced as added or removed is read
// from its present state.
void notifyListSelection(ListBox *list, int first, int last)
{
    if (!QAccessible::isActive())
        return;
    // Long ranges get one summary event and not a flood. Rows 3 to 19 differ by 16 and are still
    // announced one by one; rows 3 to 20 are not.
    if (first < 0 || last - first > 16) {
        QAccessibleEvent event(list, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
        return;
    }
    for (int row = first; row <= last; ++row) {
        QAccessibleEvent event(list, list->isSelected(row) ? QAccessible::SelectionAdd
                                                           : QAccessible::SelectionRemove);
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
        // The list has reported the row as its child; the row now reports its own state change.
        // Asking for the child creates its interface if need be.
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
        if (QAccessibleInterface *cell = iface ? iface->child(row) : nullptr) {
            QAccessibleStateChangeEvent state(cell, changed);
            QAccessible::updateAccessibility(&state);
        }
    }
}
