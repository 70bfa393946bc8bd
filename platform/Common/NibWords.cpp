/*
 * Splits a line of nib text into words, handling quotes, escapes and comments, and splits a word
 * into its key and value.
 */
#include "platform/Common/NibWords.h"

namespace PlatformCommon {

bool splitNibWords(const std::string& line, std::vector<std::string>& words, size_t maxWordLength)
{
    size_t i = 0;
    // Words are appended to the caller's vector without clearing it; on failure, earlier words
    // stay in it.
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // '#' starts a comment only at the start of a word; inside a word it is kept.
        if (line[i] == '#')
            break;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            const char c = line[i++];
            if (c == '"') {
                // Quotes toggle anywhere in a word and are dropped: text="a b" gives text=a b.
                quoted = !quoted;
            } else if (quoted && c == '\\') {
                if (i == line.size() || (line[i] != '"' && line[i] != '\\'))
                    return false;
                word += line[i++];
            } else {
                word += c;
            }
            if (word.size() > maxWordLength)
                return false;
        }
        if (quoted)
            return false;
        words.push_back(word);
    }
    return true;
}

void splitNibKey(const std::string& word, std::string& key, std::string& value)
{
    const size_t equals = word.find('=');
    // Split at the first '=', so a=b=c gives key a and value b=c.
    key = word.substr(0, equals);
    value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
}

}
