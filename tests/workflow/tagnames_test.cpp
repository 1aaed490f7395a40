/*
 * Makes names from audio tags in a fresh temporary directory and checks that titles which cannot
 * be file names are refused, and that entries which are no regular files come out with empty tags.
 * One test gives a ControlStringEngine to a RenameRun through its newName callback and then checks
 * that the directory still holds what it held. The other hands computePreview a listing filled by
 * hand, while a second thread watches for a read that blocks.
 */
#include "../engine/audiofiles.h"
#include "engine/controlstringengine.h"
#include "workflow/core/preview.h"
#include "workflow/core/renamerun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Names made from tags, on real files: through the preview and through a rename run.
class TagNamesTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string directory() const { return dir.path().toStdString(); }
    std::string path(const std::string &name) const { return directory() + '/' + name; }
    std::vector<std::string> disk() const
    {
        std::vector<std::string> out;
        for (const QString &name :
             QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
            out.push_back(name.toStdString());
        return out;
    }
    // A FLAC file whose tag has the given title.
    void flacTitled(const std::string &name, const std::string &title)
    {
        ASSERT_TRUE(audio::makeFile(audio::Format::flac, path(name)));
        ASSERT_TRUE(audio::tagFile(path(name), {{"TITLE", title}}));
    }

    QTemporaryDir dir;
};

TEST_F(TagNamesTest, aTitleWithASlashIsRefusedAndNothingMoves)
{
    if (const std::string why = audio::missingTool(audio::Format::flac); !why.empty())
        FAIL() << why;
    flacTitled("a.flac", "Blues");
    flacTitled("b.flac", "AC/DC");
    flacTitled("c.flac", "..");
    ASSERT_EQ(::mkdir(path("AC").c_str(), 0700), 0); // where "AC/DC.flac" would land
    const std::vector<std::string> rows = {"a.flac", "b.flac", "c.flac"};

    // With text added and alone, the title "AC/DC" brings its slash into the new name.
    for (const char *control : {"Tt<.flac>!", "Tt!"}) {
        SCOPED_TRACE(control);
        ControlStringEngine engine;
        engine.load(control);
        RenameRun run;
        run.directories.push_back(PlanDirectory{directory(), FileIdentity{}});
        for (std::size_t row = 0; row < rows.size(); ++row) {
            RenameRow r;
            r.name = rows[row];
            // a.flac stays out, so b.flac is the first selected row and the one the run's failure
            // has to name.
            r.selected = row != 0;
            run.rows.push_back(r);
        }
        // The engine is held by reference and has to outlive the run. failed() is read after
        // apply, since it speaks of the name just made.
        run.newName = [&](const std::string &name, const std::string &oldPath, int counter) {
            RenameRun::NewName next;
            next.name = engine.apply(name, oldPath, counter);
            next.failed = engine.failed();
            return next;
        };
        // The refusal has to come before any question. The failure is recorded without ending the
        // test, and the answer returned lets the run finish.
        run.ask = [](const std::string &, const std::string &) {
            ADD_FAILURE() << "no name of this run is taken";
            return RenameAnswer{};
        };
        EXPECT_EQ(run.run(), RenameRun::End::Failed);
        EXPECT_EQ(run.failure.problem, NameProblem::Slash);
        EXPECT_EQ(run.failure.oldPath, path("b.flac"));
        EXPECT_EQ(disk(), (std::vector<std::string>{"AC", "a.flac", "b.flac", "c.flac"}));
        EXPECT_EQ(QDir(dir.path() + "/AC").entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList());
    }
    // The title ".." alone, once the slash is out of the way.
    ControlStringEngine engine;
    engine.load("Tt!");
    EXPECT_EQ(checkNewName(engine.apply("c.flac", path("c.flac"), 0)), NameProblem::Dot);
}

// A FIFO, a socket, links to the FIFO and to a device: the preview finishes, and none has a tag.
TEST_F(TagNamesTest, thePreviewFinishesOverEntriesThatAreNoFiles)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // Binding a Unix socket to a path leaves a socket entry in the directory.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket");
    // Strictly less, so one zero byte of the cleared address stays behind the path as its end.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::symlink(path("fifo").c_str(), path("toFifo").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", path("toNull").c_str()), 0);

    // A reader stuck in the FIFO's open is let go, so that the test fails instead of hanging.
    std::atomic<bool> finished{false}, released{false};
    // Opening a FIFO for writing without blocking fails while no reader has it open. After about
    // ten seconds, in steps of 20 ms, a success therefore means that a reader still waits in the
    // FIFO's open, and this open lets it go.
    std::thread watch([&] {
        for (int waited = 0; !finished; waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int fd =
                waited > 10000 ? ::open(path("fifo").c_str(), O_WRONLY | O_NONBLOCK) : -1;
            if (fd >= 0) {
                released = true;
                ::close(fd);
            }
        }
    });
    const std::vector<std::string> names = {"fifo", "socket", "toFifo", "toNull"};
    DirectoryListing listing; // as a read would give these names, special files included
    listing.reads.push_back({directory(), true});
    for (const std::string &n : names) {
        listing.names.push_back(n);
        listing.readOf.push_back(0);
        listing.inodes.push_back(0);
    }
    // The index is built from the rows, so it comes after the last of them.
    listing.buildIndex();
    Preview result;
    computePreview(result, "Tt<_>Tq*", listing, std::vector<char>(names.size(), 1), false);
    // Has to be set before join, or the watching loop would never end.
    finished = true;
    watch.join();
    ::close(sock);

    EXPECT_FALSE(released) << "the preview waited on the FIFO";
    EXPECT_FALSE(result.rejected);
    ASSERT_EQ(result.rows.size(), 4u);
    const std::vector<std::string> rows({std::string(result.rows[0]), std::string(result.rows[1]),
                                         std::string(result.rows[2]), std::string(result.rows[3])});
    // Both tags are empty, which leaves the text "_" and the old name.
    EXPECT_EQ(rows, (std::vector<std::string>{"_fifo", "_socket", "_toFifo", "_toNull"}));
}

} // namespace
