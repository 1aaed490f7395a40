// The main window on a directory of 100 000 real files (QUILLET_BENCH_FILES sets another
// count), driven through the real MainWidget and KeSlave offscreen, each measure from the
// user's act to the list painted with every posted event processed:
//   Keystroke   a key typed into the control-string field until the new names are painted;
//               every key gives a full preview of every row (no string is rejected)
//   EnginePass  the same control string over the same names by one engine on one thread,
//               the baseline of a keystroke
//   ListRefill  the target list alone given another number of rows (a new selection, a
//               refused string): what the view costs per row
//   LoadDirectory, the selection commands, FilterAndInvert; LsSort and FindSort beside the
//   read; Memory, what one read and one preview cost (alone in a fresh process).
//
//   build/bench/bench_mainwindow --benchmark_filter='Keystroke|EnginePass'
//       --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
//   QUILLET_BENCH_FILES=1000000 QUILLET_BENCH_DIR=/var/tmp/names-1m taskset -c 0,1 ...
//   build/bench/bench_mainwindow --benchmark_filter=Memory       (bench/window-memory.sh)
// QUILLET_BENCH_DIR keeps the files between runs; it is filled only when empty.
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/preview.h"
#include "workflow/keslave.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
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
// The keystrokes type into the "<_>" and take the letters out again.
const QString controlString = QStringLiteral("c-\"_\"-\" \"|awl|n(1)<_>*");
const int typingAt = int(controlString.indexOf(QStringLiteral("<_>"))) + 2;
const char typed[] = "abcd";

std::unique_ptr<QTemporaryDir> directory;
std::string directoryPath;
MainWidget *window = nullptr;

// Names of 20 to 40 bytes that mix case, blanks, underscores and digits, as music and photo
// collections do; each its own empty file.
void makeDirectory()
{
    static const char *const words[] = {"track", "Song", "LIVE",  "demo", "Remix",   "intro",
                                        "night", "Blue", "river", "IMG",  "holiday", "final"};
    std::mt19937 random(42);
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
    for (int i = 0; i < fileCount; ++i) {
        const size_t length = 20 + random() % 21;
        std::string name = std::to_string(i) + (random() % 2 ? "_" : " ");
        while (name.size() < length - 4) {
            name += words[random() % 12];
            name += (random() % 3 == 0) ? " " : "_";
        }
        name.resize(length - 4);
        name += ".mp3";
        const int fd = ::open((base + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror("open");
            std::exit(1);
        }
        ::close(fd);
    }
}

QByteArray path()
{
    return QByteArray::fromStdString(directoryPath);
}

// A line of /proc/self/status in megabytes: VmRSS now, VmHWM the peak so far.
double statusMegabytes(const std::string &key = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

double residentMegabytes()
{
    return statusMegabytes();
}

// Counts the paints of a widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Processes events until none is left and `list` has been painted since `before` paints,
// waiting for timers (a delayed layout, an update request) where nothing is pending yet.
bool untilPainted(PaintCount &list, int before)
{
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (events->processEvents(QEventLoop::AllEvents))
            continue;
        if (list.paints > before)
            return true;
        events->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return false;
}

// Every posted event processed, and no paint wanted.
void settle()
{
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    while (events->processEvents(QEventLoop::AllEvents)) {
    }
}

PaintCount *sourcePaints = nullptr;
PaintCount *targetPaints = nullptr;

double least(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}
double most(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

// Runs an act of the user and waits until `list` shows its result.
template <typename Act> bool timed(PaintCount &list, Act act)
{
    const int before = list.paints;
    act();
    return untilPainted(list, before);
}

void keyIn(Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

// The window with the directory read, every row selected and the control string in the
// field, the cursor where the keystrokes type.
void keystrokeSetUp()
{
    window->slave->opendir(path(), 1);
    window->SourceList->selectAll(true);
    QLineEdit *field = window->ControlString->lineEdit();
    window->activateWindow();
    field->setFocus();
    window->ControlString->setEditText(controlString);
    field->setCursorPosition(typingAt);
    settle();
}

// Letters in, then out again, one key each: a different string on every key.
void Keystroke(benchmark::State &state)
{
    keystrokeSetUp();
    // The combo box has the focus and hands its keys to its field.
    if (QApplication::focusWidget() != window->ControlString) {
        state.SkipWithError("the control-string field has no focus");
        return;
    }
    const int letters = int(sizeof typed - 1);
    int k = 0;
    for (auto _ : state) {
        const int step = k++ % (2 * letters);
        const Qt::Key key = step < letters ? Qt::Key(Qt::Key_A + step) : Qt::Key_Backspace;
        if (!timed(*targetPaints, [key] { keyIn(key); })) {
            state.SkipWithError("the target list was not painted");
            return;
        }
    }
    state.counters["rows"] = window->TargetList->count();
    // The last key's string is the one shown, for every row.
    const int step = (k - 1) % (2 * letters);
    const int inside = step < letters ? step + 1 : 2 * letters - 1 - step;
    QString expected = controlString;
    expected.insert(typingAt, QString::fromLatin1(typed, inside));
    Preview check;
    const DirectoryListing listing = listDirectory(directoryPath, false);
    computePreview(check, expected.toStdString(), listing, std::vector<char>(listing.size(), 1),
                   false, false);
    if (window->ControlString->currentText() != expected || check.rows.empty() ||
        window->TargetList->count() != int(check.rows.size()) ||
        window->TargetList->bytes(0) != check.rows[0] ||
        window->TargetList->bytes(window->TargetList->count() - 1) !=
            check.rows[check.rows.size() - 1])
        state.SkipWithError("the target list does not show the last key's names");
}
BENCHMARK(Keystroke)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", least)
    ->ComputeStatistics("max", most);

// The target list given a different number of rows on each step (as a new selection or a
// refused control string gives it) until painted: what the view alone costs per row.
void ListRefill(benchmark::State &state)
{
    const DirectoryListing listing = listDirectory(directoryPath, false);
    auto all = std::make_shared<NameList>(listing.names);
    auto fewer = std::make_shared<NameList>();
    for (std::size_t r = 0; r + 1 < listing.names.size(); ++r)
        fewer->push_back(listing.names[r]);
    settle();
    int k = 0;
    for (auto _ : state) {
        std::shared_ptr<const NameList> rows = k++ % 2 ? fewer : all;
        if (!timed(*targetPaints, [&] { window->TargetList->setRows(rows); })) {
            state.SkipWithError("the target list was not painted");
            return;
        }
    }
    state.counters["rows"] = window->TargetList->count();
}
BENCHMARK(ListRefill)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", least)
    ->ComputeStatistics("max", most);

// One engine on this thread over the names the window reads; marks:1 adds what the window
// marks (names taken, the same twice).
void EnginePass(benchmark::State &state)
{
    const bool marks = state.range(0) != 0;
    const DirectoryListing listing = listDirectory(directoryPath, false);
    const std::vector<char> selected(listing.size(), 1);
    QString text = controlString;
    text.insert(typingAt, QLatin1Char('a'));
    const std::string cs = text.toStdString();
    Preview preview;
    for (auto _ : state) {
        computePreview(preview, cs, listing, selected, false, marks, nullptr);
        benchmark::DoNotOptimize(preview.rows.size());
    }
    if (preview.rejected || preview.rows.size() != listing.size())
        state.SkipWithError("the preview did not fill every row");
}
BENCHMARK(EnginePass)
    ->ArgName("marks")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", least)
    ->ComputeStatistics("max", most);

// Alone in a fresh process: what one read and one keystroke's preview add to the idle window.
void Memory(benchmark::State &state)
{
    for (auto _ : state) {
        settle();
        const double idle = residentMegabytes();
        timed(*sourcePaints, [] { window->slave->opendir(path(), 1); });
        const double read = residentMegabytes();
        window->SourceList->selectAll(true);
        window->ControlString->lineEdit()->setFocus();
        window->ControlString->setEditText(controlString);
        window->ControlString->lineEdit()->setCursorPosition(typingAt);
        settle();
        // Two keys more, so that both the rows shown and the ones kept to refill are held.
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C})
            timed(*targetPaints, [key] { keyIn(key); });
        const double loaded = residentMegabytes();
        state.counters["resident_MB"] = loaded;
        state.counters["peak_MB"] = statusMegabytes("VmHWM:");
        state.counters["read_MB"] = read - idle;
        state.counters["idle_MB"] = idle;
        state.counters["loaded_MB"] = loaded;
        state.counters["added_MB"] = loaded - idle;
        state.counters["bytes_per_entry"] = (loaded - idle) * 1024 * 1024 / std::max(fileCount, 1);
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
    settle();
    for (auto _ : state)
        if (!timed(*sourcePaints, [] { window->slave->opendir(path(), 1); }))
            state.SkipWithError("the source list was not painted");
    state.counters["rows"] = window->SourceList->count();
}
BENCHMARK(LoadDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<char> everyOther()
{
    std::vector<char> mask(size_t(fileCount), 0);
    for (size_t r = 0; r < mask.size(); r += 2)
        mask[r] = 1;
    return mask;
}

void selectionSetUp()
{
    window->slave->opendir(path(), 1);
    window->ControlString->setEditText(QString());
    window->SourceList->setSelectionMask(everyOther());
    settle();
}

void SelectEveryOther(benchmark::State &state)
{
    selectionSetUp();
    const std::vector<char> mask = everyOther();
    for (auto _ : state)
        timed(*sourcePaints, [&] { window->SourceList->setSelectionMask(mask); });
}
BENCHMARK(SelectEveryOther)->Unit(benchmark::kMillisecond)->UseRealTime();

void InvertEveryOther(benchmark::State &state)
{
    selectionSetUp();
    for (auto _ : state)
        timed(*sourcePaints, [] { window->SourceList->invertSelection(); });
}
BENCHMARK(InvertEveryOther)->Unit(benchmark::kMillisecond)->UseRealTime();

void ToggleOneRow(benchmark::State &state)
{
    selectionSetUp();
    constexpr int row = 1;
    for (auto _ : state)
        timed(*sourcePaints,
              [] { window->SourceList->setSelected(row, !window->SourceList->isSelected(row)); });
}
BENCHMARK(ToggleOneRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grep-like filter, leaving a scattered selection, then "inv" on it (which also previews).
void FilterAndInvert(benchmark::State &state)
{
    window->slave->opendir(path(), 1);
    window->FilterLineEdit->setText(QStringLiteral("Song|LIVE"));
    window->ControlString->setEditText(controlString);
    settle();
    for (auto _ : state)
        timed(*targetPaints, [] {
            window->slave->sfilter();
            window->FilterINV->click();
        });
    state.counters["selected"] = double(window->TargetList->count());
}
BENCHMARK(FilterAndInvert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const char *count = std::getenv("QUILLET_BENCH_FILES"))
        fileCount = std::max(0, std::atoi(count)); // 0: the base of the memory figures
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    makeDirectory();
    window = new MainWidget;
    window->resize(720, 417);
    window->show();
    sourcePaints = new PaintCount(window->SourceList->viewport());
    targetPaints = new PaintCount(window->TargetList->viewport());
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        std::fprintf(stderr, "the window is not active\n");
    settle();
    benchmark::RunSpecifiedBenchmarks();
    delete window;
    directory.reset();
    return 0;
}
