/*
 * Builds JSON objects from a rename plan, the recorded runs or an undo plan, and writes each
 * object as one line to the given stream. The three printing functions gather rows, runs or moves
 * into arrays and share small helpers for a run, an old and new pair, and a reason's word. Names
 * and paths go through jsonBytes, which chooses between a string and an array of numbers by
 * checking whether the bytes survive the trip through UTF-8. Output starts once the whole object
 * is built, and no state is kept between calls.
 */
#include "cli/clijson.h"

#include "cli/cliprinter.h"
#include "workflow/core/reason.h"
#include "workflow/core/rownote.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

// The reason as a word for scripts; null for none.
const char *reasonCode(Reason reason)
{
    // Scripts match on these words, so changing one breaks them. The switch has no default, so a
    // compiler that warns about unhandled enumerators points at a Reason added without a word;
    // such a value ends in the null below.
    switch (reason) {
    case Reason::None:
        return nullptr;
    case Reason::NoResult:
        return "no-result";
    case Reason::Empty:
        return "empty";
    case Reason::Dot:
        return "dot";
    case Reason::Slash:
        return "slash";
    case Reason::NulByte:
        return "nul-byte";
    case Reason::TooLong:
        return "too-long";
    case Reason::SameNewName:
        return "same-new-name";
    case Reason::KeptName:
        return "kept-name";
    case Reason::Exists:
        return "exists";
    case Reason::SameFile:
        return "same-file";
    case Reason::Replaces:
        return "replaces";
    case Reason::OntoRunEntry:
        return "onto-run-entry";
    case Reason::Changed:
        return "changed";
    case Reason::NotMoved:
        return "not-moved";
    case Reason::SwappedBack:
        return "swapped-back";
    case Reason::SwappedIn:
        return "swapped-in";
    case Reason::System:
        return "system";
    case Reason::NoTrash:
        return "no-trash";
    case Reason::NotRecorded:
        return "not-recorded";
    case Reason::MovedSince:
        return "moved-since";
    case Reason::ReplacedSince:
        return "replaced-since";
    case Reason::OldNameTaken:
        return "old-name-taken";
    case Reason::NewNameTaken:
        return "new-name-taken";
    case Reason::NotTheDirectory:
        return "not-the-directory";
    }
    return nullptr;
}

// Keeps the key present with a JSON null where there is no reason, so a reader need not tell a
// missing key from an empty one.
QJsonValue orNull(const char *text)
{
    return text ? QJsonValue(QString::fromLatin1(text)) : QJsonValue(QJsonValue::Null);
}

QJsonObject runObject(const JournalRun &run)
{
    QJsonArray directories;
    for (const std::string &directory : run.directories)
        directories.append(jsonBytes(directory));
    // The first match wins: an undone run says "undone" however it ended, and "ended-early" is
    // left for a run that is neither interrupted nor completed.
    const char *state = run.undone          ? "undone"
                        : run.interrupted() ? "unfinished"
                        : run.completed     ? "done"
                                            : "ended-early";
    // "date" is the same instant as "time", in UTC, so the output does not depend on the machine's
    // time zone: 0 gives 1970-01-01T00:00:00Z.
    return QJsonObject{
        {"id", qint64(run.id)},
        {"time", qint64(run.time)},
        {"date", QDateTime::fromSecsSinceEpoch(run.time, Qt::UTC).toString(Qt::ISODate)},
        {"files", qint64(run.files)},
        {"state", QString::fromLatin1(state)},
        {"controlString", jsonBytes(run.controlString)},
        {"directories", directories},
    };
}

QJsonObject pair(std::string_view from, std::string_view to)
{
    return QJsonObject{{"old", jsonBytes(from)}, {"new", jsonBytes(to)}};
}

void print(std::FILE *out, const QJsonObject &document)
{
    // One line: a document per run, for jq and other programs.
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
}

// Adds a slash only where the directory does not end in one: "/" and "a" give "/a", "/home" and
// "a" give "/home/a". The empty test comes first because back() needs at least one character.
std::string joined(const std::string &directory, std::string_view name)
{
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace

QJsonValue jsonBytes(std::string_view bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call: in 99 97 102 233 the last byte opens a longer sequence that never finishes, so
    // the array is used.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    // Encoding the text again catches bytes that decode without an error but would not come back
    // the same; a script could not find the file by such a string.
    if (!decode.hasError() &&
        text.toUtf8() == QByteArrayView(bytes.data(), qsizetype(bytes.size())))
        return text;
    QJsonArray array;
    // Where char is signed, byte 233 would otherwise be written as -23.
    for (const char c : bytes)
        array.append(int(static_cast<unsigned char>(c)));
    return array;
}

void printPlanJson(std::FILE *out, const CliEntries &entries, const CliPlan &plan)
{
    QJsonArray rows;
    // The row number is the link between entries and plan: both must come from the same run of the
    // decision, in the same order.
    for (std::size_t row = 0; row < plan.rows.size(); ++row) {
        const RowDecision &d = plan.rows[row];
        // Rows in conflict or refused also show the path they asked for; an unchanged row repeats
        // its old path.
        const bool renamed = d.status != RowStatus::Unchanged;
        const std::string newPath =
            renamed ? entries.pathIn(row, plan.newName(row)) : entries.pathOf(row);
        QJsonObject object{
            {"old", jsonBytes(entries.pathOf(row))},
            {"new", jsonBytes(newPath)},
            {"status", QString::fromLatin1(statusWord(d.status))},
            {"reason", orNull(reasonCode(d.reason))},
        };
        const std::string message = reasonText(entries, plan, row);
        if (!message.empty())
            object.insert("message", QString::fromUtf8(message.data(), qsizetype(message.size())));
        // The notes are bits in one byte. With none set, both "notes" and "note" are left out.
        if (const std::uint8_t notes = plan.notesOf(row)) {
            QJsonArray codes;
            if (notes & NoteFileDate)
                codes.append(QStringLiteral("file-date"));
            object.insert("notes", codes);
            const std::string note = noteTextUtf8(notes);
            object.insert("note", QString::fromUtf8(note.data(), qsizetype(note.size())));
        }
        // For the first two reasons the other side is a row of this plan, and d.other is read as
        // its number only there. For the next three it is the entry found at the new path itself.
        // Other reasons add no key.
        switch (d.reason) {
        case Reason::SameNewName:
        case Reason::KeptName:
            object.insert("conflictsWith", jsonBytes(entries.pathOf(std::size_t(d.other))));
            break;
        case Reason::Exists:
        case Reason::SameFile:
        case Reason::Replaces:
            object.insert("conflictsWith", jsonBytes(newPath));
            break;
        default:
            break;
        }
        rows.append(object);
    }
    QJsonObject counts;
    // Each of the four statuses gets a count, zero included, so scripts can read the keys without
    // testing for them.
    for (const RowStatus status :
         {RowStatus::Ok, RowStatus::Unchanged, RowStatus::Conflict, RowStatus::Refused})
        counts.insert(QString::fromLatin1(statusWord(status)), qint64(plan.count(status)));
    QJsonArray problems;
    for (const std::string &problem : entries.problems)
        problems.append(jsonBytes(problem));
    print(out, QJsonObject{{"rows", rows}, {"counts", counts}, {"problems", problems}});
}

void printHistoryJson(std::FILE *out, const std::vector<JournalRun> &runs)
{
    QJsonArray array;
    for (const JournalRun &run : runs)
        array.append(runObject(run));
    print(out, QJsonObject{{"runs", array}});
}

void printUndoJson(std::FILE *out, const JournalRun &run, const JournalPlan &plan)
{
    QJsonArray moves;
    // A move holds an index into the plan's directories and two bare names, so both of its paths
    // lie in the same directory.
    for (const PlanMove &move : plan.plan.moves) {
        const std::string &dir = plan.plan.directories[move.directory].path;
        moves.append(pair(joined(dir, move.oldName), joined(dir, move.newName)));
    }
    QJsonArray fromTrash;
    for (const JournalPlan::FromTrash &t : plan.fromTrash)
        fromTrash.append(pair(t.trashPath, t.targetPath));
    QJsonArray leftAlone;
    for (const JournalProblem &p : plan.problems) {
        QJsonObject object{{"path", jsonBytes(p.path)},
                           {"reason", orNull(reasonCode(reasonOf(p, false)))},
                           {"message", QString::fromStdString(reasonTextUtf8(p, false))}};
        // "target" and "detail" appear only when the problem has them.
        if (!p.targetPath.empty())
            object.insert("target", jsonBytes(p.targetPath));
        if (!p.detail.empty())
            object.insert("detail", jsonBytes(p.detail));
        leftAlone.append(object);
    }
    print(out, QJsonObject{{"run", runObject(run)},
                           {"moves", moves},
                           {"fromTrash", fromTrash},
                           {"leftAlone", leftAlone}});
}
