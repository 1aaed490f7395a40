// Drives the built program: exit statuses and which stream gets what.
#include "../engine/tagfiles.h"
#include "knownenvironment.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class CliProgramTest : public ::testing::Test {
protected:
    // A journal of this test's own, for the program it starts.
    void SetUp() override
    {
        useKnownEnvironment();
        ASSERT_EQ(::setenv("XDG_STATE_HOME", state.path("").c_str(), 1), 0);
    }

    // Runs quillet-cli in the work directory; the streams go through files of their own.
    Outcome run(const std::vector<std::string> &args, const std::string &input = {},
                const std::function<void(pid_t)> &whileRunning = {})
    {
        const std::string in = streams.write("in", input);
        const std::string out = streams.path("out"), err = streams.path("err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const std::string cwd = work.path("");
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        std::vector<char *> argv{const_cast<char *>(QUILLET_CLI)};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        Outcome r;
        const int spawned = posix_spawn(&pid, QUILLET_CLI, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        if (spawned != 0)
            return r;
        int status = 0;
        if (whileRunning)
            whileRunning(pid);
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) || (mayBeKilled && WIFSIGNALED(status)));
        r.status = WEXITSTATUS(status);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    bool exists(const std::string &name) const
    {
        struct stat st {};
        return ::lstat(work.path(name).c_str(), &st) == 0;
    }

    TempDir work;
    TempDir streams;
    TempDir state;
    bool mayBeKilled = false;
};

// Handed a FIFO, a socket, links to them and to a device, the dry run finishes and reads no
// tag from any of them; a watchdog turns a hang into a failure.
TEST_F(CliProgramTest, SpecialFilesNeverHang)
{
    ASSERT_EQ(::mkfifo(work.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", work.path("tofifo").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", work.path("null").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = work.path("sock");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    bool hung = false;
    const Outcome r = run({"Tt<x>*", "fifo", "tofifo", "null", "sock", "."}, {}, [&](pid_t pid) {
        for (int waited = 0; waited < 1000; ++waited) {
            siginfo_t info{};
            if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return;
            ::usleep(10000);
        }
        hung = true;
        ::kill(pid, SIGKILL);
    });
    ::close(sock);
    EXPECT_FALSE(hung);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok         fifo → xfifo\n"
                     "ok         tofifo → xtofifo\n"
                     "ok         null → xnull\n"
                     "ok         sock → xsock\n");
}

TEST_F(CliProgramTest, HelpAndUsageErrors)
{
    Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: quillet-cli", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");

    r = run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillet-cli: missing control string\n"
                     "Try 'quillet-cli --help' for more information.\n");

    r = run({"--undo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillet-cli: there is no rename to undo\n");
}

TEST_F(CliProgramTest, DryRunTableOnStandardOutputWithoutColourInAPipe)
{
    work.write("ab", "1");
    work.write("cd", "2");
    Outcome r = run({"au"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ok         ab → AB\nok         cd → CD\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(exists("ab"));
    EXPECT_FALSE(exists("AB"));

    work.write("AB", "3");
    r = run({"au", "ab", "cd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "conflict   ab → AB  (AB exists)\nok         cd → CD\n");
    EXPECT_EQ(r.err, "quillet-cli: 1 conflicting, 0 refused\n");
}

TEST_F(CliProgramTest, ExecuteIsQuietAndRenames)
{
    work.write("ab", "1");
    work.write("AB", "outside");
    Outcome r = run({"-x", "au", "ab"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("nothing renamed"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(work.path("AB")), "outside");

    r = run({"-x", "--overwrite", "au", "ab"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(work.path("AB")), "1");
    EXPECT_FALSE(exists("ab"));
}

// The program ends at once after a run: what it says, its status and the journal's record of
// the run's end are there all the same, and the journal is free for the next command.
TEST_F(CliProgramTest, RunEndsToldAndRecorded)
{
    work.write("ab", "1");
    work.write("cd", "2");
    work.write("CD", "outside");
    Outcome r = run({"-x", "--skip-conflicts", "au", "ab", "cd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillet-cli: skipped, conflict: cd → CD (CD exists)\n");
    EXPECT_EQ(slurp(work.path("AB")), "1");

    r = run({"--history"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 file  done  au"), std::string::npos) << r.out;

    r = run({"--undo", "-x"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(work.path("ab")), "1");
    EXPECT_FALSE(exists("AB"));
}

TEST_F(CliProgramTest, NullSeparatedInPrint0Out)
{
    ASSERT_EQ(::mkdir(work.path("d").c_str(), 0755), 0);
    work.write("d/x y", "1");
    work.write("d/\xe9t\xe9", "2");
    using namespace std::string_literals;
    const Outcome r = run({"-0", "--print0", "n(1)<_>*"}, "d/\xe9t\xe9\0d/x y\0"s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "d/\xe9t\xe9\0d/1_\xe9t\xe9\0d/x y\0d/2_x y\0"s);
    EXPECT_EQ(r.err, "");
}

TEST_F(CliProgramTest, RejectedControlString)
{
    work.write("ab", "1");
    const Outcome r = run({"-x", "zz<"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillet-cli: There is not correct control string: zz<\n");
    EXPECT_TRUE(exists("ab"));

    const Outcome bad = run({"-x", "r-'a'-'b'-'q'"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err,
              "quillet-cli: There is not correct control string: r-'a'-'b'-'q'\n"
              "quillet-cli: Unknown flag at offset 0 of the flags (they are i, 1 and x).\n");
    EXPECT_TRUE(exists("ab"));
}

// The rejected control string is shown as typed: a backslash stays single, a control byte is
// escaped and never reaches the terminal, whichever command rejected it.
TEST_F(CliProgramTest, RejectedControlStringShownAsTyped)
{
    work.write("ab", "1");
    const std::string prefix = "quillet-cli: There is not correct control string: ";
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    } const cases[] = {
        {{"-x", "zz\\<"}, "zz\\<"},
        {{"-x", "zz\x1b<"}, "zz\\x1B<"},
        {{"--edit=zz\\<"}, "zz\\<"},
        {{"--edit=zz\x1b<"}, "zz\\x1B<"},
        {{"--save-preset", "p", "zz\\<"}, "zz\\<; no preset saved"},
        {{"--save-preset", "p", "zz\x1b<"}, "zz\\x1B<; no preset saved"},
    };
    for (const Case &c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args.front();
        EXPECT_EQ(r.err, prefix + c.shown + "\n") << c.args.front();
    }
    EXPECT_TRUE(exists("ab"));
}

// A kill -9 in the middle of a large run, then --undo -x: every file back under its old name
// with its content, nothing under a temporary name, no extra link.
TEST_F(CliProgramTest, UndoAfterKillNine)
{
    ASSERT_EQ(::mkdir(work.path("d").c_str(), 0755), 0);
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        work.write("d/f" + std::to_string(i), std::to_string(i));
    mayBeKilled = true;
    run({"-x", "n(1)<_>*", "d"}, {}, [this](pid_t pid) {
        for (int i = 0; i < 20000 && !exists("d/1_f0"); ++i)
            ::usleep(500);
        ::kill(pid, SIGKILL);
    });
    mayBeKilled = false;
    EXPECT_TRUE(exists("d/1_f0") || exists("d/f0"));
    const Outcome r = run({"--undo", "-x"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t seen = 0;
    DIR *d = ::opendir(work.path("d").c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        ++seen;
        struct stat st {};
        ASSERT_EQ(::lstat(work.path("d/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << name;
        EXPECT_EQ("f" + slurp(work.path("d/" + name)), name);
    }
    ::closedir(d);
    EXPECT_EQ(seen, std::size_t(count));
}

// Ctrl-C stops a run between renames: every file is under its old or its new name, none under
// a temporary one, and each still holds its own content.
TEST_F(CliProgramTest, InterruptStopsBetweenRenames)
{
    ASSERT_EQ(::mkdir(work.path("d").c_str(), 0755), 0);
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        work.write("d/f" + std::to_string(i), std::to_string(i));
    // Ctrl-C once the renames have begun: before, it ends the program with nothing done.
    const Outcome r = run({"-x", "n(1)<_>*", "d"}, {}, [this](pid_t pid) {
        for (int i = 0; i < 20000 && !exists("d/1_f0"); ++i)
            ::usleep(500);
        ::kill(pid, SIGINT);
    });
    std::map<std::string, std::string> disk;
    DIR *d = ::opendir(work.path("d").c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") // hidden names count: a temporary name is one
            disk[name] = slurp(work.path("d/" + name));
    }
    ::closedir(d);
    EXPECT_EQ(disk.size(), std::size_t(count));
    int renamed = 0;
    for (const auto &[name, content] : disk) {
        ASSERT_NE(name[0], '.') << name;
        const std::string old = "f" + content;
        if (name != old) {
            ++renamed;
            EXPECT_EQ(name.substr(name.find('_') + 1), old);
        }
    }
    if (r.status == 0) {
        EXPECT_EQ(renamed, count); // finished before the signal came
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("stopped: " + std::to_string(renamed) + " of 20000 renamed"),
                  std::string::npos)
            << r.err;
    }
}

} // namespace
