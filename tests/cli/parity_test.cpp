// The preview's marks, the command line's dry run and what its -x and the window's run leave on
// disk, case by case on real directories: one decision, read three ways. Where the counter rule
// makes the window's run number differently by design, that is a column of its own.
#include "incli.h"
#include "knownenvironment.h"
#include "tests/casefolding.h"

#include "engine/controlstringengine.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/preview.h"
#include "workflow/core/renamerun.h"
#include "workflow/core/saferename.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One directory, one run on it, and everything expected of the dry run, of -x and of the window.
// The table below fills the members by position, so a new one belongs at the end with a default.
struct ParityCase {
    const char *what;
    std::vector<std::string> files;    // each holds its own name
    std::vector<std::string> links;    // "link=target": a second hard link of a file
    std::vector<std::string> selected; // the rows of the run; the other files stay out of it
    std::string controlString;
    bool overwrite = false; // the window answers "Overwrite", the command line has --overwrite
    // The dry run's status words per selected row, without --overwrite: the preview marks
    // exactly the conflicts and refusals among them.
    std::string statuses;
    // Written as disk() writes it: a=b means that the file now called a is the one made as b, so a
    // wrong swap shows even when the set of names is right.
    std::string disk; // after -x (with --skip-conflicts unless overwrite) and the window's run
    // Where the window's run numbers differently (its counter skips rows it leaves): its disk.
    std::string windowDisk = {};
    bool foldsCase = false; // lookups and renames as on a file system that ignores case
};

// googletest finds this by argument-dependent lookup, so it stays in the namespace of ParityCase.
void PrintTo(const ParityCase &c, std::ostream *os)
{
    *os << c.what;
}

class ParityTest : public ::testing::TestWithParam<ParityCase> {
protected:
    void SetUp() override
    {
        useKnownEnvironment();
        // Whatever the runs keep under these base directories goes to the temporary home. These
        // are ASSERT because a fatal failure in SetUp keeps the test body from running, and so
        // from using the developer's own directories.
        ASSERT_EQ(::setenv("XDG_STATE_HOME", home.path().toStdString().c_str(), 1), 0);
        ASSERT_EQ(::setenv("XDG_DATA_HOME", home.path().toStdString().c_str(), 1), 0);
    }
    void TearDown() override
    {
        // The hooks are process-wide pointers, so a replacement installed for one case would still
        // answer in the next.
        saferename::hooks::statat = nullptr;
        saferename::hooks::renameat2 = nullptr;
    }

    std::string make(const char *name)
    {
        const std::string at = home.path().toStdString() + '/' + name;
        QDir().mkpath(QString::fromStdString(at));
        const ParityCase &c = GetParam();
        for (const std::string &f : c.files)
            std::ofstream(at + '/' + f) << f;
        // Links come after the files because link() needs its target to exist. "h=a" is cut into
        // the new name h and the target a; both then read back as "a".
        for (const std::string &l : c.links) {
            const std::size_t eq = l.find('=');
            EXPECT_EQ(
                ::link((at + '/' + l.substr(eq + 1)).c_str(), (at + '/' + l.substr(0, eq)).c_str()),
                0);
        }
        return at;
    }

    // "name=content ..." in byte order, hidden files included.
    static std::string disk(const std::string &at)
    {
        // QDir sorts without regard to case by default; the map gives the byte order that the
        // expected strings are written in.
        std::map<std::string, std::string> found;
        for (const QString &name :
             QDir(QString::fromStdString(at)).entryList(QDir::Files | QDir::Hidden)) {
            std::ifstream in(at + '/' + name.toStdString());
            std::stringstream content;
            content << in.rdbuf();
            found[name.toStdString()] = content.str();
        }
        std::string out;
        for (const auto &[name, content] : found)
            out += name + '=' + content + ' ';
        if (!out.empty())
            out.pop_back();
        return out;
    }

    std::vector<char> selection(const DirectoryListing &listing) const
    {
        std::vector<char> mask(listing.size(), 0);
        for (std::size_t row = 0; row < listing.size(); ++row)
            for (const std::string &s : GetParam().selected)
                mask[row] |= listing.names[row] == s;
        return mask;
    }

    // Puts the selection as a pattern over the whole name: {"a.txt", "b.txt"} becomes
    // ^(a\.txt|b\.txt)$. The anchors keep a row named a from also selecting ab.
    std::string filter() const
    {
        std::string pattern = "^(";
        for (const std::string &s : GetParam().selected) {
            if (pattern.size() > 2)
                pattern += '|';
            for (char ch : s) {
                // Every byte but a letter or digit is escaped, so a dot matches only a dot. The
                // cast is needed because isalnum is undefined for negative char values.
                if (!std::isalnum(static_cast<unsigned char>(ch)))
                    pattern += '\\';
                pattern += ch;
            }
        }
        return pattern + ")$";
    }

    // The window's run: the listing's rows, the engine with the run's own counter, and the
    // case's answer to every question.
    void windowRun(const std::string &at)
    {
        const DirectoryListing listing = listDirectory(at, false);
        const std::vector<char> selected = selection(listing);
        RenameRun run;
        run.directories.push_back(
            PlanDirectory{at, FileIdentity{listing.reads[0].device, listing.reads[0].inode}});
        // Unselected rows go in as well, so the run's rows also hold the names of files that stay
        // where they are.
        for (std::size_t row = 0; row < listing.size(); ++row) {
            RenameRow r;
            r.name = std::string(listing.names[row]);
            r.selected = selected[row] != 0;
            r.entry = FileIdentity{listing.reads[0].device, listing.inodes[row]};
            run.rows.push_back(r);
        }
        ControlStringEngine engine;
        engine.load(GetParam().controlString);
        // The lambda holds the engine by reference, so the engine must live until run.run()
        // returns. The counter comes from the run, which is where its numbers can part from the
        // command line's.
        run.newName = [&](const std::string &name, const std::string &path, int counter) {
            RenameRun::NewName next;
            next.name = engine.apply(name, path, counter);
            next.failed = engine.failed();
            return next;
        };
        run.ask = [](const std::string &, const std::string &) {
            RenameAnswer answer;
            answer.action =
                GetParam().overwrite ? RenameAnswer::Action::Overwrite : RenameAnswer::Action::Skip;
            return answer;
        };
        run.run();
    }

    QTemporaryDir home;
};

// The words the dry run prints serve twice: they are compared with the case's statuses and then,
// row by row, with the preview's marks. The two real runs are compared by the files they leave.
TEST_P(ParityTest, OneDecision)
{
    const ParityCase &c = GetParam();

    // The dry run and the preview, on one directory.
    const std::string dry = make("dry");
    if (c.foldsCase)
        foldCaseIn(dry);
    // The -- ends the options, so that a control string such as ---* is not taken for one. Without
    // colour codes the first word of each line is the plain status.
    const Result table = cli({"-f", filter(), "--color=never", "--", c.controlString, dry});
    std::string words;
    std::istringstream lines(table.out);
    for (std::string line; std::getline(lines, line);)
        words += (words.empty() ? "" : " ") + line.substr(0, line.find(' '));
    EXPECT_EQ(words, c.statuses) << table.out << table.err;

    const DirectoryListing listing = listDirectory(dry, false);
    Preview preview;
    computePreview(preview, c.controlString, listing, selection(listing), false);
    std::string marked;
    std::istringstream status(words);
    // Marks and words run in step, one of each per selected row. Should the words run out first,
    // word stays empty and matches neither status.
    for (std::uint8_t mark : preview.marks) {
        std::string word;
        status >> word;
        // Three different marks answer to the one word conflict. A row printed as ok or unchanged
        // must carry none of them, nor MarkRefused.
        const bool conflict = mark & (MarkSameName | MarkTaken | MarkKept);
        const bool refused = mark & MarkRefused;
        EXPECT_EQ(conflict, word == "conflict") << "preview row " << marked.size();
        EXPECT_EQ(refused, word == "refused") << "preview row " << marked.size();
        marked += '.';
    }
    EXPECT_EQ(marked.size(), c.selected.size());
    EXPECT_EQ(disk(dry), disk(make("untouched"))) << "a dry run renames nothing";

    // -x on one copy, the window's run on another.
    const std::string executed = make("executed");
    if (c.foldsCase)
        foldCaseIn(executed);
    std::vector<std::string> args{"-x", "-f", filter()};
    args.push_back(c.overwrite ? "--overwrite" : "--skip-conflicts");
    args.insert(args.end(), {"--", c.controlString, executed});
    const Result x = cli(args);
    EXPECT_EQ(disk(executed), c.disk) << x.err;

    const std::string window = make("window");
    if (c.foldsCase)
        foldCaseIn(window);
    windowRun(window);
    EXPECT_EQ(disk(window), c.windowDisk.empty() ? c.disk : c.windowDisk);
}

// Swaps through a name that no file has: a becomes _ and, in the last command, b, while b becomes
// a in between. Replacing a by b and then b by a would turn both rows into a.
const std::string swap = "c-\"a\"-\"_\"|c-\"b\"-\"a\"|c-\"_\"-\"b\"";
// The same with three rows: a ends as b, b as c and c as a. Each command frees the letter that the
// next one writes.
const std::string cycle = "c-\"a\"-\"_\"|c-\"c\"-\"a\"|c-\"b\"-\"c\"|c-\"_\"-\"b\"";

// In the chain, n(2)! gives 2, 3 and 4, and the targets 2 and 3 are held by rows that move on
// themselves, so all are ok. In the blocked chain 3 is not selected: row 2 cannot have that name,
// stays, and so blocks row 1. When two rows both become x, the first gets it if conflicts are
// skipped; with overwrite neither does, and the disk stays a=a b=b.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParityTest,
    ::testing::Values(
        ParityCase{"chain",
                   {"1", "2", "3"},
                   {},
                   {"1", "2", "3"},
                   "n(2)!",
                   false,
                   "ok ok ok",
                   "2=1 3=2 4=3"},
        ParityCase{"swap", {"a", "b"}, {}, {"a", "b"}, swap, false, "ok ok", "a=b b=a"},
        ParityCase{
            "cycle", {"a", "b", "c"}, {}, {"a", "b", "c"}, cycle, false, "ok ok ok", "a=c b=a c=b"},
        ParityCase{"blocked chain",
                   {"1", "2", "3"},
                   {},
                   {"1", "2"},
                   "n(2)!",
                   false,
                   "conflict conflict",
                   "1=1 2=2 3=3"},
        ParityCase{"two rows to one name",
                   {"a", "b"},
                   {},
                   {"a", "b"},
                   "<x>!",
                   false,
                   "ok conflict",
                   "b=b x=a"},
        ParityCase{"hidden holder",
                   {"a", ".b"},
                   {},
                   {"a"},
                   "c-\"a\"-\".b\"",
                   false,
                   "conflict",
                   ".b=.b a=a"},
        ParityCase{"unselected holder",
                   {"a", "b"},
                   {},
                   {"a"},
                   "c-\"a\"-\"b\"",
                   false,
                   "conflict",
                   "a=a b=b"},
        ParityCase{
            "hard link", {"a"}, {"h=a"}, {"a"}, "c-\"a\"-\"h\"", false, "conflict", "a=a h=a"},
        ParityCase{"no result",
                   {"ab", "abcd"},
                   {},
                   {"ab", "abcd"},
                   "---*",
                   false,
                   "unchanged ok",
                   "ab=ab d=abcd"},
        ParityCase{"refused name",
                   {"a", "b"},
                   {},
                   {"a", "b"},
                   "c-\"a\"-\"/\"",
                   false,
                   "refused unchanged",
                   "a=a b=b"},
        ParityCase{"case only, folding file system",
                   {"a.txt", "b"},
                   {},
                   {"a.txt"},
                   "au",
                   false,
                   "ok",
                   "A.TXT=a.txt b=b",
                   {},
                   true},
        ParityCase{"overwrite onto a kept name",
                   {"a.txt", "b.txt"},
                   {},
                   {"a.txt", "b.txt"},
                   "c-\"a\"-\"b\"",
                   true,
                   "conflict unchanged",
                   "b.txt=a.txt"},
        ParityCase{"overwrite onto an outsider",
                   {"a.txt", "b.txt"},
                   {},
                   {"a.txt"},
                   "c-\"a\"-\"b\"",
                   true,
                   "conflict",
                   "b.txt=a.txt"},
        ParityCase{"overwrite onto a name another row takes",
                   {"a", "b"},
                   {},
                   {"a", "b"},
                   "<x>!",
                   true,
                   "ok conflict",
                   "a=a b=b"},
        // The window's run does not count the skipped row: c gets 2 there, 3 on the command line.
        ParityCase{"counter after a skipped row",
                   {"a", "b", "c", "2_b"},
                   {},
                   {"a", "b", "c"},
                   "n(1)<_>*",
                   false,
                   "ok conflict ok",
                   "1_a=a 2_b=2_b 3_c=c b=b",
                   "1_a=a 2_b=2_b 2_c=c b=b"}),
    [](const auto &info) {
        // Only letters, digits and underscores may stand in a test name, so "hard link" becomes
        // hard_link. Names that differ in punctuation alone would come out equal, and googletest
        // refuses duplicates.
        std::string name = info.param.what;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace
