#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

// Rows of file-system bytes; the view shows them decoded, the bytes stay untouched.
class NameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int BytesRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void clear();
    void append(std::string row);
    void setRows(std::vector<std::string> rows);
    // Takes the new rows and hands the old ones back, so a caller can refill their strings
    // without allocating them again.
    void swapRows(std::vector<std::string> &rows);
    const std::string &bytes(int row) const { return rowBytes[size_t(row)]; }
    const std::vector<std::string> &rows() const { return rowBytes; }

private:
    std::vector<std::string> rowBytes;
};
