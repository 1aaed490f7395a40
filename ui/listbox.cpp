#include "ui/listbox.h"

#include "ui/namelistmodel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

ListBox::ListBox(QWidget *parent) : QListView(parent), model_(new NameListModel(this))
{
    setModel(model_);
    // Uniform rows let the view lay out a hundred thousand names without measuring each.
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int ListBox::count() const
{
    return model_->rowCount();
}

void ListBox::clear()
{
    model_->clear();
}

void ListBox::insertItem(std::string bytes)
{
    model_->append(std::move(bytes));
}

void ListBox::setItems(std::vector<std::string> rows)
{
    model_->setRows(std::move(rows));
}

void ListBox::swapItems(std::vector<std::string> &rows)
{
    model_->swapRows(rows);
}

const std::string &ListBox::bytes(int row) const
{
    return model_->bytes(row);
}

QString ListBox::text(int row) const
{
    return model_->index(row).data().toString();
}

bool ListBox::isSelected(int row) const
{
    return selectionModel()->isSelected(model_->index(row));
}

void ListBox::setSelected(int row, bool on)
{
    // A toggle stays quick over a scattered selection, where Deselect splits range after range.
    if (isSelected(row) != on)
        selectionModel()->select(model_->index(row), QItemSelectionModel::Toggle);
}

// Whole-list changes clear first and then select into the empty selection: Qt compares an old and
// a new selection range by range, which takes minutes once a filter has left tens of thousands
// of ranges.
void ListBox::selectAll(bool on)
{
    selectionModel()->clearSelection();
    if (on && count() > 0)
        selectionModel()->select(QItemSelection(model_->index(0), model_->index(count() - 1)),
                                 QItemSelectionModel::Select);
}

std::vector<char> ListBox::selectionMask() const
{
    std::vector<char> mask(size_t(count()), 0);
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (r >= 0 && r < count())
                mask[size_t(r)] = 1;
    return mask;
}

void ListBox::setSelectionMask(const std::vector<char> &mask)
{
    QItemSelection selection;
    const int rows = std::min(count(), int(mask.size()));
    for (int r = 0; r < rows;) {
        if (!mask[size_t(r)]) {
            ++r;
            continue;
        }
        const int top = r;
        while (r < rows && mask[size_t(r)])
            ++r;
        selection.select(model_->index(top), model_->index(r - 1));
    }
    selectionModel()->clearSelection();
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select);
}

void ListBox::invertSelection()
{
    // Through the flags: toggling ranges over a scattered selection splits them one by one.
    std::vector<char> mask = selectionMask();
    for (char &on : mask)
        on = !on;
    setSelectionMask(mask);
}

void ListBox::ensureCurrentVisible()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void ListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit rightButtonClicked(indexAt(event->position().toPoint()).row(),
                                event->globalPosition().toPoint());
        return;
    }
    QListView::mousePressEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    emit mouseButtonClicked(event->button(), indexAt(event->position().toPoint()).row(),
                            event->globalPosition().toPoint());
}

void ListBox::menuFromKeyboard()
{
    // Below the current row, or at the top of the list when there is none.
    const QModelIndex current = currentIndex();
    const QRect row = current.isValid() ? visualRect(current) : QRect();
    const QPoint at =
        current.isValid() ? row.bottomLeft() + QPoint(row.height() / 2, 0) : QPoint(0, 0);
    emit rightButtonClicked(current.isValid() ? current.row() : -1, viewport()->mapToGlobal(at));
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (menuKey || shiftF10) {
        // Some platforms turn the Menu key into a context-menu event too; one menu is enough.
        if (!QApplication::activePopupWidget())
            menuFromKeyboard();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ListBox::contextMenuEvent(QContextMenuEvent *event)
{
    // A mouse's right button is handled on press; this is the keyboard's way.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->ignore();
        return;
    }
    if (!QApplication::activePopupWidget())
        menuFromKeyboard();
    event->accept();
}
