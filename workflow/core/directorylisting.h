#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What reading a directory found; names and paths are the file system's bytes.
//
// A listing keeps directories and files (symbolic links to them included) and leaves out "."
// and "..", hidden names (a leading ".") and everything else: FIFOs, sockets, devices, broken
// links. Each directory's names are sorted ignoring case, ties in byte order. A recursive read
// lists only files, depth first: a subdirectory's files stand where the subdirectory stands in
// its parent, and symbolic links to directories are neither listed nor entered.
//
//   D = { c.txt, B.txt, a.txt, sub/x }       flat:      a.txt  B.txt  c.txt  sub
//                                             recursive: a.txt  B.txt  c.txt  x (in "D/sub")
struct DirectoryListing {
    struct Read {
        std::string path; // as given for the top, parent + "/" + name below it
        bool readable = false;
    };
    // Every directory the read tried, in order; the first is the one asked for.
    std::vector<Read> reads;
    // The entries in row order, and for each the read it came from.
    std::vector<std::string> names;
    std::vector<std::size_t> readOf;
    // Rows that are directories; only a flat read lists them.
    std::vector<int> directoryRows;

    bool readable() const { return !reads.empty() && reads.front().readable; }
    const std::string &directoryOf(std::size_t row) const { return reads[readOf[row]].path; }
};

DirectoryListing listDirectory(const std::string &path, bool recursive);

// The order of names in a listing: lower-cased as Qt compares them, then byte order.
bool nameLess(const std::string &a, const std::string &b);
