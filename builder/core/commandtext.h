#pragma once

#include "engine/controlstringproblem.h"

#include <QString>

#include <ctime>

// Widget-free text work of the control-string builder. A position-dependent command is held
// either front to back ("<>+<ab>n(5)!") or back to front ("!)5(n<ab>+<>"): the second is the
// first mirrored, with only the insertion texts kept in reading order. Every token the builder
// adds ends in the placeholder "_", which the refresh overwrites with the end-action character.

// Reverses the text (by code points) and exchanges every "<" with ">"; its own inverse.
QString mirrorCommand(const QString &text);

// Reverses, in place, the characters between each "<" and the next ">".
QString flipInsertTexts(const QString &text);

// Drops the end-action character of the command in the given form and adds the token (which
// ends in "_") there: at the end front to back, right after the leading character back to front.
QString appendToken(const QString &command, const QString &token, bool reversed);

// Brings the command into the wanted form (reversed is updated) and sets its end-action
// character: "!" when leaved characters are dropped, else "*".
QString refreshCommand(const QString &command, bool &reversed, bool wantReversed, bool dropLeaved);

// "<text>_" with the text mirrored for the back-to-front form; an empty text inserts a space.
// The caller refuses texts holding "<" or ">" first.
QString insertionToken(const QString &text, bool reversed);

bool hasAngleBracket(const QString &text);

// "n(v)_", or "n_" for the start value 0.
QString numberingToken(int startValue);
// The same with at least width digits, zero-filled, counting in steps: "###(5,10)_". Width 1
// and step 1 give numberingToken(startValue), today's "n".
QString numberingToken(int startValue, int width, int step);

// The tag element for an item of the tag list (Artist, Title, Album, Year, Comment, TrackNum).
QString tagToken(int item);

// Which date the date element writes: the file's modification time ("D"), or the date a photo
// was taken ("E"), which falls back to the file's date.
enum class DateKind { fileDate, taken };

// "D(format)_" or "E(format)_"; the caller checks the format with dateSample first.
QString dateToken(DateKind kind, const QString &format);

// What a date format writes for a moment, or why it cannot go into a command.
struct DateSample {
    enum Outcome { Written, BadCode, BreaksCommand };
    Outcome outcome;
    QString text;           // Written: the sample
    std::size_t offset = 0; // BadCode: where the "%" of no known code stands, in UTF-8 bytes
};
// A format may not hold "(", ")", "<", ">" or "|", which end the element or the command.
DateSample dateSample(const QString &format, const std::tm &when);

struct FindReplaceText {
    enum Outcome { Composed, AngleBracket, IllegalQuotes };
    Outcome outcome;
    QString command; // empty unless composed
};

// c - "find" - "replace", or with single quotes when a text holds a double quote. Empty texts
// count as one space. Refused: "<" or ">" anywhere, or both kinds of quote among the two texts.
FindReplaceText composeFindReplace(const QString &find, const QString &replace);

struct RegexText {
    enum Outcome { Composed, AngleBracket, IllegalQuotes };
    Outcome outcome;
    QString command; // empty unless composed
};

// r - "pattern" - "replacement", then - "flags" when there are any; single quotes when a text
// holds a double quote. Refused: both kinds of quote among the texts, or "<" and ">" that do not
// pair up (an open "<" keeps the next "|" from separating commands).
RegexText composeRegex(const QString &pattern, const QString &replacement, const QString &flags);

// What the command makes of the name, or why the engine refuses it.
struct SampleResult {
    bool refused = false;
    QString name;
    ControlStringProblem problem;
};
SampleResult applyToSample(const QString &command, const QString &name);

// The text written into the main window: earlier|command, or the command alone.
QString joinCommands(const QString &earlier, const QString &command, bool concatenate);
