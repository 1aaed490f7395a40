// The whole Rename! run (plan, identity checks, journal, renames, window updates), with the
// journal and without, against a bare loop of renameat2 calls by full path doing the same
// renames; then the undo of a journalled run against the loop that renames back. Interleaved in
// one process on the same file system, fresh files for every round; medians with their spread.
//
//   bench_rename [rounds]     (default 5; files and the journal live under the build tree)
#include "engine/controlstringengine.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/core/journal.h"
#include "workflow/core/renamerun.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The number is padded to six digits, so every name has the same length: 42 gives
// "My_Song_Title_000042.MP3". The count may be at most 1 000 000, since a seventh digit would make
// the unsigned 6 - number.size() wrap.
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

// One directory of files for one measurement. It is created beside the executable and removed with
// its contents when the object goes out of scope, so no run sees the files of another.
struct Fixture {
    QTemporaryDir dir{QCoreApplication::applicationDirPath() + "/rename-bench-XXXXXX"};
    std::string path() const { return dir.path().toStdString(); }
    // Ends with a sync, so that writing out the new files does not fall into the measurement that
    // follows.
    void create(const std::vector<std::string> &names) const
    {
        for (const std::string &name : names) {
            const int fd = ::open((path() + '/' + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        ::sync();
    }
    // Looks up a sample of the names and then compares the number of files. For 10 000 names the
    // step is 626, which checks 16 of them; the count shows files that are lost or left over.
    bool holds(const std::vector<std::string> &names) const
    {
        for (size_t i = 0; i < names.size(); i += names.size() / 16 + 1)
            if (::access((path() + '/' + names[i]).c_str(), F_OK) != 0)
                return false;
        return size_t(QDir(dir.path()).entryList(QDir::Files).size()) == names.size();
    }
};

struct Series {
    std::vector<double> ms;
    // Sorts a copy, because print() pairs the values of two series by round and needs ms in its
    // original order. Five values give the third smallest; an even number gives the upper of the
    // middle two. The series must not be empty.
    double median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double min() const { return *std::min_element(ms.begin(), ms.end()); }
    double max() const { return *std::max_element(ms.begin(), ms.end()); }
};

// Building both full paths is part of the measured time. The two lists run in parallel, so `to`
// needs at least as many names as `from`. With RENAME_NOREPLACE an existing target makes the call
// fail instead of being overwritten.
double bareLoop(const std::string &d, const std::vector<std::string> &from,
                const std::vector<std::string> &to)
{
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < from.size(); ++i) {
        const std::string a = d + '/' + from[i];
        const std::string b = d + '/' + to[i];
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) != 0)
            std::perror("renameat2");
    }
    return t.nsecsElapsed() / 1e6;
}

// The ratio is taken round by round and its median printed, which is not the ratio of the medians:
// 30, 20, 40 against 10, 20, 20 gives ratios 3, 1, 2 and a median of 2, where the medians alone
// would give 1.5. `base` needs a value for each round of `s`.
void print(const char *what, const Series &s, const Series &base)
{
    std::vector<double> ratio;
    for (size_t i = 0; i < s.ms.size(); ++i)
        ratio.push_back(s.ms[i] / base.ms[i]);
    Series r{ratio};
    std::printf("    %-22s %8.1f ms [%.1f-%.1f]  ratio %.2f [%.2f-%.2f]\n", what, s.median(), s.min(),
                s.max(), r.median(), r.min(), r.max());
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which chooses its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home(QCoreApplication::applicationDirPath() + "/rename-bench-home-XXXXXX");
    // Set before the window or a journal exists, so that paths they derive from these variables
    // lead into the temporary home and not the user's own.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    // Text that is not a number reads as 0 and becomes one round, so no series stays empty.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    MainWidget window;
    window.show();

    for (int count : {10000, 100000}) {
        for (const char *control : {"*<_x>", "c-\"_\"-\" \"|awl|n(1)< - >*"}) {
            const std::vector<std::string> names = fileNames(count);
            ControlStringEngine engine;
            engine.load(control);
            std::vector<std::string> targets;
            // The expected names are worked out once by a separate engine. They serve both as the
            // bare loop's targets and as the check on what the window's run produced.
            for (size_t i = 0; i < names.size(); ++i)
                targets.push_back(engine.apply(names[i], names[i], int(i)));

            Series journalled, unjournalled, loop;
            for (int r = 0; r < rounds; ++r) {
                // Every round measures both journal settings and the loop, so a slow spell of the
                // machine tends to touch all three, and equal indexes in the series belong to the
                // same round.
                for (bool journal : {true, false}) {
                    Fixture f;
                    f.create(names);
                    window.slave->journalRuns = journal;
                    window.ControlString->setEditText(QString::fromUtf8(control));
                    window.slave->opendir(QByteArray::fromStdString(f.path()), 1);
                    // Started only after the files are created and the directory is read, so the
                    // time covers srename() alone.
                    QElapsedTimer t;
                    t.start();
                    window.slave->srename();
                    (journal ? journalled : unjournalled).ms.push_back(t.nsecsElapsed() / 1e6);
                    if (window.slave->directoryOpen != 0 || !f.holds(targets))
                        std::fprintf(stderr, "the run did not rename every file\n");
                }
                // The loop needs files with the old names again, so it gets a directory of its
                // own.
                Fixture f;
                f.create(names);
                loop.ms.push_back(bareLoop(f.path(), names, targets));
                if (!f.holds(targets))
                    std::fprintf(stderr, "the loop did not rename every file\n");
            }
            std::printf("%d files, %s; bare loop %.1f ms [%.1f-%.1f]\n", count, control,
                        loop.median(), loop.min(), loop.max());
            print("run, journal on", journalled, loop);
            print("run, journal off", unjournalled, loop);
            std::fflush(stdout);
        }
    }

    // Undo of a journalled run of 100 000 files against the loop that renames them back.
    const std::vector<std::string> names = fileNames(100000);
    // The same names as the newName function below produces, so the loop back starts from the
    // state the undo starts from.
    std::vector<std::string> renamed;
    for (const std::string &name : names)
        renamed.push_back(name + "_x");
    Series undo, back;
    for (int r = 0; r < rounds; ++r) {
        {
            // The inner scope closes the journal and removes this directory before the loop's
            // files are created.
            Fixture f;
            f.create(names);
            Journal journal;
            std::string error;
            if (!journal.open(Journal::defaultPath(), error))
                std::fprintf(stderr, "%s\n", error.c_str());
            // This run is put together by hand, without the window: one directory, a selected row
            // per file and a function that supplies the new names.
            RenameRun run;
            run.directories.push_back(PlanDirectory{f.path(), FileIdentity{}});
            for (const std::string &name : names) {
                RenameRow row;
                row.name = name;
                row.selected = true;
                run.rows.push_back(row);
            }
            run.newName = [](const std::string &name, const std::string &, int) {
                return RenameRun::NewName{name + "_x", false};
            };
            // The run keeps only a pointer, so the journal is declared first and thereby outlives
            // it.
            run.journal = &journal;
            if (run.run() != RenameRun::End::Completed)
                std::fprintf(stderr, "the run did not rename every file\n");
            // Looked up before the timer starts, so that only the undo itself is measured.
            const std::int64_t id = journal.latestUndoable();
            QElapsedTimer t;
            t.start();
            const JournalResult result = journal.undo(id);
            undo.ms.push_back(t.nsecsElapsed() / 1e6);
            // Success needs the original names back on disk as well as a result without problems.
            if (!result.ok || !result.problems.empty() || !f.holds(names))
                std::fprintf(stderr, "the undo did not rename every file back\n");
        }
        Fixture f;
        f.create(renamed);
        back.ms.push_back(bareLoop(f.path(), renamed, names));
    }
    std::printf("undo of 100000 files; bare loop back %.1f ms [%.1f-%.1f]\n", back.median(),
                back.min(), back.max());
    print("undo", undo, back);
    return 0;
}
