// The main window on a directory of 100 000 files, driven through the real MainWidget and
// KeSlave offscreen: reading the directory (next to find | sort -f on the same directory),
// the live preview from a new control string to a filled target list, and the memory it costs.
//
//   build/bench/bench_mainwindow --benchmark_repetitions=5 --benchmark_out=/tmp/mainwindow.json
// (each read writes its "Reading directory :" line to standard output as well)
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int fileCount = 100000;
const QString controlString = QStringLiteral("c-\"_\"-\" \"|awl|n(1)<_>*");

std::unique_ptr<QTemporaryDir> directory;
MainWidget *window = nullptr;

// Names of 20 to 40 bytes that mix case, blanks, underscores and digits, as music and photo
// collections do.
void makeDirectory()
{
    static const char *const words[] = {"track", "Song", "LIVE",  "demo", "Remix",   "intro",
                                        "night", "Blue", "river", "IMG",  "holiday", "final"};
    std::mt19937 random(42);
    directory = std::make_unique<QTemporaryDir>();
    const std::string base = directory->path().toStdString() + "/";
    for (int i = 0; i < fileCount; ++i) {
        const size_t length = 20 + random() % 21;
        std::string name = std::to_string(i) + (random() % 2 ? "_" : " ");
        while (name.size() < length - 4) {
            name += words[random() % 12];
            name += (random() % 3 == 0) ? " " : "_";
        }
        name.resize(length - 4);
        name += ".mp3";
        const int fd = ::open((base + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

QByteArray path()
{
    return QFile::encodeName(directory->path());
}

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Runs first, on the idle window: what one load and one preview of 100 000 entries add.
void Memory(benchmark::State &state)
{
    for (auto _ : state) {
        settle();
        const double idle = residentMegabytes();
        window->slave->opendir(path(), 1);
        // Two keystrokes: the second preview keeps the first one's rows for reuse.
        window->ControlString->setEditText(controlString);
        window->ControlString->setEditText(controlString + QLatin1Char(' '));
        settle();
        const double loaded = residentMegabytes();
        state.counters["idle_MB"] = idle;
        state.counters["loaded_MB"] = loaded;
        state.counters["added_MB"] = loaded - idle;
        state.counters["rows"] = window->TargetList->count();
    }
}
BENCHMARK(Memory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

void FindSort(benchmark::State &state)
{
    const std::string command = "find '" + directory->path().toStdString() +
                                "' -maxdepth 1 -printf '%f\\n' | sort -f > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find | sort failed");
}
BENCHMARK(FindSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadDirectory(benchmark::State &state)
{
    window->ControlString->setEditText(QString());
    for (auto _ : state) {
        window->slave->opendir(path(), 1);
        benchmark::DoNotOptimize(window->SourceList->count());
    }
    state.counters["rows"] = window->SourceList->count();
}
BENCHMARK(LoadDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a new text in the field to the target list filled and laid out. The two texts differ
// by a blank the engine trims, so each keystroke does the full work.
void Preview(benchmark::State &state)
{
    window->slave->opendir(path(), 1);
    window->SourceList->selectAll(true);
    settle();
    bool flip = false;
    for (auto _ : state) {
        window->ControlString->setEditText(flip ? controlString + QLatin1Char(' ') : controlString);
        QCoreApplication::processEvents();
        flip = !flip;
    }
    state.counters["rows"] = window->TargetList->count();
    if (window->TargetList->count() != fileCount)
        state.SkipWithError("the preview did not fill every row");
}
BENCHMARK(Preview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grep-like filter, leaving a scattered selection, then "inv" on it (which also previews).
void FilterAndInvert(benchmark::State &state)
{
    window->slave->opendir(path(), 1);
    window->FilterLineEdit->setText(QStringLiteral("Song|LIVE"));
    window->ControlString->setEditText(controlString);
    for (auto _ : state) {
        window->slave->sfilter();
        window->FilterINV->click();
        QCoreApplication::processEvents();
    }
    state.counters["selected"] = double(window->TargetList->count());
}
BENCHMARK(FilterAndInvert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    makeDirectory();
    window = new MainWidget;
    window->resize(720, 417);
    window->show();
    settle();
    benchmark::RunSpecifiedBenchmarks();
    delete window;
    directory.reset();
    return 0;
}
