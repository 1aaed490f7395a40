#include "ui/namelistmodel.h"

#include "workflow/core/displayname.h"

int NameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rowBytes.size());
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rowBytes.size()))
        return {};
    const std::string &row = rowBytes[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return displayName(row);
    if (role == BytesRole)
        return QByteArray(row.data(), qsizetype(row.size()));
    return {};
}

void NameListModel::clear()
{
    beginResetModel();
    rowBytes.clear();
    endResetModel();
}

void NameListModel::append(std::string row)
{
    const int at = int(rowBytes.size());
    beginInsertRows(QModelIndex(), at, at);
    rowBytes.push_back(std::move(row));
    endInsertRows();
}

void NameListModel::swapRows(std::vector<std::string> &rows)
{
    // As many rows as before: only their texts change, and the view need not lay out again.
    if (!rows.empty() && rows.size() == rowBytes.size()) {
        rowBytes.swap(rows);
        emit dataChanged(index(0), index(int(rowBytes.size()) - 1), {Qt::DisplayRole});
        return;
    }
    beginResetModel();
    rowBytes.swap(rows);
    endResetModel();
}

void NameListModel::setRows(std::vector<std::string> rows)
{
    beginResetModel();
    rowBytes = std::move(rows);
    endResetModel();
}
