// Renaming 10 000 and 100 000 files of one directory through the Rename! run (preview
// included), with the journal and without, against a bare loop of renameat2 calls doing the
// same renames; and the undo of such a run against the same loop. All work on the build disk.
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/core/journal.h"
#include "workflow/core/renamerun.h"
#include "workflow/keslave.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> fileNames(int fileCount)
{
    std::vector<std::string> names;
    names.reserve(fileCount);
    for (int i = 0; i < fileCount; ++i) {
        const std::string number = std::to_string(i);
        names.push_back("track" + std::string(5 - number.size(), '0') + number + ".mp3");
    }
    return names;
}

// A fresh directory under the build tree (not /tmp, which may live in memory).
struct Fixture {
    explicit Fixture(int count) : fileCount(count) {}
    int fileCount;
    QTemporaryDir dir{QCoreApplication::applicationDirPath() + "/rename-bench-XXXXXX"};
    std::vector<std::string> names = fileNames(fileCount);

    std::string path() const { return dir.path().toStdString(); }
    void create() const
    {
        for (const std::string &name : names) {
            const int fd = ::open((path() + '/' + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    bool renamedAll() const
    {
        return QDir(dir.path()).entryList(QStringList{"*_x"}, QDir::Files).size() == fileCount;
    }
    bool renamedNone() const
    {
        return QDir(dir.path()).entryList(QStringList{"*.mp3"}, QDir::Files).size() == fileCount;
    }
};

// Arguments: the number of files, and whether the journal records the run.
void BM_RenameRun(benchmark::State &state)
{
    MainWidget window;
    window.show();
    window.slave->journalRuns = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture(int(state.range(0)));
        fixture.create();
        // Typed while no directory is open, so that only the run's own preview is timed.
        window.ControlString->setEditText(QStringLiteral("*<_x>"));
        window.slave->opendir(QByteArray::fromStdString(fixture.path()), 1);
        state.ResumeTiming();

        window.slave->srename();

        state.PauseTiming();
        if (window.slave->directoryOpen != 0 || !fixture.renamedAll())
            state.SkipWithError("the run did not rename every file");
        state.ResumeTiming();
    }
}

void BM_Renameat2Loop(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture(int(state.range(0)));
        fixture.create();
        const std::string directory = fixture.path();
        state.ResumeTiming();

        for (const std::string &name : fixture.names) {
            const std::string from = directory + '/' + name;
            const std::string to = from + "_x";
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
                state.SkipWithError("renameat2 failed");
        }

        state.PauseTiming();
        if (!fixture.renamedAll())
            state.SkipWithError("the loop did not rename every file");
        state.ResumeTiming();
    }
}

// A journalled run of every file to "<name>_x" (not timed), then its undo (timed).
void BM_Undo(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture(int(state.range(0)));
        fixture.create();
        Journal journal;
        std::string error;
        if (!journal.open(Journal::defaultPath(), error))
            state.SkipWithError(error.c_str());
        RenameRun run;
        run.directories.push_back(PlanDirectory{fixture.path(), FileIdentity{}});
        for (const std::string &name : fixture.names) {
            RenameRow row;
            row.name = name;
            row.selected = true;
            run.rows.push_back(row);
        }
        run.newName = [](const std::string &name, const std::string &, int) {
            return RenameRun::NewName{name + "_x", false};
        };
        run.journal = &journal;
        if (run.run() != RenameRun::End::Completed || !fixture.renamedAll())
            state.SkipWithError("the run did not rename every file");
        const std::int64_t id = journal.latestUndoable();
        state.ResumeTiming();

        const JournalResult result = journal.undo(id);

        state.PauseTiming();
        if (!result.ok || !result.problems.empty() || !fixture.renamedNone())
            state.SkipWithError("the undo did not rename every file back");
        state.ResumeTiming();
    }
}

// The undo's bare loop: every "<name>_x" back to "<name>".
void BM_UndoRenameat2Loop(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture(int(state.range(0)));
        fixture.create();
        const std::string directory = fixture.path();
        for (const std::string &name : fixture.names) {
            const std::string from = directory + '/' + name;
            if (::rename(from.c_str(), (from + "_x").c_str()) != 0)
                state.SkipWithError("rename failed");
        }
        state.ResumeTiming();

        for (const std::string &name : fixture.names) {
            const std::string to = directory + '/' + name;
            const std::string from = to + "_x";
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
                state.SkipWithError("renameat2 failed");
        }

        state.PauseTiming();
        if (!fixture.renamedNone())
            state.SkipWithError("the loop did not rename every file back");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_RenameRun)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Args({10000, 1})
    ->Args({10000, 0});
BENCHMARK(BM_Renameat2Loop)->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(10000);
BENCHMARK(BM_RenameRun)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Args({100000, 1})
    ->Args({100000, 0});
BENCHMARK(BM_Renameat2Loop)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(100000);
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(100000);
BENCHMARK(BM_UndoRenameat2Loop)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(100000);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The journal of the measured runs goes to a home of its own under the build tree.
    QTemporaryDir home(QCoreApplication::applicationDirPath() + "/rename-bench-home-XXXXXX");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
