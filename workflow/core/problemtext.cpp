/*
 * Turns the engine's problem into one translated text, chosen by its kind. Kinds that concern a
 * place in the control string show an offset, those met while matching a file name show that name,
 * and None gives an empty text.
 */
#include "workflow/core/problemtext.h"

#include "workflow/core/displayname.h"

#include <QCoreApplication>

QString problemText(const ControlStringProblem &problem)
{
    using Kind = ControlStringProblem::Kind;
    const QString message =
        QString::fromUtf8(problem.message.data(), qsizetype(problem.message.size()));
    switch (problem.kind) {
    case Kind::None:
        break;
    case Kind::BadPattern:
        // The offset goes in first and the message last, so a "%1" inside the message is not taken
        // for a place to fill.
        return QCoreApplication::translate("ControlStringProblem",
                                           "Error in the regular expression at offset %1: %2")
            .arg(problem.offset)
            .arg(message);
    case Kind::NoSuchGroup:
        return QCoreApplication::translate(
                   "ControlStringProblem",
                   "The replacement refers to a group the pattern does not have, at offset %1.")
            .arg(problem.offset);
    case Kind::BadEscape:
        return QCoreApplication::translate(
                   "ControlStringProblem",
                   "The replacement has a \\ or $ that means nothing at offset %1 "
                   "(write \\\\ and \\$ for the characters themselves).")
            .arg(problem.offset);
    case Kind::BadFlag:
        return QCoreApplication::translate(
                   "ControlStringProblem",
                   "Unknown flag at offset %1 of the flags (they are i, 1 and x).")
            .arg(problem.offset);
    case Kind::TooCostly:
        return QCoreApplication::translate(
                   "ControlStringProblem",
                   "The pattern is too costly for these names. Matching gave up at: %1")
            .arg(displayName(problem.name));
    // arg replaces only a % that is followed by a place number, so the codes listed in the text
    // stay as they are.
    case Kind::BadDateFormat:
        return QCoreApplication::translate(
                   "ControlStringProblem",
                   "The date format has a % of no known code at offset %1 (the codes are %Y %y %m "
                   "%d %H %M %S %j %F %T and %%).")
            .arg(problem.offset);
    case Kind::MatchFailed:
        // Both values are free text, so one call fills them together: with two calls, a name such
        // as "50%2.jpg" would take in the message.
        return QCoreApplication::translate("ControlStringProblem", "Matching failed at %1: %2")
            .arg(displayName(problem.name), message);
    }
    // The switch has no default label, so a compiler can warn when a new kind has no case.
    return {};
}
