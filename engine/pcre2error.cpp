/*
 * Asks PCRE2 for the message, doubling the buffer until the text fits; a code that PCRE2 does not
 * know gives an empty string.
 */
#include "engine/pcre2error.h"

#include <pcre2.h>

std::string pcre2ErrorText(int code)
{
    std::string text(256, '\0');
    for (;;) {
        const int n = pcre2_get_error_message(code, reinterpret_cast<PCRE2_UCHAR *>(text.data()),
                                              text.size());
        if (n != PCRE2_ERROR_NOMEMORY) {
            text.resize(n < 0 ? 0 : size_t(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}
