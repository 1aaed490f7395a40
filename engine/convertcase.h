#pragma once

#include <string>
#include <string_view>

// Case modes of the case conversion command, in the order of their codes
// "ai", "al", "au", "abu", "abl", "awu", "awl".
enum CaseMode {
    caseInvert = 0,
    caseAllLower = 1,
    caseAllUpper = 2,
    caseFirstUpper = 3,
    caseFirstUpperRestLower = 4,
    caseWordsUpper = 5,
    caseWordsUpperRestLower = 6,
};

// Returns text converted by mode; a mode outside 0 to 6 returns it unchanged. A character
// starts a word when it is the first one or the one before it in text is neither a letter
// nor ".": "hello wOrld.mp3" with caseWordsUpperRestLower gives "Hello World.mp3".
std::string convertCase(std::string_view text, int mode);
// The same into out, reusing its storage.
void convertCase(std::string_view text, int mode, std::string &out);
