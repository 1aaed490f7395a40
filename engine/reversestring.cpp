#include "engine/reversestring.h"

#include "engine/utf8.h"

#include <algorithm>

void reverseString(std::string &text)
{
    // Turn each multi-byte character around first, so reversing all bytes restores it.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8::charLength(text, i);
        if (len > 1)
            std::reverse(text.begin() + i, text.begin() + i + len);
        i += len;
    }
    std::reverse(text.begin(), text.end());
}
