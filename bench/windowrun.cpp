// Rename! pressed in the main window (a click through the window system path) until the outcome
// is on its bar, against a bare renameat2 loop over the same files: fresh real files for every
// run, the two in turns with the order rotated each round; medians and spread, wall and CPU.
//
//   bench_windowrun [rounds] [files...]       (default 5 rounds, 10000 and 100000 files)
//   QUILLET_BENCH_WORK=/var/tmp/x taskset -c 0,1 build/bench/bench_windowrun (bench/window-run.sh)
// The files, the journal, HOME and the XDG folders all live in a temporary work directory.
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string number(int i)
{
    const std::string s = std::to_string(i);
    return std::string(s.size() < 6 ? 6 - s.size() : 0, '0') + s;
}

// The control string "au" turns file-000000.dat into FILE-000000.DAT, as the loop does.
std::string before(int i)
{
    return "file-" + number(i) + ".dat";
}
std::string after(int i)
{
    return "FILE-" + number(i) + ".DAT";
}

bool create(const std::string &dir, int n)
{
    ::mkdir(dir.c_str(), 0755);
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < n; ++i) {
        const int fd =
            ::openat(d, before(i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return std::perror("create"), ::close(d), false;
        ::close(fd);
    }
    ::syncfs(d);
    ::close(d);
    return true;
}

// Every file under its new name, none under the old.
bool renamed(const std::string &dir, int n)
{
    for (int i = 0; i < n; ++i)
        if (::access((dir + '/' + after(i)).c_str(), F_OK) != 0 ||
            ::access((dir + '/' + before(i)).c_str(), F_OK) == 0)
            return false;
    return true;
}

void removeAll(const std::string &dir)
{
    QDir(QString::fromStdString(dir)).removeRecursively();
}

struct Sample {
    double seconds = 0, cpu = 0;
};

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

template <typename Act> Sample timed(Act act)
{
    const double cpu = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    act();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            cpuSeconds() - cpu};
}

void settle()
{
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    while (events->processEvents(QEventLoop::AllEvents)) {
    }
}

bool bareLoop(const std::string &dir, int n)
{
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i)
        ok = ::renameat2(d, before(i).c_str(), d, after(i).c_str(), RENAME_NOREPLACE) == 0;
    ::close(d);
    return ok;
}

// The window holds the directory, every row selected and the preview shown; the click on
// Rename! runs the whole run inside it, and the outcome's paint follows in posted events.
bool windowRun(MainWidget &window, const std::string &dir, int n, Sample &sample)
{
    window.slave->opendir(QByteArray::fromStdString(dir), 1);
    window.SourceList->selectAll(true);
    window.ControlString->setEditText(QStringLiteral("au"));
    settle();
    if (window.TargetList->count() != n)
        return false;
    QPushButton *button = window.RenameButton;
    const QPoint at = button->mapTo(&window, button->rect().center());
    sample = timed([&] {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        settle();
    });
    return window.ProgressBar->format().contains(QStringLiteral("renamed")) &&
           window.slave->directoryOpen == 0;
}

struct Series {
    std::vector<double> v;
    double median() const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        const size_t m = s.size() / 2;
        return s.size() % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
    }
    double min() const { return *std::min_element(v.begin(), v.end()); }
    double max() const { return *std::max_element(v.begin(), v.end()); }
};

void print(const char *what, const Series &s, const char *unit, double scale)
{
    std::printf("  %-18s median %9.2f %s  [%.2f-%.2f]  (n=%zu)\n", what, s.median() * scale, unit,
                s.min() * scale, s.max() * scale, s.v.size());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray base = qgetenv("QUILLET_BENCH_WORK");
    QTemporaryDir work(base.isEmpty() ? QDir::tempPath() + "/window-run-XXXXXX"
                                      : QFile::decodeName(base) + "/window-run-XXXXXX");
    if (!work.isValid())
        return std::fputs("no work directory\n", stderr), 1;
    const QByteArray root = QFile::encodeName(work.path());
    // The journal, settings and caches go with the work files, not into the user's home.
    qputenv("HOME", root + "/home");
    for (const char *xdg : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                            "XDG_RUNTIME_DIR"})
        qputenv(xdg, root + '/' + xdg);
    for (const char *d : {"/home", "/XDG_STATE_HOME", "/XDG_CONFIG_HOME", "/XDG_DATA_HOME",
                          "/XDG_CACHE_HOME", "/XDG_RUNTIME_DIR"})
        ::mkdir((root + d).constData(), 0700);
    qputenv("LANG", "C.UTF-8");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int a = 2; a < argc; ++a)
        sizes.push_back(std::atoi(argv[a]));
    if (sizes.empty())
        sizes = {10000, 100000};

    MainWidget window;
    window.resize(720, 417);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        std::fputs("the window is not active\n", stderr);
    settle();

    const std::string dir = work.path().toStdString() + "/files";
    for (const int n : sizes) {
        Series wall[2], cpu[2], ratio;
        for (int r = 0; r < rounds; ++r) {
            double seconds[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                const int which = (k + r) % 2; // 0 the window, 1 the loop
                removeAll(dir);
                if (!create(dir, n))
                    return 1;
                Sample s;
                const bool ok = which == 0 ? windowRun(window, dir, n, s)
                                           : ((s = timed([&] { bareLoop(dir, n); })), true);
                if (!ok || !renamed(dir, n))
                    return std::fprintf(stderr, "%s did not rename every file\n",
                                        which == 0 ? "the window" : "the loop"),
                           1;
                wall[which].v.push_back(s.seconds);
                cpu[which].v.push_back(s.cpu);
                seconds[which] = s.seconds;
            }
            ratio.v.push_back(seconds[0] / seconds[1]);
        }
        removeAll(dir);
        std::printf("== %d files, Rename! in the window vs the bare renameat2 loop\n", n);
        print("window wall", wall[0], "ms", 1000);
        print("window cpu", cpu[0], "ms", 1000);
        print("loop wall", wall[1], "ms", 1000);
        print("loop cpu", cpu[1], "ms", 1000);
        print("ratio (per round)", ratio, "x ", 1);
        std::fflush(stdout);
    }
    return 0;
}
