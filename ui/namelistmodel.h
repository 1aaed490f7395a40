#pragma once

#include "workflow/core/namelist.h"

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Rows of file-system bytes; the view shows them decoded, the bytes stay untouched. The rows
// are shared with whoever made them (a directory listing, a preview), and only the rows the
// view asks for are turned into text. Each row may carry marks (PreviewMark bits), which the
// list shows as a colour and a tool tip, and notes (RowNote bits), which block nothing and show
// in italics of their own colour.
class NameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int BytesRole = Qt::UserRole + 1;
    static constexpr int MarksRole = Qt::UserRole + 2;
    static constexpr int NotesRole = Qt::UserRole + 3;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void clear();
    void append(std::string_view row);
    // Shows rows with their marks and notes (none, or one set per row) and hands back the rows
    // shown before, and their marks into formerMarks when given, so that a caller can refill them.
    std::shared_ptr<const NameList> setRows(std::shared_ptr<const NameList> rows,
                                            std::vector<std::uint8_t> marks = {},
                                            std::vector<std::uint8_t> *formerMarks = nullptr,
                                            std::vector<std::uint8_t> notes = {});
    std::string_view bytes(int row) const { return (*rows_)[std::size_t(row)]; }
    const NameList &rows() const { return *rows_; }
    const std::shared_ptr<const NameList> &sharedRows() const { return rows_; }
    std::uint8_t marks(int row) const
    {
        return std::size_t(row) < marks_.size() ? marks_[std::size_t(row)] : 0;
    }
    std::uint8_t notes(int row) const
    {
        return std::size_t(row) < notes_.size() ? notes_[std::size_t(row)] : 0;
    }
    // The row's marks' reasons, then its notes, one per line; empty for a plain row.
    QString reasons(int row) const;

private:
    std::shared_ptr<const NameList> rows_ = std::make_shared<NameList>();
    std::vector<std::uint8_t> marks_;
    std::vector<std::uint8_t> notes_;
};
