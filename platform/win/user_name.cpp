#include "platform/win/user_name.h"

namespace platform::win {

bool IsNameBlank(char c) {
    const signed char s = static_cast<signed char>(c);
    return s >= 0 && s <= 32;
}

size_t CollapseNameBlanks(char* text, size_t length) {
    size_t w = 0;
    bool pendingBlank = false;
    for (size_t r = 0; r < length && text[r] != '\0'; ++r) {
        const char c = text[r];
        if (IsNameBlank(c)) {
            pendingBlank = w > 0;  // leading blanks are dropped
            continue;
        }
        if (pendingBlank) {
            text[w++] = ' ';
            pendingBlank = false;
        }
        text[w++] = c;
    }
    // A trailing run is dropped. A text that kept its length keeps its end as it was.
    if (w < length) text[w] = '\0';
    return w;
}

std::string NormalisedUserName(std::string_view line) {
    std::string name(line);
    name.resize(CollapseNameBlanks(name.data(), name.size()));
    return name;
}

bool IsPlainPathComponent(std::string_view name) {
    if (name.empty() || name == ".") return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    return name.find("..") == std::string_view::npos;
}

}  // namespace platform::win
