#pragma once

#include <string>

// Reverses text in place character by character, so every UTF-8 sequence stays readable:
// "añb" becomes "bña". A byte that starts no sequence moves as a character of its own.
void reverseString(std::string &text);
