// Opening a folder of 10 000 subfolders in the directory tree: reading, creating the items and
// inserting them, then (second case) the layout and paint that follow on screen.
#include "ui/directoryview.h"
#include "ui/folderitem.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>

namespace {

constexpr int folderCount = 10000;

// The nftw callback: a failed remove returns a nonzero value, which ends the walk and leaves the
// remaining entries in place.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return std::remove(path);
}

// Owns the directory for the whole run. The order of the members matters: root is initialised from
// tmp.path(), so tmp has to come first.
struct BigFolder {
    QTemporaryDir tmp;
    QByteArray root;
    BigFolder() : root(QFile::encodeName(tmp.path()) + '/')
    {
        for (int i = 0; i < folderCount; ++i)
            ::mkdir((root + "folder " + QByteArray::number(i)).constData(), 0755);
    }
    // FTW_DEPTH hands over a directory after its contents, so it is empty when remove reaches it;
    // FTW_PHYS keeps the walk from following symbolic links.
    ~BigFolder() { ::nftw(root.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
};

// Set by main before the benchmarks run, because a registered benchmark function receives nothing
// but its state.
BigFolder *big = nullptr;

void openFolder(benchmark::State &state, bool paint)
{
    DirectoryView view(nullptr, nullptr, false, nullptr);
    view.setHeaderLabel(QStringLiteral("Name"));
    view.setIndentation(10);
    view.setAllColumnsShowFocus(true);
    view.resize(300, 600);
    view.show();
    for (auto _ : state) {
        // The clock stands still while the previous tree is dropped and the root added again, so
        // every iteration expands a fresh item. Handling the events here keeps that work out of
        // the timed part.
        state.PauseTiming();
        view.clear();
        view.addRoots({big->root});
        QApplication::processEvents();
        QTreeWidgetItem *top = view.topLevelItem(0);
        state.ResumeTiming();
        view.expandItem(top);
        if (paint) {
            // Pending events come first, then repaint draws at once instead of scheduling a later
            // update that the clock would miss.
            QApplication::processEvents();
            view.viewport()->repaint();
        }
        if (top->childCount() != folderCount)
            state.SkipWithError("wrong number of children");
    }
    state.counters["folders"] = folderCount;
}

void BM_OpenFolder(benchmark::State &state)
{
    openFolder(state, false);
}
BENCHMARK(BM_OpenFolder)->Unit(benchmark::kMillisecond);

void BM_OpenFolderAndPaint(benchmark::State &state)
{
    openFolder(state, true);
}
BENCHMARK(BM_OpenFolderAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // QApplication chooses its platform plugin while it is constructed, so the variable must be
    // set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A local declared after app, so the folders are removed before the application object goes,
    // and big stays valid throughout the benchmarks.
    BigFolder folder;
    big = &folder;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
