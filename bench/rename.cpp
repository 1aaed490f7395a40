// The whole Rename! run (plan, identity checks, renames, window updates) against a bare loop of
// renameat2 calls by full path doing the same renames, interleaved in one process on the same
// file system, with fresh files for every round. Prints medians with their spread.
//
//   bench_rename [rounds]     (default 7; files are made under the build tree)
#include "engine/controlstringengine.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> fileNames(int count)
{
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        names.push_back("My_Song_Title_" + std::string(6 - number.size(), '0') + number + ".MP3");
    }
    return names;
}

struct Fixture {
    QTemporaryDir dir{QCoreApplication::applicationDirPath() + "/rename-bench-XXXXXX"};
    std::string path() const { return dir.path().toStdString(); }
    void create(const std::vector<std::string> &names) const
    {
        for (const std::string &name : names) {
            const int fd = ::open((path() + '/' + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        ::sync();
    }
    bool holds(const std::vector<std::string> &names) const
    {
        for (size_t i = 0; i < names.size(); i += names.size() / 16 + 1)
            if (::access((path() + '/' + names[i]).c_str(), F_OK) != 0)
                return false;
        return size_t(QDir(dir.path()).entryList(QDir::Files).size()) == names.size();
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    MainWidget window;
    window.show();

    for (int count : {10000, 100000}) {
        for (const char *control : {"*<_x>", "c-\"_\"-\" \"|awl|n(1)< - >*"}) {
            const std::vector<std::string> names = fileNames(count);
            ControlStringEngine engine;
            engine.load(control);
            std::vector<std::string> targets;
            for (size_t i = 0; i < names.size(); ++i)
                targets.push_back(engine.apply(names[i], names[i], int(i)));

            std::vector<double> run, loop;
            for (int r = 0; r < rounds; ++r) {
                {
                    Fixture f;
                    f.create(names);
                    window.ControlString->setEditText(QString::fromUtf8(control));
                    window.slave->opendir(QByteArray::fromStdString(f.path()), 1);
                    QElapsedTimer t;
                    t.start();
                    window.slave->srename();
                    run.push_back(t.nsecsElapsed() / 1e6);
                    if (window.slave->directoryOpen != 0 || !f.holds(targets))
                        std::fprintf(stderr, "the run did not rename every file\n");
                }
                {
                    Fixture f;
                    f.create(names);
                    const std::string d = f.path();
                    QElapsedTimer t;
                    t.start();
                    for (size_t i = 0; i < names.size(); ++i) {
                        const std::string from = d + '/' + names[i];
                        const std::string to = d + '/' + targets[i];
                        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                                        RENAME_NOREPLACE) != 0)
                            std::perror("renameat2");
                    }
                    loop.push_back(t.nsecsElapsed() / 1e6);
                    if (!f.holds(targets))
                        std::fprintf(stderr, "the loop did not rename every file\n");
                }
            }
            std::vector<double> ratio;
            for (size_t i = 0; i < run.size(); ++i)
                ratio.push_back(run[i] / loop[i]);
            std::printf("%6d files  %-28s  run %8.1f ms [%.1f-%.1f]  loop %8.1f ms [%.1f-%.1f]  "
                        "ratio %.2f [%.2f-%.2f]\n",
                        count, control, median(run), *std::min_element(run.begin(), run.end()),
                        *std::max_element(run.begin(), run.end()), median(loop),
                        *std::min_element(loop.begin(), loop.end()),
                        *std::max_element(loop.begin(), loop.end()), median(ratio),
                        *std::min_element(ratio.begin(), ratio.end()),
                        *std::max_element(ratio.begin(), ratio.end()));
            std::fflush(stdout);
        }
    }
    return 0;
}
