#include "runner/media/system_cnf.h"

#include <cctype>

namespace {
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::string parseSystemCnfBoot(const char* text, size_t length) {
    static const char pattern[] = "BOOT = cdrom:";
    size_t i = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p == ' ') {
            while (i < length && isBlank(text[i])) ++i;
            continue;
        }
        if (i >= length || text[i] != *p) return {};
        ++i;
    }
    while (i < length && isBlank(text[i])) ++i;
    size_t start = i;
    while (i < length && text[i] != '\0' && !isBlank(text[i])) ++i;
    std::string word(text + start, i - start);
    if (word.size() >= 2 && word[word.size() - 2] == ';') word.resize(word.size() - 2);
    return word;
}

bool bootNameIsSafe(const std::string& name) {
    return name.find("..") == std::string::npos && name.find(':') == std::string::npos;
}
