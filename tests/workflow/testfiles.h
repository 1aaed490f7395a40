#pragma once

// Files and file systems of their own for the workflow's tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testfiles {

// The file's bytes, or "<missing>".
inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

// The exit code of a child that could not mount its file system.
constexpr int noMount = 77;

// Runs body in a child process with a tmpfs (mount options as given) at mountPoint, in a private
// mount namespace so that nothing outside sees it. The child's exit code: 0 when body passed,
// 1 when it failed (its failures are printed), noMount; -1 when the child did not end normally.
inline int inChildWithTmpfs(const std::string &mountPoint, const char *options,
                            const std::function<void()> &body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options) != 0)
            ::_exit(noMount);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Skips the test where the child could not mount, else expects it passed.
inline void expectChildPassed(int status)
{
    if (status == noMount)
        GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here";
    EXPECT_EQ(status, 0) << "the child's failures are printed above";
}

} // namespace testfiles
