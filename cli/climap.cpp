/*
 * Reads a name map and turns it into gathered entries with one new name each. The text is first
 * split into pairs, either tab-separated lines with escapes or raw NUL-ended pieces; the pairs are
 * then checked, and only a map without errors has its old paths looked up on disk. Errors are
 * collected within a stage so that one run reports several, but a stage that found some stops the
 * next. The names are handed out only when entries and pairs match in number.
 */
#include "cli/climap.h"

#include "workflow/core/displayname.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

namespace {

std::string shown(std::string_view bytes)
{
    const QByteArray utf8 = displayName(bytes).toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// "dir/b" for the old path "dir/a" is the name "b".
std::string newNameOf(std::string_view oldPath, std::string_view newSide)
{
    // The directories are compared as text, not looked up: old "./a" with new "b/c" or "/x/c"
    // keeps the new side whole, slash included. For "/a" and "/b" both directory parts are empty,
    // which gives "b".
    const std::size_t slash = newSide.rfind('/');
    const std::size_t oldSlash = oldPath.rfind('/');
    if (slash != std::string_view::npos && oldSlash != std::string_view::npos &&
        newSide.substr(0, slash) == oldPath.substr(0, oldSlash))
        return std::string(newSide.substr(slash + 1));
    return std::string(newSide);
}

// Trailing slashes are dropped first, so "photos/" counts as "photos". "/" keeps its one slash and
// has an empty last part, so it is turned down like "", "." and "a/..".
bool namesNoEntry(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return last.empty() || last == "." || last == "..";
}

} // namespace

MapRead parseNameMap(std::string_view text, bool nulSeparated)
{
    MapRead read;
    if (nulSeparated) {
        const std::vector<std::string_view> pieces = splitText(text, '\0');
        // An odd count means an old name was left alone at the end. The loop below still reads the
        // full pairs before it, as i + 1 must be in range.
        if (pieces.size() % 2 != 0)
            read.errors.push_back("the map ends with an old name that has no new one");
        for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
            read.pairs.push_back({std::string(pieces[i]), newNameOf(pieces[i], pieces[i + 1])});
        return read;
    }
    const std::vector<std::string_view> lines = splitText(text, '\n');
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.empty())
            continue;
        // Empty lines are skipped but counted, so the number matches what an editor shows.
        const std::string where = "line " + std::to_string(n + 1) + ": ";
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) {
            read.errors.push_back(where + "not one \"old<TAB>new\" pair");
            continue;
        }
        MapPair pair;
        std::string newSide;
        // Both sides are unescaped before their directories are compared. A carriage return is a
        // control character, so a line ending in CR LF is turned down here.
        if (!nameFromLine(line.substr(0, tab), pair.oldPath) ||
            !nameFromLine(line.substr(tab + 1), newSide)) {
            read.errors.push_back(where +
                                  "not UTF-8, or a control character as it is (write it as \\xNN)");
            continue;
        }
        pair.newName = newNameOf(pair.oldPath, newSide);
        read.pairs.push_back(std::move(pair));
    }
    return read;
}

CliNewNames namesFromMap(const CliOptions &o, const CliStreams &s)
{
    CliNewNames out;
    std::string text;
    const bool fromInput = o.mapFile == "-";
    std::FILE *file = fromInput ? s.in : std::fopen(o.mapFile.c_str(), "rb");
    const bool whole = file && readAll(file, text);
    // Taken before fclose, which may change errno. Standard input belongs to the caller and stays
    // open.
    const int error = errno;
    if (file && !fromInput)
        std::fclose(file);
    if (!whole) {
        // A stream that broke off is a problem; a map that cannot be opened stays a usage error.
        if (file)
            out.status = CliProblems;
        out.errors.push_back("cannot read the map " +
                             (fromInput ? std::string("from standard input") : shown(o.mapFile)) +
                             ": " + std::strerror(error));
        return out;
    }
    MapRead read = parseNameMap(text, o.nullSeparated);
    out.errors = std::move(read.errors);
    std::vector<std::string> olds;
    olds.reserve(read.pairs.size());
    for (const MapPair &pair : read.pairs) {
        if (namesNoEntry(pair.oldPath))
            out.errors.push_back(shown(pair.oldPath) + ": names no entry to rename");
        olds.push_back(pair.oldPath);
    }
    if (!out.errors.empty())
        return out;
    if (olds.empty()) {
        out.errors.push_back("the map holds no pairs");
        return out;
    }

    out.entries = gatherEntries(olds, false, GivenPaths::AsEntries);
    for (const std::string &problem : out.entries.problems)
        out.errors.push_back(shown(problem));
    if (out.errors.empty() && out.entries.size() != olds.size()) {
        // Two spellings of one entry ("a", "./a", "/here/a") were kept once: say which.
        std::map<std::tuple<std::uint64_t, std::uint64_t, std::string>, std::string> first;
        for (const std::string &old : olds) {
            const CliEntries one = gatherEntries({old}, false, GivenPaths::AsEntries);
            if (one.size() != 1)
                continue;
            // An entry is known by its directory's device and inode plus its name there, so "a"
            // and "./a" meet under one key while two hard links with different names stay apart.
            const FileIdentity &id = one.directories[0].id;
            const auto key = std::make_tuple(id.dev, id.ino, std::string(one.names[0]));
            const auto [at, fresh] = first.emplace(key, old);
            if (!fresh)
                out.errors.push_back("two pairs for one entry: " + shown(at->second) + " and " +
                                     shown(old));
        }
        // The entries are looked up a second time here and may have changed since; the mismatch
        // must still end in an error.
        if (out.errors.empty())
            out.errors.push_back("two pairs for one entry");
    }
    if (!out.errors.empty())
        return out;
    // Names go in map order and are matched to entries by position, so this relies on
    // gatherEntries keeping the order of olds.
    for (MapPair &pair : read.pairs)
        out.names.push_back(std::move(pair.newName));
    out.ok = true;
    return out;
}
