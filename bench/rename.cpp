// Renaming 10 000 files of one directory through the Rename! run (preview included), against a
// bare loop of renameat2 calls doing the same renames. Both work on the build disk.
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int fileCount = 10000;

std::vector<std::string> fileNames()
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
    QTemporaryDir dir{QCoreApplication::applicationDirPath() + "/rename-bench-XXXXXX"};
    std::vector<std::string> names = fileNames();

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
};

void BM_RenameRun(benchmark::State &state)
{
    MainWidget window;
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture;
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
        Fixture fixture;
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

BENCHMARK(BM_RenameRun)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Renameat2Loop)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
