#include "workflow/core/displayname.h"

#include "engine/utf8.h"

QString displayName(std::string_view bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += QLatin1Char(char(c));
            ++i;
            continue;
        }
        const size_t n = utf8::sequenceLength(bytes, i);
        if (n == 0) {
            out += QStringLiteral("\\x") + QString::number(c, 16).toUpper();
            ++i;
            continue;
        }
        out += QString::fromUtf8(bytes.data() + i, qsizetype(n));
        i += n;
    }
    return out;
}
