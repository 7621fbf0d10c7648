/*
 * Turns lines written in a test into a parsed document, keeping their order and using the caller's
 * combine mode.
 */
#include "testing/text_lines.h"

namespace test_support {

TextDocument ParseLines(std::initializer_list<const char*> lines, int32_t mode) {
    SharedStringArray text(static_cast<int>(lines.size()));
    int i = 0;
    for (const char* line : lines)
        text[i++] = SharedString(line);
    TextDocument document;
    document.Parse(text, mode);
    return document;
}

}  // namespace test_support
