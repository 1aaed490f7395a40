// The main window on a directory of 100 000 files (QUILLET_BENCH_FILES sets another count),
// driven through the real MainWidget and KeSlave offscreen: reading the directory next to
// `ls -f | sort -f` and `find | sort -f` on the same directory, the live preview from a new
// control string to repainted rows, the selection commands, and the memory it all costs.
//
//   build/bench/bench_mainwindow --benchmark_repetitions=5 --benchmark_out=/tmp/mainwindow.json
//   QUILLET_BENCH_FILES=1000000 taskset -c 0,1 build/bench/bench_mainwindow ...
// (each read writes its "Reading directory :" line to standard output as well)
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fileCount = 100000;
const QString controlString = QStringLiteral("c-\"_\"-\" \"|awl|n(1)<_>*");

std::unique_ptr<QTemporaryDir> directory;
std::string directoryPath;
MainWidget *window = nullptr;

// Names of 20 to 40 bytes that mix case, blanks, underscores and digits, as music and photo
// collections do. Hard links to a few files, so that a million names need no million inodes.
void makeDirectory()
{
    static const char *const words[] = {"track", "Song", "LIVE",  "demo", "Remix",   "intro",
                                        "night", "Blue", "river", "IMG",  "holiday", "final"};
    std::mt19937 random(42);
    // QUILLET_BENCH_DIR keeps the names between runs (and between builds to compare): it is
    // filled only when empty.
    if (const char *kept = std::getenv("QUILLET_BENCH_DIR")) {
        directoryPath = kept;
        ::mkdir(kept, 0755);
        if (!QDir(QString::fromLocal8Bit(kept)).isEmpty())
            return;
    } else {
        directory = std::make_unique<QTemporaryDir>();
        if (!directory->isValid()) {
            std::fprintf(stderr, "no temporary directory\n");
            std::exit(1);
        }
        directoryPath = directory->path().toStdString();
    }
    const std::string base = directoryPath + "/";
    std::string source;
    for (int i = 0; i < fileCount; ++i) {
        const size_t length = 20 + random() % 21;
        std::string name = std::to_string(i) + (random() % 2 ? "_" : " ");
        while (name.size() < length - 4) {
            name += words[random() % 12];
            name += (random() % 3 == 0) ? " " : "_";
        }
        name.resize(length - 4);
        name += ".mp3";
        if (i % 60000 == 0) {
            source = base + name;
            const int fd = ::open(source.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
        } else if (::link(source.c_str(), (base + name).c_str()) != 0) {
            std::perror("link");
        }
    }
}

QByteArray path()
{
    return QByteArray::fromStdString(directoryPath);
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

// The visible rows of both lists painted now, as a screen would show them.
void repaint()
{
    window->SourceList->viewport()->repaint();
    window->TargetList->viewport()->repaint();
}

// Runs first, on the idle window: what one load and one preview add.
void Memory(benchmark::State &state)
{
    for (auto _ : state) {
        settle();
        const double idle = residentMegabytes();
        window->slave->opendir(path(), 1);
        settle();
        const double read = residentMegabytes();
        // Two keystrokes: the second one replaces the first one's rows.
        window->ControlString->setEditText(controlString);
        window->ControlString->setEditText(controlString + QLatin1Char(' '));
        settle();
        const double loaded = residentMegabytes();
        state.counters["read_MB"] = read - idle;
        state.counters["idle_MB"] = idle;
        state.counters["loaded_MB"] = loaded;
        state.counters["added_MB"] = loaded - idle;
        state.counters["bytes_per_entry"] = (loaded - idle) * 1024 * 1024 / fileCount;
        state.counters["rows"] = window->TargetList->count();
    }
}
BENCHMARK(Memory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

void shell(benchmark::State &state, const std::string &command)
{
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the command failed");
}

void LsSort(benchmark::State &state)
{
    shell(state, "ls -f '" + directoryPath + "' | sort -f > /dev/null");
}
BENCHMARK(LsSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void FindSort(benchmark::State &state)
{
    shell(state, "find '" + directoryPath + "' -maxdepth 1 -printf '%f\\n' | sort -f > /dev/null");
}
BENCHMARK(FindSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadDirectory(benchmark::State &state)
{
    window->ControlString->setEditText(QString());
    for (auto _ : state) {
        window->slave->opendir(path(), 1);
        repaint();
        benchmark::DoNotOptimize(window->SourceList->count());
    }
    state.counters["rows"] = window->SourceList->count();
}
BENCHMARK(LoadDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a new text in the field to the target list filled and its visible rows repainted. The
// two texts differ by a blank the engine trims, so each keystroke does the full work with the
// same row count (the model refills its rows).
void PreviewRefill(benchmark::State &state)
{
    window->slave->opendir(path(), 1);
    window->SourceList->selectAll(true);
    settle();
    bool flip = false;
    for (auto _ : state) {
        window->ControlString->setEditText(flip ? controlString + QLatin1Char(' ') : controlString);
        repaint();
        flip = !flip;
    }
    state.counters["rows"] = window->TargetList->count();
    if (window->TargetList->count() != fileCount)
        state.SkipWithError("the preview did not fill every row");
}
BENCHMARK(PreviewRefill)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each keystroke changes the row count (a rejected string and back), so the model resets.
void PreviewReset(benchmark::State &state)
{
    window->slave->opendir(path(), 1);
    window->SourceList->selectAll(true);
    settle();
    bool flip = false;
    for (auto _ : state) {
        window->ControlString->setEditText(flip ? QStringLiteral("q(") : controlString);
        repaint();
        flip = !flip;
    }
}
BENCHMARK(PreviewReset)->Unit(benchmark::kMillisecond)->UseRealTime();

void selectionSetUp()
{
    window->slave->opendir(path(), 1);
    window->ControlString->setEditText(QString());
    settle();
}

void SelectEveryOther(benchmark::State &state)
{
    selectionSetUp();
    std::vector<char> mask(size_t(fileCount), 0);
    for (size_t r = 0; r < mask.size(); r += 2)
        mask[r] = 1;
    for (auto _ : state) {
        window->SourceList->setSelectionMask(mask);
        repaint();
    }
}
BENCHMARK(SelectEveryOther)->Unit(benchmark::kMillisecond)->UseRealTime();

void InvertEveryOther(benchmark::State &state)
{
    selectionSetUp();
    std::vector<char> mask(size_t(fileCount), 0);
    for (size_t r = 0; r < mask.size(); r += 2)
        mask[r] = 1;
    window->SourceList->setSelectionMask(mask);
    for (auto _ : state) {
        window->SourceList->invertSelection();
        repaint();
    }
}
BENCHMARK(InvertEveryOther)->Unit(benchmark::kMillisecond)->UseRealTime();

void ToggleOneRow(benchmark::State &state)
{
    selectionSetUp();
    std::vector<char> mask(size_t(fileCount), 0);
    for (size_t r = 0; r < mask.size(); r += 2)
        mask[r] = 1;
    window->SourceList->setSelectionMask(mask);
    const int row = fileCount / 2 + 1;
    for (auto _ : state) {
        window->SourceList->setSelected(row, !window->SourceList->isSelected(row));
        repaint();
    }
}
BENCHMARK(ToggleOneRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grep-like filter, leaving a scattered selection, then "inv" on it (which also previews).
void FilterAndInvert(benchmark::State &state)
{
    window->slave->opendir(path(), 1);
    window->FilterLineEdit->setText(QStringLiteral("Song|LIVE"));
    window->ControlString->setEditText(controlString);
    for (auto _ : state) {
        window->slave->sfilter();
        window->FilterINV->click();
        repaint();
    }
    state.counters["selected"] = double(window->TargetList->count());
}
BENCHMARK(FilterAndInvert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const char *count = std::getenv("QUILLET_BENCH_FILES"))
        fileCount = std::max(1, std::atoi(count));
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
