#include "ui/listbox.h"

#include "ui/namelistmodel.h"

#include <QItemSelectionModel>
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
    selectionModel()->select(model_->index(row),
                             on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void ListBox::selectAll(bool on)
{
    if (count() == 0)
        return;
    const QItemSelection all(model_->index(0), model_->index(count() - 1));
    selectionModel()->select(all, on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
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
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ListBox::invertSelection()
{
    if (count() == 0)
        return;
    const QItemSelection all(model_->index(0), model_->index(count() - 1));
    selectionModel()->select(all, QItemSelectionModel::Toggle);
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
