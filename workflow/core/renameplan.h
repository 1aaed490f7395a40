#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which entry a name stood for when the directory was read: device and inode, and the birth
// time where the file system gives one (statx STATX_BTIME), so that an inode number freed and
// given to a new file tells the two apart. Where it gives none (NFS, many FUSE file systems),
// the identity is device and inode, checked against the name right before each rename and
// right after it. A listing's inode from readdir has no birth time; it counts only when both
// sides have one.
struct FileIdentity {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t born = 0; // nanoseconds since the epoch; 0 unknown
    bool known() const { return ino != 0; }
    bool operator==(const FileIdentity &o) const
    {
        return dev == o.dev && ino == o.ino && (born == 0 || o.born == 0 || born == o.born);
    }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
};

// For tables keyed by identity.
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity &id) const
    {
        return std::size_t(id.ino * 0x9E3779B97F4A7C15ull ^ id.dev);
    }
};

struct PlanDirectory {
    std::string path; // bytes
    FileIdentity id;  // as read
    // When the read the rows come from began (readTime()); 0 unknown. An entry born after it
    // was not listed, whatever its inode number.
    std::int64_t readAt = 0;
};

// The clock file systems stamp birth times with, in nanoseconds. Stamps are coarse or fine,
// never ahead of it, so a file made before the read is never taken for one made after; one
// made within a clock tick after the read may pass for listed.
std::int64_t readTime();

// One entry that gets a new name.
struct PlanMove {
    int row = -1;
    std::size_t directory = 0;
    FileIdentity entry;
    std::string oldName;
    std::string newName;
    bool replace = false;      // an overwrite answer: may replace an entry outside the run
    bool viaTemporary = false; // a "T" answer, or a change of case of the entry's own name
    // The move whose entry holds newName now and must leave it first; -1 when none does.
    long blockedBy = -1;
    std::string temporaryName; // set by planSteps where the move needs one
};

// One system call's worth of work, in the order the executor carries it out. Kept small, as a
// large run has one or more per entry: what the moves hold already stays there.
struct PlanStep {
    enum class Kind : std::uint8_t { Rename, Exchange };
    Kind kind = Kind::Rename;
    bool replace = false;
    bool moveDone = false; // after this step the move's entry is under its new name
    // After this step no entry is under a temporary name: a stop may come here.
    bool unitEnd = false;
    // Exchange: the move whose entry sits at `to`; its entry is that move's, and the fallback's
    // temporary name is the temporary name of `move`.
    std::size_t other = 0;
    std::size_t move = 0; // the move whose entry this step moves
    std::size_t directory = 0;
    FileIdentity entry;
    std::string from;
    std::string to;
};

struct RenamePlan {
    std::vector<PlanDirectory> directories;
    std::vector<PlanMove> moves;
    std::vector<PlanStep> steps;
    std::string runToken; // the token planSteps made the temporary names from
};

// A hidden temporary name unique to this run and this move.
std::string temporaryNameFor(const std::string &runToken, std::size_t move);
// A token that no earlier run used: time, process and randomness.
std::string newRunToken();

// Orders the moves so that each name is free before it is used: chains run from their far
// end, a swap becomes one exchange (when useExchange), and any other cycle is broken by
// moving its first entry to a temporary name. No disk access.
void planSteps(RenamePlan &plan, const std::string &runToken, bool useExchange = true);
