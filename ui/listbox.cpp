/*
 * Shows a one-column list of names in which all rows share one height and the vertical scroll bar
 * counts rows, so places are computed and no per-row layout is kept. When usesFlags() holds, the
 * selection is one flag per row in flags_ and Qt's selection model stays empty; otherwise Qt's
 * selection is the only one. The selection methods hide this difference from callers. Row height
 * and greatest width are cached, and must be cleared before updateGeometries() whenever the font,
 * style or texts change.
 */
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
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStringList>
#include <QStyledItemDelegate>

#include <algorithm>
#include <climits>

namespace {

// The colour share of the way from base to hue.
QColor mixed(const QColor &base, const QColor &hue, double share)
{
    // A share of 0 gives base and a share of 1 gives hue, channel by channel; alpha is not carried
    // over.
    return QColor::fromRgbF(float(base.redF() * (1 - share) + hue.redF() * share),
                            float(base.greenF() * (1 - share) + hue.greenF() * share),
                            float(base.blueF() * (1 - share) + hue.blueF() * share));
}

} // namespace

// Paints a row as selected when its flag is set, whatever Qt's own selection says.
class FlagDelegate : public QStyledItemDelegate {
public:
    explicit FlagDelegate(ListBox *list) : QStyledItemDelegate(list), list_(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // paintEvent() has set the selected state from Qt's selection, which is empty for a list
        // with flags, so it is replaced here. Without flags that state stands.
        if (list_->usesFlags())
            option->state.setFlag(QStyle::State_Selected, list_->isSelected(index.row()));
    }

private:
    ListBox *list_;
};

ListBox::ListBox(QWidget *parent) : QAbstractItemView(parent), model_(new NameListModel(this))
{
    // A static local is set up once, so the factory is installed with the first ListBox and not
    // again for later ones.
    static const bool accessible = [] {
        QAccessible::installFactory(listAccessibleFactory);
        return true;
    }();
    (void)accessible;
    // Comes before the connections below. Qt runs slots in the order of connection, so the view's
    // own reset() and rowsInserted() run before flags_ is brought up to date, and isSelected() has
    // to cope with flags of the old length.
    setModel(model_);
    setItemDelegate(new FlagDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // New rows come unselected. A list in another selection mode keeps no flags: Qt's
    // selection holds its one row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // Swapping with a fresh vector also frees the old memory, which assign() or clear() would
        // keep after a very long list.
        std::vector<char>(usesFlags() ? size_t(model_->rowCount()) : 0, 0).swap(flags_);
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // The flags of later rows move along with them: with five rows, inserting rows 3
                // to 4 puts two zeros at 3 and the old flags 3 and 4 land at 5 and 6. The minimum
                // guards against flags shorter than the list, where an iterator past the end would
                // be undefined.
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
                                                 std::vector<std::uint8_t> marks,
                                                 std::vector<std::uint8_t> *formerMarks,
                                                 std::vector<std::uint8_t> notes)
{
    return model_->setRows(std::move(rows), std::move(marks), formerMarks, std::move(notes));
}

std::string ListBox::bytes(int row) const
{
    return std::string(model_->bytes(row));
}

// Goes through the display role, as the delegate does, while bytes() gives the name's raw bytes.
QString ListBox::text(int row) const
{
    return model_->index(row).data().toString();
}

// The marks are bits, and each one set can add its own line, so a row both hidden and taken gets
// two. The name is looked at only for a refused row, to find out why; it must be the new name the
// marks were worked out for. No marks give an empty text.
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

// A row has one background but may have several marks, so the first match wins: refused, then a
// clash inside the run, then a taken name, then a hidden one. With no mark the colour is invalid,
// which callers can test with isValid().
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
    // On a white base a refused row becomes about (241, 169, 169): 0.6 of 255 plus 0.4 of 220, 40
    // and 40.
    return mixed(palette.color(QPalette::Base), hue, 0.4);
}

QFont ListBox::noteFont(QFont font)
{
    font.setItalic(true);
    return font;
}

QColor ListBox::noteColour(const QPalette &palette)
{
    // A dark teal mixed into the text colour: readable on every mark's background.
    return mixed(palette.color(QPalette::Text), QColor(0, 110, 130), 0.6);
}

// Rows beyond the end of flags_ count as unselected. That happens when the selection mode changed
// after the rows came, or while new rows are being announced.
bool ListBox::isSelected(int row) const
{
    if (usesFlags())
        return row >= 0 && size_t(row) < flags_.size() && flags_[size_t(row)];
    return selectionModel()->isSelected(model_->index(row));
}

// Does not emit userToggled(), so code can set rows without looking like the user. With flags, the
// row is repainted and announced even if its state stays the same.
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
    // Toggle is applied only where the state differs, so the row ends up as asked in either case.
    if (isSelected(row) != on)
        selectionModel()->select(model_->index(row), QItemSelectionModel::Toggle);
}

void ListBox::toggleByUser(int row)
{
    if (row < 0 || row >= count())
        return;
    // The row changes first, so a slot on userToggled() already reads the new state.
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
        // A negative first row stands for the whole selection, which saves an event for each row.
        notifyListSelection(this, -1, -1);
        return;
    }
    // Clearing comes first for both cases; selecting all then adds a single range from the first
    // row to the last, whatever the length.
    selectionModel()->clearSelection();
    if (on && count() > 0)
        selectionModel()->select(QItemSelection(model_->index(0), model_->index(count() - 1)),
                                 QItemSelectionModel::Select);
}

// With flags this is a plain copy of them, and can be shorter than the list if the mode changed
// since the rows came. Without flags a mask as long as the list is filled from Qt's ranges.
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

// The mask need not match the list's length: rows it does not reach end up unselected, and entries
// past the last row are dropped.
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
    // Gathers neighbouring rows into ranges, so Qt gets one range per run and not one per row. A
    // mask of 0 1 1 0 1 gives the ranges 1 to 2 and 4 to 4.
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
        // Rows that had no flag yet count as unselected, so they come out selected like the rest.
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
    return QAbstractItemView::selectionCommand(index, event);
}

// Zero means not measured yet. Row 0 stands for all rows, so one size hint is enough for a list of
// any length; an empty list falls back to the font's height. The result is at least 1, since other
// methods divide by it.
int ListBox::rowHeight() const
{
    if (rowHeight_ == 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first = model_->index(0);
        const int hint = first.isValid() ? itemDelegate()->sizeHint(option, first).height() : 0;
        rowHeight_ = std::max({hint, fontMetrics().height(), 1});
    }
    return rowHeight_;
}

int ListBox::topRow() const
{
    return verticalScrollBar()->value();
}

// A row cut off at the bottom is not counted: 205 pixels with rows of 20 give 10. A viewport lower
// than one row still gives 1, so that paging moves.
int ListBox::wholeRows() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

long long ListBox::rowAtY(int y) const
{
    // Rounded down, above the viewport too.
    const int h = rowHeight();
    // Plain division rounds towards zero and would put y = -1 in the top row. With rows of 20, -1
    // and -20 give one row above the top, and -21 gives two. The result may lie before the first
    // row or past the last, so callers must limit it.
    const long long offset = y >= 0 ? y / h : -((-(long long)y + h - 1) / h);
    return topRow() + offset;
}

QRect ListBox::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model_ || index.row() >= count())
        return {};
    const long long h = rowHeight();
    // Far rows stay far, without wrapping the coordinates.
    const long long top =
        std::clamp((index.row() - (long long)topRow()) * h, -(1LL << 30), 1LL << 30);
    // Taking the larger of the viewport and the widest row keeps the selected background unbroken
    // when the list is scrolled sideways.
    return QRect(-horizontalOffset(), int(top), std::max(viewport()->width(), widest_), int(h));
}

QModelIndex ListBox::indexAt(const QPoint &point) const
{
    const long long row = rowAtY(point.y());
    // The test of y is needed in a scrolled list: with row 10 on top, y = -1 works out as row 9,
    // which exists but is not under the point. The x position is not looked at, so the space
    // beside a short name belongs to its row.
    return point.y() >= 0 && row < count() ? model_->index(int(row)) : QModelIndex();
}

// Works out the new top row. With row 10 on top and 5 whole rows showing, row 14 leaves the list
// where it is and row 15 makes 11 the top. A top outside the bar's range needs no check here, as
// setValue() limits it.
void ListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= count())
        return;
    const int row = index.row(), shown = wholeRows();
    int top = topRow();
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + shown)
            top = row - shown + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - shown + 1;
        break;
    case PositionAtCenter:
        top = row - shown / 2;
        break;
    }
    verticalScrollBar()->setValue(top);
}

// Gives the row to go to; the base class makes it current. With no current row, End goes to the
// last row and the other actions to the first. The target is limited to the list at the end, so Up
// on row 0 stays there and a page past the end stops at the last row.
QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int n = count();
    if (n == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model_->index(action == MoveEnd ? n - 1 : 0);
    const int row = current.row(), page = wholeRows();
    long long to = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        to = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        to = row + 1;
        break;
    case MovePageUp:
        to = row - page;
        break;
    case MovePageDown:
        to = row + page;
        break;
    case MoveHome:
        to = 0;
        break;
    case MoveEnd:
        to = n - 1;
        break;
    case MoveLeft:
    case MoveRight: {
        // One column: the arrows scroll a long name sideways.
        QScrollBar *bar = horizontalScrollBar();
        bar->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                              : QAbstractSlider::SliderSingleStepAdd);
        break;
    }
    }
    return model_->index(int(std::clamp<long long>(to, 0, n - 1)));
}

int ListBox::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int ListBox::verticalOffset() const
{
    // Turns the bar's rows into the pixels Qt expects, multiplying in 64 bits so that a very long
    // list is cut at INT_MAX and does not overflow.
    return int(std::min<long long>((long long)topRow() * rowHeight(), INT_MAX));
}

void ListBox::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // A rectangle dragged upwards or leftwards has its corners swapped, and rowAtY() needs a true
    // top and bottom.
    const QRect area = rect.normalized();
    const long long first = std::max(0LL, rowAtY(area.top()));
    const long long last = std::min<long long>(rowAtY(area.bottom()), count() - 1);
    QItemSelection rows;
    if (first <= last)
        rows.select(model_->index(int(first)), model_->index(int(last)));
    // Also called with no rows, since the command may hold a clear that has to take effect.
    selectionModel()->select(rows, command);
}

QRegion ListBox::visualRegionForSelection(const QItemSelection &selection) const
{
    // Only what shows: a selection of every row costs one rectangle.
    const int top = topRow(), bottom = top + wholeRows();
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        const int first = std::max(range.top(), top), last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += visualRect(model_->index(first)).united(visualRect(model_->index(last)));
    }
    return region;
}

void ListBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QRect area = event->rect();
    // Only rows touching the area to repaint are drawn, so the cost does not depend on the length
    // of the list.
    const long long first = std::max(0LL, rowAtY(area.top()));
    const long long last = std::min<long long>(rowAtY(area.bottom()), count() - 1);
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() && current.isValid();
    const bool active = isActiveWindow();
    for (long long row = first; row <= last; ++row) {
        const QModelIndex index = model_->index(int(row));
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        option.state.setFlag(QStyle::State_Selected, selectionModel()->isSelected(index));
        option.state.setFlag(QStyle::State_HasFocus, focus && current == index);
        option.palette.setCurrentColorGroup(!isEnabled() ? QPalette::Disabled
                                            : active     ? QPalette::Active
                                                         : QPalette::Inactive);
        itemDelegate()->paint(&painter, option, index);
    }
}

// Measures the rows in view only, so the horizontal range grows as longer names are scrolled into
// sight. The width never shrinks here; it starts again when widest_ is set to 0 elsewhere.
void ListBox::measureShownRows()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int last = std::min(count() - 1, topRow() + wholeRows());
    int widest = widest_;
    for (int row = topRow(); row <= last; ++row)
        widest = std::max(widest, itemDelegate()->sizeHint(option, model_->index(row)).width());
    // This return ends the mutual calls with updateGeometries(), which runs once more only after a
    // wider row has turned up.
    if (widest == widest_)
        return;
    widest_ = widest;
    updateGeometries();
}

void ListBox::updateGeometries()
{
    const int shown = wholeRows();
    QScrollBar *down = verticalScrollBar();
    down->setSingleStep(1);
    down->setPageStep(shown);
    // The highest value is the top row of the last full page: 100 rows with 10 showing give 90, so
    // the list cannot be scrolled past its end.
    down->setRange(0, std::max(0, count() - shown));
    QScrollBar *across = horizontalScrollBar();
    across->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    across->setPageStep(viewport()->width());
    across->setRange(0, std::max(0, widest_ - viewport()->width()));
    QAbstractItemView::updateGeometries();
    // Comes last because it reads the top row, which setRange() may just have lowered.
    measureShownRows();
}

void ListBox::scrollContentsBy(int, int)
{
    // The vertical bar counts rows, not pixels; the rows in view are few to paint again.
    viewport()->update();
    measureShownRows();
}

void ListBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Both sizes depend on the font and style, and updateGeometries() would go on using the
        // old ones if they were not cleared first.
        rowHeight_ = 0;
        widest_ = 0;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

void ListBox::reset()
{
    rowHeight_ = 0;
    widest_ = 0;
    QAbstractItemView::reset();
    updateGeometries();
}

void ListBox::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // The height comes from row 0, so a new first row means measuring again; for an empty list it
    // was only the font's height.
    if (start == 0)
        rowHeight_ = 0;
    updateGeometries();
}

void ListBox::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                          const QList<int> &roles)
{
    // The base class's rectangle of a range asks every row of it for its place.
    if (topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // New texts: the horizontal bar spans the new widths.
    if (roles.isEmpty() || roles.contains(Qt::DisplayRole)) {
        widest_ = 0;
        rowHeight_ = 0;
        updateGeometries();
    }
    viewport()->update();
    if (QAccessible::isActive()) {
        // Makes the list's accessible interface forget its row interfaces, through its
        // modelChange().
        QAccessibleTableModelChangeEvent changed(this,
                                                 QAccessibleTableModelChangeEvent::DataChanged);
        changed.setFirstRow(topLeft.row());
        changed.setFirstColumn(topLeft.column());
        changed.setLastRow(bottomRight.row());
        changed.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&changed);
    }
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // Reported only while the list has the focus, so that a current row set by code does not pull
    // a reader away from another widget.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

void ListBox::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    // The flags say so themselves; this is Qt's selection of a single-selection list.
    if (!QAccessible::isActive() || usesFlags())
        return;
    const QModelIndexList added = selected.indexes(), removed = deselected.indexes();
    // One column means one index per row, so this counts rows: up to 16 are announced singly, 17
    // or more as one event.
    if (added.size() + removed.size() > 16) {
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
        return;
    }
    for (const QModelIndex &index : added) {
        QAccessibleEvent event(this, QAccessible::SelectionAdd);
        event.setChild(index.row());
        QAccessible::updateAccessibility(&event);
    }
    for (const QModelIndex &index : removed) {
        QAccessibleEvent event(this, QAccessible::SelectionRemove);
        event.setChild(index.row());
        QAccessible::updateAccessibility(&event);
    }
}

void ListBox::ensureCurrentVisible()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void ListBox::mousePressEvent(QMouseEvent *event)
{
    // Returns before the base class sees the press, so a right click changes neither the current
    // row nor the selection. Off the rows, the row sent is -1.
    if (event->button() == Qt::RightButton) {
        emit rightButtonClicked(indexAt(event->position().toPoint()).row(),
                                event->globalPosition().toPoint());
        return;
    }
    // Makes the pressed row current. With flags it selects nothing, because selectionCommand()
    // answers NoUpdate; the toggle below does that.
    QAbstractItemView::mousePressEvent(event);
    // A press toggles the row under it, as Qt's multi-selection does; a drag from there gives
    // every row it passes the pressed row's new state.
    const QModelIndex index = indexAt(event->position().toPoint());
    // -1 means no drag is going on; a press beside the rows leaves it so, and mouseMoveEvent()
    // then changes nothing.
    dragRow_ = -1;
    if (usesFlags() && event->button() == Qt::LeftButton && index.isValid()) {
        toggle(index.row());
        dragRow_ = index.row();
        // Read after the toggle, so the drag spreads the new state and not the old one.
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
            // A pointer jumping from row 5 to row 9 sets 6, 7, 8 and 9; from 5 up to 2 it sets 4,
            // 3 and 2. The loop ends on meeting the target row, so it relies on the test above
            // that the two rows differ.
            for (int row = dragRow_ + step;; row += step) {
                setSelected(row, dragState_);
                if (row == index.row())
                    break;
            }
            dragRow_ = index.row();
            scrollTo(index);
        }
        // With flags, the base class never sees a move with the left button down, so its own drag
        // handling stays out of the way.
        return;
    }
    QAbstractItemView::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseReleaseEvent(event);
    // Sent for any button, with the row under the pointer at release, which after a drag is not
    // the pressed one; -1 means no row.
    emit mouseButtonClicked(event->button(), indexAt(event->position().toPoint()).row(),
                            event->globalPosition().toPoint());
}

// Emits the same signal as a right click, so one slot serves mouse and keyboard.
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
        // Accepted even when a popup was already open, so the key does not travel on to the parent
        // widget.
        event->accept();
        return;
    }
    // Space goes through toggleByUser(), unlike a mouse press, so userToggled() is emitted. With a
    // modifier held, or with no current row, the key is left to the base class.
    if (usesFlags() && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        toggleByUser(currentIndex().row());
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void ListBox::contextMenuEvent(QContextMenuEvent *event)
{
    // A mouse's right button is handled on press; this is the keyboard's way.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->ignore();
        return;
    }
    // The same test as in keyPressEvent(): if the key press has already opened a popup, the event
    // that follows it opens no second one.
    if (!QApplication::activePopupWidget())
        menuFromKeyboard();
    event->accept();
}
