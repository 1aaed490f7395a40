#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A run that is still going holds a lock on a file of its own in the journal's directory, so
// that no undo or recovery in another process works on its files meanwhile. The lock goes
// with the process: a killed run leaves a file that no one holds.
//
//   auto lock = RunLock::take(folder, id, error);   // before the run's first rename
//   if (const long pid = RunLock::holder(folder, id)) ...   // another process is renaming
class RunLock {
public:
    static std::unique_ptr<RunLock> take(const std::string &folder, std::int64_t run,
                                         std::string &error);
    // The process that holds the lock of run `run`, this one included; 0 when none does, -1
    // when one does and its pid cannot be read.
    static long holder(const std::string &folder, std::int64_t run);

    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

private:
    RunLock(int fd, std::string path) : fd(fd), path(std::move(path)) {}
    int fd;
    std::string path;
};
