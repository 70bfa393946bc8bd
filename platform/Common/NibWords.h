#pragma once
// The words of a line of our nib text, shared by the AppKit and Carbon nib loaders.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PlatformCommon {

// Blanks (space, tab) part words and '#' starts a comment; double quotes keep blanks in a word, and inside
// them a backslash escapes '"' or '\'. False on an unterminated quote, a bad escape or a word longer than
// maxWordLength.
bool splitNibWords(const std::string& line, std::vector<std::string>& words, size_t maxWordLength = SIZE_MAX);

// A "key=value" word apart; a word without "=" is a flag, with an empty value.
void splitNibKey(const std::string& word, std::string& key, std::string& value);

}
