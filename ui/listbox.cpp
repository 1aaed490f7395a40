#include "ui/listbox.h"

#include "ui/listaccessible.h"
#include "ui/namelistmodel.h"
#include "workflow/core/preview.h"
#include "workflow/core/renamename.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStringList>
#include <QStyledItemDelegate>

#include <algorithm>

// Paints a row as selected when its flag is set, whatever Qt's own selection says.
class FlagDelegate : public QStyledItemDelegate {
public:
    explicit FlagDelegate(ListBox *list) : QStyledItemDelegate(list), list_(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (list_->usesFlags())
            option->state.setFlag(QStyle::State_Selected, list_->isSelected(index.row()));
    }

private:
    ListBox *list_;
};

ListBox::ListBox(QWidget *parent) : QListView(parent), model_(new NameListModel(this))
{
    static const bool accessible = [] {
        QAccessible::installFactory(listAccessibleFactory);
        return true;
    }();
    (void)accessible;
    setModel(model_);
    setItemDelegate(new FlagDelegate(this));
    // Uniform rows let the view lay out a hundred thousand names without measuring each.
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // New rows come unselected. A list in another selection mode keeps no flags: Qt's
    // selection holds its one row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        std::vector<char>(usesFlags() ? size_t(model_->rowCount()) : 0, 0).swap(flags_);
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                if (usesFlags())
                    flags_.insert(flags_.begin() + std::min<std::ptrdiff_t>(first, flags_.size()),
                                  size_t(last - first + 1), 0);
            });
}

int ListBox::count() const
{
    return model_->rowCount();
}

void ListBox::clear()
{
    model_->clear();
}

void ListBox::insertItem(std::string_view bytes)
{
    model_->append(bytes);
}

std::shared_ptr<const NameList> ListBox::setRows(std::shared_ptr<const NameList> rows,
                                                 std::vector<std::uint8_t> marks)
{
    return model_->setRows(std::move(rows), std::move(marks));
}

std::string ListBox::bytes(int row) const
{
    return std::string(model_->bytes(row));
}

QString ListBox::text(int row) const
{
    return model_->index(row).data().toString();
}

QString ListBox::markText(std::uint8_t marks, std::string_view name)
{
    QStringList lines;
    if (marks & MarkRefused) {
        switch (checkNewName(name)) {
        case NameProblem::Empty:
            lines << tr("The new name is empty.");
            break;
        case NameProblem::Dot:
            lines << tr("\".\" and \"..\" are no file names.");
            break;
        case NameProblem::Slash:
            lines << tr("The new name contains \"/\".");
            break;
        case NameProblem::NulByte:
            lines << tr("The new name contains a NUL byte.");
            break;
        case NameProblem::TooLong:
            lines << tr("The new name is longer than %1 bytes.").arg(maxNameBytes);
            break;
        case NameProblem::None:
            break;
        }
    }
    if (marks & MarkSameName)
        lines << tr("Another row gets the same new name: the run will ask about this one.");
    if (marks & MarkTaken)
        lines << tr("An entry outside the run has this name: the run will ask.");
    if (marks & MarkKept)
        lines << tr("A row of the run that cannot move keeps this name: the run will ask.");
    if (marks & MarkHidden)
        lines << tr("The name starts with \".\": the file will be missing from the next read.");
    return lines.join(QLatin1Char('\n'));
}

QColor ListBox::markColour(std::uint8_t marks, const QPalette &palette)
{
    QColor hue;
    if (marks & MarkRefused)
        hue = QColor(220, 40, 40);
    else if (marks & (MarkSameName | MarkKept))
        hue = QColor(240, 140, 0);
    else if (marks & MarkTaken)
        hue = QColor(200, 60, 200);
    else if (marks & MarkHidden)
        hue = QColor(60, 120, 220);
    else
        return {};
    const QColor base = palette.color(QPalette::Base);
    constexpr double share = 0.4;
    return QColor::fromRgbF(float(base.redF() * (1 - share) + hue.redF() * share),
                            float(base.greenF() * (1 - share) + hue.greenF() * share),
                            float(base.blueF() * (1 - share) + hue.blueF() * share));
}

bool ListBox::isSelected(int row) const
{
    if (usesFlags())
        return row >= 0 && size_t(row) < flags_.size() && flags_[size_t(row)];
    return selectionModel()->isSelected(model_->index(row));
}

void ListBox::setSelected(int row, bool on)
{
    if (row < 0 || row >= count())
        return;
    if (usesFlags()) {
        if (size_t(row) >= flags_.size()) // the mode changed since the rows came
            flags_.resize(size_t(count()), 0);
        flags_[size_t(row)] = on;
        viewport()->update(visualRect(model_->index(row)));
        notifyListSelection(this, row, row);
        return;
    }
    if (isSelected(row) != on)
        selectionModel()->select(model_->index(row), QItemSelectionModel::Toggle);
}

void ListBox::toggleByUser(int row)
{
    if (row < 0 || row >= count())
        return;
    toggle(row);
    emit userToggled(row);
}

void ListBox::toggle(int row)
{
    setSelected(row, !isSelected(row));
}

void ListBox::selectAll(bool on)
{
    if (usesFlags()) {
        flags_.assign(size_t(count()), on ? 1 : 0);
        viewport()->update();
        notifyListSelection(this, -1, -1);
        return;
    }
    selectionModel()->clearSelection();
    if (on && count() > 0)
        selectionModel()->select(QItemSelection(model_->index(0), model_->index(count() - 1)),
                                 QItemSelectionModel::Select);
}

std::vector<char> ListBox::selectionMask() const
{
    if (usesFlags())
        return flags_;
    std::vector<char> mask(size_t(count()), 0);
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (r >= 0 && r < count())
                mask[size_t(r)] = 1;
    return mask;
}

void ListBox::setSelectionMask(const std::vector<char> &mask)
{
    if (usesFlags()) {
        flags_.assign(size_t(count()), 0);
        std::copy_n(mask.begin(), std::min(mask.size(), flags_.size()), flags_.begin());
        viewport()->update();
        notifyListSelection(this, -1, -1);
        return;
    }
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
    if (usesFlags()) {
        flags_.resize(size_t(count()), 0);
        for (char &on : flags_)
            on = !on;
        viewport()->update();
        notifyListSelection(this, -1, -1);
        return;
    }
    std::vector<char> mask = selectionMask();
    for (char &on : mask)
        on = !on;
    setSelectionMask(mask);
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex &index,
                                                              const QEvent *event) const
{
    // The flags are the selection; Qt's own stays empty.
    if (usesFlags())
        return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event);
}

QSize ListBox::rowSize(int row) const
{
    return row >= 0 && row < count() ? sizeHintForIndex(model_->index(row)) : QSize();
}

void ListBox::doItemsLayout()
{
    QListView::doItemsLayout();
    laidOutFirst_ = rowSize(0);
    laidOutLast_ = rowSize(count() - 1);
}

// A row spans the viewport's width: a new width within it changes no row's place and no
// scroll range, a new height would.
bool ListBox::layoutHolds(const QSize &before, const QSize &now) const
{
    const int room = viewport()->width();
    return before.isValid() && now.height() == before.height() && now.width() <= room &&
           before.width() <= room;
}

void ListBox::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                          const QList<int> &roles)
{
    if (uniformItemSizes() && flow() == TopToBottom && !isWrapping() &&
        layoutHolds(laidOutFirst_, rowSize(0)) && layoutHolds(laidOutLast_, rowSize(count() - 1))) {
        // What the base class would do, without its pass over every changed row's rectangle.
        viewport()->update();
        if (QAccessible::isActive()) {
            QAccessibleTableModelChangeEvent changed(this,
                                                     QAccessibleTableModelChangeEvent::DataChanged);
            changed.setFirstRow(topLeft.row());
            changed.setFirstColumn(topLeft.column());
            changed.setLastRow(bottomRight.row());
            changed.setLastColumn(bottomRight.column());
            QAccessible::updateAccessibility(&changed);
        }
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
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
    // A press toggles the row under it, as Qt's multi-selection does; a drag from there gives
    // every row it passes the pressed row's new state.
    const QModelIndex index = indexAt(event->position().toPoint());
    dragRow_ = -1;
    if (usesFlags() && event->button() == Qt::LeftButton && index.isValid()) {
        toggle(index.row());
        dragRow_ = index.row();
        dragState_ = isSelected(index.row());
    }
}

void ListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (usesFlags() && (event->buttons() & Qt::LeftButton)) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (dragRow_ >= 0 && index.isValid() && index.row() != dragRow_) {
            // Every row between, so that a fast drag skips none.
            const int step = index.row() > dragRow_ ? 1 : -1;
            for (int row = dragRow_ + step;; row += step) {
                setSelected(row, dragState_);
                if (row == index.row())
                    break;
            }
            dragRow_ = index.row();
            scrollTo(index);
        }
        return;
    }
    QListView::mouseMoveEvent(event);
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
    if (usesFlags() && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        toggleByUser(currentIndex().row());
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
