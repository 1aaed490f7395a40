/*
 * Brings the problems of names, rename steps and the journal down to one Reason, and gives each
 * Reason its words. The reasonOf overloads choose the Reason; the reasonText overloads choose the
 * path or detail that belongs to it and fill it into the translated text from sourceText. The Utf8
 * variants convert that same result, so both forms read alike. asSentence goes back to the source
 * text as well, so a change of wording there can change its result.
 */
#include "workflow/core/reason.h"

#include "workflow/core/displayname.h"
#include "workflow/core/journal.h"
#include "workflow/core/renamerun.h"

#include <QCoreApplication>

namespace {

// One text per reason; %1 is the path, or the detail where the reason has one.
const char *sourceText(Reason reason)
{
    // QT_TRANSLATE_NOOP only marks a text for the translation tools and returns it unchanged;
    // reasonText looks it up later. The context "Reason" must be the same in both places or no
    // translation is found.
    switch (reason) {
    case Reason::None:
        return "";
    case Reason::NoResult:
        return QT_TRANSLATE_NOOP("Reason", "the control string leaves no name");
    case Reason::Empty:
        return QT_TRANSLATE_NOOP("Reason", "the new name is empty");
    case Reason::Dot:
        return QT_TRANSLATE_NOOP("Reason", "\".\" and \"..\" are no file names");
    case Reason::Slash:
        return QT_TRANSLATE_NOOP("Reason", "the new name contains \"/\"");
    case Reason::NulByte:
        return QT_TRANSLATE_NOOP("Reason", "the new name contains a NUL byte");
    case Reason::TooLong:
        return QT_TRANSLATE_NOOP("Reason", "the new name is longer than %1 bytes");
    case Reason::SameNewName:
        return QT_TRANSLATE_NOOP("Reason", "also the new name of %1");
    case Reason::KeptName:
        return QT_TRANSLATE_NOOP("Reason", "%1 keeps that name");
    case Reason::Exists:
        return QT_TRANSLATE_NOOP("Reason", "%1 exists");
    case Reason::SameFile:
        return QT_TRANSLATE_NOOP("Reason", "%1 is another name of the same file");
    case Reason::Replaces:
        return QT_TRANSLATE_NOOP("Reason", "replaces %1");
    case Reason::OntoRunEntry:
        return QT_TRANSLATE_NOOP("Reason", "%1 is the name of another file of this run");
    case Reason::Changed:
        return QT_TRANSLATE_NOOP("Reason", "changed since the directory was read");
    case Reason::NotMoved:
        return QT_TRANSLATE_NOOP("Reason", "the rename reported success but the file did not move");
    case Reason::SwappedBack:
        return QT_TRANSLATE_NOOP(
            "Reason",
            "another file took its place just before the rename; that file is back at %1");
    case Reason::SwappedIn:
        return QT_TRANSLATE_NOOP(
            "Reason", "another file took its place just before the rename; that file is now at %1");
    case Reason::System:
        // Not marked for translation: the whole text is the detail.
        return "%1";
    case Reason::NoTrash:
        return QT_TRANSLATE_NOOP("Reason", "the file to replace cannot be moved to the trash: %1");
    case Reason::NotRecorded:
        return QT_TRANSLATE_NOOP("Reason",
                                 "the journal cannot record the run, which stops here: %1");
    case Reason::MovedSince:
        return QT_TRANSLATE_NOOP("Reason", "moved or changed since");
    case Reason::ReplacedSince:
        return QT_TRANSLATE_NOOP("Reason", "gone since; another file has taken its place");
    case Reason::OldNameTaken:
        return QT_TRANSLATE_NOOP("Reason", "its old name %1 is taken");
    case Reason::NewNameTaken:
        return QT_TRANSLATE_NOOP("Reason", "its new name %1 is taken");
    case Reason::NotTheDirectory:
        return QT_TRANSLATE_NOOP("Reason", "the directory is not the one of the rename");
    }
    return "";
}

std::string utf8(const QString &text)
{
    // The bytes need a variable of their own, since constData points into them until the copy is
    // made. Passing the size keeps a NUL within the text.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

bool reasonNamesEntry(Reason reason)
{
    // True for reasons whose text speaks of the entry's own name or file, such as "the new name is
    // empty" or "moved or changed since". Those about another path, the control string, the
    // system, the trash or the journal go to default, and so does a new reason until it is listed
    // here.
    switch (reason) {
    case Reason::Empty:
    case Reason::Dot:
    case Reason::Slash:
    case Reason::NulByte:
    case Reason::TooLong:
    case Reason::Changed:
    case Reason::NotMoved:
    case Reason::SwappedBack:
    case Reason::SwappedIn:
    case Reason::MovedSince:
    case Reason::ReplacedSince:
    case Reason::OldNameTaken:
    case Reason::NewNameTaken:
    case Reason::NotTheDirectory:
        return true;
    default:
        return false;
    }
}

QString reasonText(Reason reason, std::string_view path, std::string_view detail)
{
    // The text is translated before anything is filled in, because the lookup needs the source
    // exactly as marked, with its %1.
    const char *source = sourceText(reason);
    const QString text = reason == Reason::System ? QString::fromLatin1(source)
                                                  : QCoreApplication::translate("Reason", source);
    switch (reason) {
    // Here %1 is the limit in bytes; the path given is not shown.
    case Reason::TooLong:
        return text.arg(maxNameBytes);
    case Reason::System:
    case Reason::NoTrash:
    case Reason::NotRecorded:
        return text.arg(displayName(detail));
    default:
        // QString::arg warns when a text has no place to fill, as with "moved or changed since",
        // so the marker is looked for first.
        return text.contains(QLatin1String("%1")) ? text.arg(displayName(path)) : text;
    }
}

QString asSentence(Reason reason, QString text)
{
    // The source decides, not the finished text: one that starts with %1 begins with a file name,
    // and "a.jpg exists" must not become "A.jpg exists". The source of None is "", whose first
    // character is the closing NUL, so it passes the test unchanged.
    const char *source = sourceText(reason);
    if (!text.isEmpty() && source[0] >= 'a' && source[0] <= 'z')
        text[0] = text[0].toUpper();
    return text;
}

std::string reasonTextUtf8(Reason reason, std::string_view path, std::string_view detail)
{
    return utf8(reasonText(reason, path, detail));
}

Reason reasonOf(NameProblem problem)
{
    // One reason for each problem; the return after the switch serves only a value outside the
    // enum.
    switch (problem) {
    case NameProblem::None:
        return Reason::None;
    case NameProblem::Empty:
        return Reason::Empty;
    case NameProblem::Dot:
        return Reason::Dot;
    case NameProblem::Slash:
        return Reason::Slash;
    case NameProblem::NulByte:
        return Reason::NulByte;
    case NameProblem::TooLong:
        return Reason::TooLong;
    }
    return Reason::None;
}

Reason reasonOf(const RenameFailure &failure)
{
    // A problem with the name itself comes before whatever the step reports.
    if (failure.problem != NameProblem::None)
        return reasonOf(failure.problem);
    switch (failure.step) {
    case StepProblem::None:
        break;
    case StepProblem::DirectoryChanged:
    case StepProblem::EntryChanged:
        return Reason::Changed;
    case StepProblem::SameFile:
        return Reason::SameFile;
    case StepProblem::NotMoved:
        return Reason::NotMoved;
    case StepProblem::SwappedIn:
        // The two reasons differ in where the other file is now: back at its place, or left under
        // the name it was moved to.
        return failure.putBack ? Reason::SwappedBack : Reason::SwappedIn;
    case StepProblem::System:
        return Reason::System;
    case StepProblem::NoTrash:
        return Reason::NoTrash;
    case StepProblem::NotRecorded:
        return Reason::NotRecorded;
    }
    // Reached when neither the name nor the step gives a reason. Without ontoRunEntry the result
    // is None, whose text is empty.
    return failure.ontoRunEntry ? Reason::OntoRunEntry : Reason::None;
}

Reason reasonOf(const JournalProblem &problem, bool forward)
{
    switch (problem.reason) {
    case JournalProblem::Reason::Changed:
        return Reason::MovedSince;
    case JournalProblem::Reason::NameTaken:
        // The name that is taken is the one being moved to: the new name when going forward, the
        // old one when going back.
        return forward ? Reason::NewNameTaken : Reason::OldNameTaken;
    case JournalProblem::Reason::DirectoryChanged:
        return Reason::NotTheDirectory;
    case JournalProblem::Reason::Failed:
        return Reason::System;
    case JournalProblem::Reason::Replaced:
        return Reason::ReplacedSince;
    }
    return Reason::None;
}

QString reasonText(const RenameFailure &failure)
{
    const Reason reason = reasonOf(failure);
    // These are the three reasons for which the general reasonText shows the detail in place of
    // the path. The two lists must agree: a reason added only there would show an empty detail.
    const std::string detail = reason == Reason::System    ? saferename::describe(failure.outcome)
                               : reason == Reason::NoTrash ? failure.trashError
                               : reason == Reason::NotRecorded ? failure.journalError
                                                               : std::string();
    const bool swapped = reason == Reason::SwappedBack || reason == Reason::SwappedIn;
    // After a swap the text tells where the other file is, so it needs that file's path; other
    // texts that show a path mean the new one.
    return reasonText(reason, swapped ? failure.swappedIn : failure.newPath, detail);
}

std::string reasonTextUtf8(const RenameFailure &failure)
{
    return utf8(reasonText(failure));
}

QString reasonText(const JournalProblem &problem, bool forward)
{
    // Both path and detail are handed over and the reason picks: Failed becomes System and shows
    // the detail alone, a taken name shows targetPath, and the remaining texts show neither.
    return reasonText(reasonOf(problem, forward), problem.targetPath, problem.detail);
}

std::string reasonTextUtf8(const JournalProblem &problem, bool forward)
{
    return utf8(reasonText(problem, forward));
}
