#include "platform/win/user_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace win = platform::win;

// The launcher names profiles and the game finds them by this one reading of a name.
TEST(UserName, BlanksAreNormalisedAndHighBytesAreText) {
    struct Case {
        std::string line;
        std::string name;
    };
    const Case cases[] = {
        {"Zwei  Kopie", "Zwei Kopie"},
        {"J\xc3\xb6rg \r\n", "J\xc3\xb6rg"},
        {" \t Solo \x01", "Solo"},
        {"a\r\nb", "a b"},
        {" \t\r\n", ""},
        {"\xa0x\xa0", "\xa0x\xa0"},
        {"x", "x"},
        {std::string("a\0  b", 5), "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(win::NormalisedUserName(c.line), c.name);
    }
}

// A text without a NUL of its own, as a raw block holds it, is never written past.
TEST(UserName, CollapsingStaysInsideTheText) {
    char text[6] = {'a', 'b', 'c', ' ', ' ', '#'};
    EXPECT_EQ(win::CollapseNameBlanks(text, 3), 3u);
    EXPECT_EQ(std::memcmp(text, "abc  #", 6), 0);
    EXPECT_EQ(win::CollapseNameBlanks(text, 5), 3u);
    EXPECT_EQ(std::memcmp(text, "abc\0 #", 6), 0);
}

TEST(UserName, PlainPathComponents) {
    for (const char* name : {"a", "a b", "a.b", ".x", "J\xc3\xb6rg", "x."})
        EXPECT_TRUE(win::IsPlainPathComponent(name)) << name;
    for (const char* name : {"", ".", "..", "a..b", "x..", "a/b", "a\\b", "/"})
        EXPECT_FALSE(win::IsPlainPathComponent(name)) << name;
}

}  // namespace
