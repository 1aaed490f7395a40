#include "workflow/core/displayname.h"

#include "engine/utf8.h"

namespace {

void appendEscaped(QString &out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1Char('\\');
    out += QLatin1Char('x');
    out += QLatin1Char(digits[byte >> 4]);
    out += QLatin1Char(digits[byte & 0xF]);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QString displayName(std::string_view bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                appendEscaped(out, c);
            else if (c == '\\')
                out += QLatin1String("\\\\");
            else
                out += QLatin1Char(char(c));
            ++i;
            continue;
        }
        const size_t n = utf8::sequenceLength(bytes, i);
        // C1 controls are C2 80 .. C2 9F in UTF-8; a terminal may act on them like ESC [.
        if (n == 0 || (n == 2 && c == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0)) {
            const size_t end = i + (n ? n : 1);
            for (; i < end; ++i)
                appendEscaped(out, static_cast<unsigned char>(bytes[i]));
            continue;
        }
        out += QString::fromUtf8(bytes.data() + i, qsizetype(n));
        i += n;
    }
    return out;
}

std::string displayNameBytes(const QString &text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    const qsizetype size = text.size();
    qsizetype plainFrom = 0;
    const auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += text.mid(plainFrom, upTo - plainFrom).toStdString();
    };
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 >= size)
            continue;
        if (text[i + 1] == QLatin1Char('\\')) {
            flushPlain(i);
            out += '\\';
            plainFrom = i + 2;
            ++i;
            continue;
        }
        if (text[i + 1] == QLatin1Char('x') && i + 3 < size && hexValue(text[i + 2]) >= 0 &&
            hexValue(text[i + 3]) >= 0) {
            flushPlain(i);
            out += char(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            plainFrom = i + 4;
            i += 3;
        }
    }
    flushPlain(size);
    return out;
}

std::string displayNameUtf8(std::string_view bytes)
{
    const QByteArray utf8 = displayName(bytes).toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}
