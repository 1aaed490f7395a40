#pragma once

#include "workflow/core/rowiterator.h"
#include "workflow/core/uniformcolumn.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cstdint>

// The directory of each source row, as file-system bytes, in row order: one copy of each
// directory and at most four bytes per row, where a list of strings would take a string per row.
//
//   EntryDirectories d; int a = d.addDirectory("/m"); d.append(a); d.append(a);
//   d.size() == 2, d.at(1) == "/m"
class EntryDirectories {
public:
    using const_iterator = RowIterator<EntryDirectories>;

    qsizetype size() const { return qsizetype(rows.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return rows.empty(); }
    const QByteArray &at(qsizetype row) const { return directories.at(rows[std::size_t(row)]); }
    const QByteArray &last() const { return at(size() - 1); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, std::size_t(size())); }

    void clear()
    {
        rows.clear();
        directories.clear();
    }
    void reserve(qsizetype count) { rows.reserve(std::size_t(count)); }
    // A directory for rows to come; the index to append them with.
    int addDirectory(const QByteArray &directory)
    {
        directories.append(directory);
        return int(directories.size() - 1);
    }
    void append(int directory) { rows.push_back(std::uint32_t(directory)); }

    QByteArrayList toList() const { return QByteArrayList(begin(), end()); }

private:
    QByteArrayList directories;
    UniformColumn<std::uint32_t> rows; // nothing per row while they share one directory
};
