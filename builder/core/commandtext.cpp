/*
 * Builds and edits control strings as plain text and keeps no state between calls. A
 * position-dependent command grows through appendToken, fed by the token functions, and
 * refreshCommand then overwrites the trailing "_" with the end-action character and changes the
 * form if asked. Find-replace and regex commands are composed in one go and come back with an
 * outcome to check before the text is used. applyToSample runs a command through the engine, and
 * joinCommands chains commands with "|".
 */
#include "builder/core/commandtext.h"

#include "engine/controlstringengine.h"
#include "engine/datestamp.h"

#include <algorithm>
#include <array>

namespace {

// Reverses [begin, end) of the text by code points, so surrogate pairs stay valid.
void reverseRange(QString &text, qsizetype begin, qsizetype end)
{
    // Plain reversal turns a pair high, low into low, high; the loop below swaps such pairs back
    // and steps over them. An empty range changes nothing.
    std::reverse(text.begin() + begin, text.begin() + end);
    for (qsizetype i = begin; i + 1 < end; ++i) {
        if (text.at(i).isLowSurrogate() && text.at(i + 1).isHighSurrogate()) {
            std::swap(text[i], text[i + 1]);
            ++i;
        }
    }
}

QChar endAction(bool dropLeaved)
{
    return dropLeaved ? QLatin1Char('!') : QLatin1Char('*');
}

} // namespace

QString mirrorCommand(const QString &text)
{
    QString out = text;
    reverseRange(out, 0, out.size());
    for (QChar &c : out) {
        if (c == QLatin1Char('<'))
            c = QLatin1Char('>');
        else if (c == QLatin1Char('>'))
            c = QLatin1Char('<');
    }
    return out;
}

// Mirroring "<ab>n(5)*" gives "*)5(n<ba>", and this step makes it "*)5(n<ab>", so the text reads
// normally again. A "<" without a later ">" ends the search and leaves the rest as it is.
QString flipInsertTexts(const QString &text)
{
    QString out = text;
    qsizetype open = out.indexOf(QLatin1Char('<'));
    while (open >= 0) {
        const qsizetype close = out.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        reverseRange(out, open + 1, close);
        open = out.indexOf(QLatin1Char('<'), close + 1);
    }
    return out;
}

// Mirroring puts the end-action character last, so one chop and one append serve both forms.
// "*)5(n" with the token "<ba>_" goes through "n(5)*" and "n(5)<ba>_" to "_<ab>)5(n", which is why
// insertionToken mirrors its text beforehand.
QString appendToken(const QString &command, const QString &token, bool reversed)
{
    QString out = reversed ? mirrorCommand(command) : command;
    out.chop(1);
    out += token;
    return reversed ? mirrorCommand(out) : out;
}

QString refreshCommand(const QString &command, bool &reversed, bool wantReversed, bool dropLeaved)
{
    QString out = command;
    if (reversed != wantReversed) {
        out = flipInsertTexts(mirrorCommand(out));
        reversed = wantReversed;
    }
    // An empty command has no character to overwrite, so the end-action character becomes the
    // whole command. By now reversed may already have been updated.
    if (out.isEmpty())
        return QString(endAction(dropLeaved));
    // The end-action character (or a new token's placeholder) leads the back-to-front form.
    out[reversed ? 0 : out.size() - 1] = endAction(dropLeaved);
    return out;
}

QString insertionToken(const QString &text, bool reversed)
{
    if (text.isEmpty())
        return QStringLiteral("< >_");
    return QLatin1Char('<') + (reversed ? mirrorCommand(text) : text) + QStringLiteral(">_");
}

bool hasAngleBracket(const QString &text)
{
    return text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('>'));
}

QString numberingToken(int startValue)
{
    if (startValue == 0)
        return QStringLiteral("n_");
    return QStringLiteral("n(%1)_").arg(startValue);
}

QString numberingToken(int startValue, int width, int step)
{
    if (width <= 1 && step == 1)
        return numberingToken(startValue);
    // Width 3 with step 1 gives "###_" for start 0 and "###(7)_" for start 7. With another step
    // both numbers are written, even for start 0: width 1 and step 2 give "#(0,2)_".
    QString token(qMax(width, 1), QLatin1Char('#'));
    if (step != 1)
        token += QStringLiteral("(%1,%2)").arg(startValue).arg(step);
    else if (startValue != 0)
        token += QStringLiteral("(%1)").arg(startValue);
    return token + QLatin1Char('_');
}

QString tagToken(int item)
{
    // The position in this array is the item number, so the order must follow the tag list. A
    // number outside it, such as -1 for no selection, counts as the first item.
    static const std::array<const char *, 6> codes = {"Ta", "Tt", "Tl", "Ty", "Tc", "Tn"};
    if (item < 0 || item >= int(codes.size()))
        item = 0;
    return QLatin1String(codes[item]) + QLatin1Char('_');
}

QString dateToken(DateKind kind, const QString &format)
{
    return (kind == DateKind::taken ? QStringLiteral("E(") : QStringLiteral("D(")) + format +
           QStringLiteral(")_");
}

DateSample dateSample(const QString &format, const std::tm &when)
{
    for (const QChar c : format)
        if (QStringView(u"()<>|").contains(c))
            return {DateSample::BreaksCommand, {}};
    // The view only points into these bytes, so they must outlive it. Offsets count bytes too: a
    // "%" right after "é" stands at 2, not at the QString index 1.
    const QByteArray bytes = format.toUtf8();
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    if (const std::size_t bad = datestamp::badCode(view); bad != std::string_view::npos)
        return {DateSample::BadCode, {}, bad};
    std::string out;
    datestamp::append(out, view, when);
    return {DateSample::Written, QString::fromStdString(out)};
}

FindReplaceText composeFindReplace(const QString &find, const QString &replace)
{
    const QString f = find.isEmpty() ? QStringLiteral(" ") : find;
    const QString r = replace.isEmpty() ? QStringLiteral(" ") : replace;
    if (hasAngleBracket(f) || hasAngleBracket(r))
        return {FindReplaceText::AngleBracket, {}};
    const QChar dq = QLatin1Char('"'), sq = QLatin1Char('\'');
    // The two-argument arg fills both places in one pass, so a "%2" typed into the find text stays
    // as typed.
    if (!f.contains(dq) && !r.contains(dq))
        return {FindReplaceText::Composed, QStringLiteral("c - \"%1\" - \"%2\"").arg(f, r)};
    if (f.contains(sq) || r.contains(sq))
        return {FindReplaceText::IllegalQuotes, {}};
    return {FindReplaceText::Composed, QStringLiteral("c - '%1' - '%2'").arg(f, r)};
}

RegexText composeRegex(const QString &pattern, const QString &replacement, const QString &flags)
{
    const QString all = pattern + replacement + flags;
    int depth = 0;
    // "(?<n>a)" goes to 1 and back to 0 and passes. "(?<=a)" ends at 1, and "><" falls to -1 at
    // once, so both are refused.
    for (const QChar c : all) {
        depth += c == QLatin1Char('<') ? 1 : c == QLatin1Char('>') ? -1 : 0;
        if (depth < 0)
            break;
    }
    if (depth != 0)
        return {RegexText::AngleBracket, {}};
    const QChar dq = QLatin1Char('"'), sq = QLatin1Char('\'');
    const bool doubles = all.contains(dq);
    if (doubles && all.contains(sq))
        return {RegexText::IllegalQuotes, {}};
    const QChar q = doubles ? sq : dq;
    QString command = QStringLiteral("r - %1%2%1 - %1%3%1").arg(q).arg(pattern, replacement);
    if (!flags.isEmpty())
        command += QStringLiteral(" - %1%2%1").arg(q).arg(flags);
    return {RegexText::Composed, command};
}

SampleResult applyToSample(const QString &command, const QString &name)
{
    ControlStringEngine engine;
    engine.load(command.toStdString());
    const std::string result = engine.apply(name.toStdString(), std::string(), 0);
    SampleResult out;
    out.refused = engine.failed();
    out.problem = engine.problem();
    // The name is filled in even when refused is set, so callers look at refused first.
    out.name = QString::fromStdString(result);
    return out;
}

QString joinCommands(const QString &earlier, const QString &command, bool concatenate)
{
    if (concatenate && !earlier.isEmpty())
        return earlier + QLatin1Char('|') + command;
    return command;
}
