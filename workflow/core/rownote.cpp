/*
 * Turns a row's note bits into text for the user: both functions build the same list of translated
 * lines and differ only in how they join it and in the string type they return.
 */
#include "workflow/core/rownote.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QStringList noteLines(std::uint8_t notes)
{
    QStringList lines;
    if (notes & NoteFileDate)
        lines << QCoreApplication::translate("RowNote", "no date taken: file date used");
    return lines;
}

} // namespace

QString noteText(std::uint8_t notes)
{
    if (!notes)
        return {};
    return noteLines(notes).join(QLatin1Char('\n'));
}

std::string noteTextUtf8(std::uint8_t notes)
{
    if (!notes)
        return {};
    const QByteArray bytes = noteLines(notes).join(QStringLiteral("; ")).toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
