/*
 * Lets the user change the names of the gathered entries in a text editor and hands the result
 * back as new names; the renaming itself is not done here. namesFromEditor writes one escaped name
 * per line to a temporary file, runs the editor through the shell, waits for it and reads the file
 * again. Lines are matched to entries by position alone, so the line count must not change and the
 * order of the lines carries meaning. Each failure on the way ends in failed(), with an exit
 * status and a reason.
 */
#include "cli/cliedit.h"

#include "engine/controlstringengine.h"
#include "workflow/core/displayname.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; posix_spawn hands it on as the editor's
// environment.
extern char **environ;

namespace {

// As system() does: Ctrl-C and Ctrl-\ are the editor's while it runs, so that this program
// neither ends under it nor leaves the file behind; the editor gets them as they were.
class EditorSignals {
public:
    EditorSignals()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &oldInt);
        ::sigaction(SIGQUIT, &ignore, &oldQuit);
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        // An ignored signal stays ignored across exec, so the child would inherit the setting made
        // above. It is put back to the default there, unless the signal was ignored before this
        // object existed.
        if (oldInt.sa_handler != SIG_IGN)
            sigaddset(&defaults, SIGINT);
        if (oldQuit.sa_handler != SIG_IGN)
            sigaddset(&defaults, SIGQUIT);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Without this flag the set of defaults has no effect.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    ~EditorSignals()
    {
        // Runs on every way out of runEditor, after the wait, and gives this program its own
        // handling back.
        posix_spawnattr_destroy(&attributes);
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGQUIT, &oldQuit, nullptr);
    }
    // A copy would destroy the attributes twice and restore the signals too early.
    EditorSignals(const EditorSignals &) = delete;
    EditorSignals &operator=(const EditorSignals &) = delete;

    posix_spawnattr_t attributes;

private:
    struct sigaction oldInt {};
    struct sigaction oldQuit {};
};

// The editor's exit status, or -1 with error when it could not run or was killed.
int runEditor(const std::string &command, const std::string &path, std::string &error)
{
    // The shell reads the command, so that "code --wait" works; the path is an argument.
    std::vector<std::string> args{"sh", "-c", command + " \"$@\"", "sh", path};
    // For the editor "code --wait" the shell runs code --wait "$@". The second "sh" fills $0, so
    // "$@" is the path alone, and spaces or quotes in it are not parsed. The pointers in argv lead
    // into args, which must stay unchanged until the spawn.
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Made before the spawn, which needs its attributes, and kept to the end of the function, so
    // that the signals stay ignored during the wait.
    const EditorSignals handedOver;
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, "/bin/sh", nullptr, &handedOver.attributes, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        error = std::string("cannot run the editor: ") + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal handled meanwhile only interrupts the wait; the editor is still running and is
        // waited for again.
        if (errno != EINTR) {
            error = std::string("cannot wait for the editor: ") + std::strerror(errno);
            return -1;
        }
    }
    // The shell did start, so an editor it cannot find arrives here as its exit status 127, not as
    // a spawn error.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    error = "the editor was ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
}

CliNewNames failed(CliExit status, std::string why)
{
    CliNewNames out;
    out.status = status;
    out.errors.push_back(std::move(why));
    return out;
}

} // namespace

std::string editText(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names) {
        // nameFromLine must undo this escaping, or lines left as they were would come back as
        // other names.
        text += displayName(name).toStdString();
        text += '\n';
    }
    return text;
}

EditedNames readEditedText(std::string_view text, std::size_t expected)
{
    EditedNames read;
    // The lines are views into text, which has to outlive them; the names read from them are
    // strings of their own.
    const std::vector<std::string_view> lines = splitText(text, '\n');
    read.lines = lines.size();
    if (lines.size() != expected) {
        read.problem = EditedNames::Problem::LineCount;
        return read;
    }
    read.names.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!nameFromLine(lines[i], read.names[i])) {
            read.problem = EditedNames::Problem::BadLine;
            read.line = i + 1;
            // Names read before the bad line are dropped, so that a caller never gets part of a
            // list.
            read.names.clear();
            return read;
        }
    }
    return read;
}

std::string editorCommand()
{
    for (const char *variable : {"VISUAL", "EDITOR"}) {
        const char *value = std::getenv(variable);
        // A variable that is set but empty counts as not set.
        if (value && *value)
            return value;
    }
    return "vi";
}

CliNewNames namesFromEditor(const CliOptions &o, CliEntries entries)
{
    // Kept for the checks further down, as entries is moved into the result at the end.
    const std::size_t n = entries.size();
    if (n == 0)
        return failed(CliUsage, "no entries to edit");
    std::vector<std::string> names = entries.names.toStrings();
    if (o.hasEditControl) {
        const CliPlan plan = planEntries(entries, o.controlString, false);
        if (plan.rejected)
            return failed(CliUsage, "There is not correct control string: " +
                                        displayTextUtf8(o.controlString));
        // Entries the control string gives no result for are offered under their present names.
        for (std::size_t i = 0; i < n; ++i)
            if (plan.newName(i) != ControlStringEngine::noResult)
                names[i] = std::string(plan.newName(i));
    }

    // The object deletes its file when it goes out of scope, on the early returns as well, so it
    // has to live until the edited text has been read.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/quillet-edit-XXXXXX.txt"));
    const std::string text = editText(names);
    // The write is buffered, so only the flush shows a full disk or the like before the editor
    // opens a cut-off list.
    if (!file.open() || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.flush())
        return failed(CliProblems,
                      "cannot write the file to edit: " + file.errorString().toStdString());
    // Closing keeps the file and its name; only the handle goes.
    file.close();
    const std::string path = QFile::encodeName(file.fileName()).toStdString();

    std::string error;
    const int status = runEditor(editorCommand(), path, error);
    // Negative means that the editor did not run to its end, with the reason in error. A positive
    // status is the editor's own, and a user can give one on purpose to call the edit off.
    if (status < 0)
        return failed(CliProblems, error + "; nothing renamed");
    if (status != 0)
        return failed(CliProblems, "the editor exited with status " + std::to_string(status) +
                                       "; nothing renamed");

    QFile edited(file.fileName()); // the editor may have put a new file in its place
    if (!edited.open(QIODevice::ReadOnly))
        return failed(CliProblems, "cannot read the edited file: " +
                                       edited.errorString().toStdString() + "; nothing renamed");
    const QByteArray back = edited.readAll();
    const EditedNames read =
        readEditedText(std::string_view(back.constData(), std::size_t(back.size())), n);
    switch (read.problem) {
    case EditedNames::Problem::None:
        break;
    case EditedNames::Problem::LineCount:
        return failed(CliUsage, "the edited file has " + std::to_string(read.lines) +
                                    " lines for " + std::to_string(n) +
                                    " entries; nothing renamed");
    case EditedNames::Problem::BadLine:
        return failed(CliUsage, "line " + std::to_string(read.line) +
                                    " of the edited file is not UTF-8, or holds a control "
                                    "character as it is (write it as \\xNN); nothing renamed");
    }
    CliNewNames out;
    out.ok = true;
    out.entries = std::move(entries);
    out.names = read.names;
    return out;
}
