/*
 * Feeds a list view from a shared list of byte rows and two byte vectors that run parallel to it.
 * data() decodes one row per call and borrows its font and colours from ListBox, while clear(),
 * append() and setRows() change what rows_ points to and announce it to the view. A row past the
 * end of either vector counts as having no marks or no notes, so both may stay empty.
 */
#include "ui/namelistmodel.h"

#include "ui/listbox.h"
#include "workflow/core/displayname.h"
#include "workflow/core/rownote.h"

#include <QFont>

int NameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_->size());
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    // The cases below index the rows unchecked, so an index left over from a longer list has to
    // stop here.
    if (!index.isValid() || std::size_t(index.row()) >= rows_->size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayName(bytes(index.row()));
    case BytesRole: {
        const std::string_view row = bytes(index.row());
        return QByteArray(row.data(), qsizetype(row.size()));
    }
    case MarksRole:
        return int(marks(index.row()));
    case NotesRole:
        return int(notes(index.row()));
    case Qt::ToolTipRole: {
        const QString text = reasons(index.row());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::FontRole: {
        // The look needs a ListBox as the model's parent; with any other the cast gives null and
        // the view keeps its default.
        auto *view = qobject_cast<const ListBox *>(QObject::parent());
        return notes(index.row()) && view ? QVariant(ListBox::noteFont(view->font())) : QVariant();
    }
    case Qt::ForegroundRole: {
        auto *view = qobject_cast<const ListBox *>(QObject::parent());
        return notes(index.row()) && view ? QVariant(ListBox::noteColour(view->palette()))
                                          : QVariant();
    }
    case Qt::BackgroundRole: {
        const std::uint8_t m = marks(index.row());
        auto *view = qobject_cast<const ListBox *>(QObject::parent());
        return m && view ? QVariant(ListBox::markColour(m, view->palette())) : QVariant();
    }
    default:
        return {};
    }
}

QString NameListModel::reasons(int row) const
{
    const std::uint8_t m = marks(row), n = notes(row);
    QString text = m ? ListBox::markText(m, bytes(row)) : QString();
    // The newline goes in only between the two texts, so a row with notes alone starts with its
    // note.
    if (n)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + noteText(n);
    return text;
}

void NameListModel::clear()
{
    beginResetModel();
    rows_ = std::make_shared<NameList>();
    marks_.clear();
    notes_.clear();
    endResetModel();
}

void NameListModel::append(std::string_view row)
{
    // The old size is the new row's index: with 3 rows, the insertion is announced as 3 to 3.
    const int at = int(rows_->size());
    beginInsertRows(QModelIndex(), at, at);
    // The rows may be shared with a listing: change a copy.
    auto rows = std::make_shared<NameList>(*rows_);
    rows->push_back(row);
    rows_ = std::move(rows);
    endInsertRows();
}

std::shared_ptr<const NameList> NameListModel::setRows(std::shared_ptr<const NameList> rows,
                                                       std::vector<std::uint8_t> marks,
                                                       std::vector<std::uint8_t> *formerMarks,
                                                       std::vector<std::uint8_t> notes)
{
    // The other methods dereference rows_ unchecked, so null becomes an empty list.
    if (!rows)
        rows = std::make_shared<NameList>();
    // As many rows as before: only their texts change, and the view need not lay out again.
    const bool sameCount = !rows->empty() && rows->size() == rows_->size();
    if (!sameCount)
        beginResetModel();
    // After the swaps the parameters hold the former contents: rows is returned, marks may go to
    // formerMarks, and the former notes are dropped.
    rows_.swap(rows);
    marks_.swap(marks);
    notes_.swap(notes);
    if (sameCount)
        emit dataChanged(index(0), index(int(rows_->size()) - 1),
                         {Qt::DisplayRole, Qt::ToolTipRole, Qt::BackgroundRole, MarksRole,
                          NotesRole, Qt::FontRole, Qt::ForegroundRole});
    else
        endResetModel();
    if (formerMarks)
        formerMarks->swap(marks);
    return rows;
}
