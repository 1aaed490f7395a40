#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which entry a name stood for when the directory was read: device and inode.
struct FileIdentity {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    bool known() const { return ino != 0; }
    bool operator==(const FileIdentity &o) const { return dev == o.dev && ino == o.ino; }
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
};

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

// One system call's worth of work, in the order the executor carries it out.
struct PlanStep {
    enum class Kind { Rename, Exchange };
    Kind kind = Kind::Rename;
    std::size_t move = 0;  // the move whose entry this step moves
    std::size_t other = 0; // Exchange: the move whose entry sits at `to`
    std::size_t directory = 0;
    FileIdentity entry;
    FileIdentity otherEntry; // Exchange only
    std::string from;
    std::string to;
    bool replace = false;
    bool moveDone = false; // after this step the move's entry is under its new name
    // After this step no entry is under a temporary name: a stop may come here.
    bool unitEnd = false;
    std::string temporaryName; // Exchange only: the fallback's temporary name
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
