#include "tools/dbtool/source_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class SourceReaderTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        return temp_.Write(name, text);
    }

    bool Read(const std::string& path, const SourceIncludes& includes) {
        blocks_.clear();
        warnings_.clear();
        error_.clear();
        return ReadSourceBlocks(path, includes, blocks_, error_, warnings_);
    }

    static SourceIncludes Following() {
        SourceIncludes includes;
        includes.follow = true;
        return includes;
    }

    test_support::TempFolder temp_{"source_reader_test"};
    const fs::path folder_ = temp_.Path();
    std::vector<SourceBlock> blocks_;
    std::string error_;
    std::vector<std::string> warnings_;
};

TEST_F(SourceReaderTest, IncludesSpliceInPlaceWithTheirOwnFileAndLine) {
    // An include inside a block continues that block, as the game reads it.
    Write("entries.hxm", "; the entries\n  STRING Text = from the include\n");
    const std::string main = Write("main.hxm",
                                   "BEGIN text K\n  STRING Text = first\n@ entries.hxm\n"
                                   "  INTEGER Flag = 1\nEND\n@ missing.hxm\n@ main.hxm\n");
    ASSERT_TRUE(Read(main, Following())) << error_;
    ASSERT_EQ(blocks_.size(), 1u);
    const SourceBlock& block = blocks_[0];
    ASSERT_EQ(block.entries.size(), 3u);
    EXPECT_EQ(block.entries[1].values, (std::vector<std::string>{"from", "the", "include"}));
    EXPECT_EQ(block.entries[1].line, 2);
    EXPECT_EQ(block.entries[2].line, 4);
    // The missing file and the file that includes itself are skipped, each
    // with a located warning.
    ASSERT_EQ(warnings_.size(), 2u);
    EXPECT_NE(warnings_[0].find(main + ":6: included file"), std::string::npos) << warnings_[0];
    EXPECT_NE(warnings_[1].find(main + ":7: "), std::string::npos) << warnings_[1];

    // Refused includes name their line.
    EXPECT_FALSE(Read(main, SourceIncludes{}));
    EXPECT_EQ(error_.rfind(main + ":3: include lines are not followed", 0), 0u) << error_;
}

TEST_F(SourceReaderTest, DeepAndFanningIncludesAreRefusedQuickly) {
    // A chain of 70 files, each including the next: 64 levels below the top
    // file are read, the include line of the 65th level is refused.
    for (int i = 0; i < 70; ++i)
        Write("chain" + std::to_string(i) + ".hxm", "@ chain" + std::to_string(i + 1) + ".hxm\n");
    EXPECT_FALSE(Read((folder_ / "chain0.hxm").string(), Following()));
    EXPECT_NE(error_.find("chain64.hxm:1: includes nest deeper than 64 files"), std::string::npos)
        << error_;

    // Thirty files, each including the next twice, would splice 2^30 files:
    // the count of included files stops it.
    for (int i = 0; i < 30; ++i) {
        const std::string next = "@ fan" + std::to_string(i + 1) + ".hxm\n";
        Write("fan" + std::to_string(i) + ".hxm", next + next);
    }
    Write("fan30.hxm", "BEGIN text K\nEND\n");
    SourceIncludes limited = Following();
    limited.maxFiles = 1000;
    EXPECT_FALSE(Read((folder_ / "fan0.hxm").string(), limited));
    EXPECT_NE(error_.find("more than 1000 included files"), std::string::npos) << error_;
}

TEST_F(SourceReaderTest, IncludedLinesAreBoundedByWhatTheReadRead) {
    // 10 KB of sources that would splice 14 MB of tokens: refused where the
    // included lines go past the bound, the error naming file, line and bound.
    std::string main = "PRAGMA combine APPEND\n";
    std::string part;
    for (int i = 0; i < 40; ++i) {
        main += "@ part.hxm\n";
        part += "@ sub/more.hxm\n";
    }
    std::string more = "BEGIN text TXT_flood\n  STRING Text =";
    for (int i = 0; i < 4400; ++i)
        more += " a";
    Write("sub/more.hxm", more + "\nEND\n");
    const std::string partPath = Write("part.hxm", part);
    EXPECT_FALSE(Read(Write("main.hxm", main), Following()));
    EXPECT_EQ(error_.rfind(partPath + ":", 0), 0u) << error_;
    EXPECT_NE(error_.find(": including '" + (folder_ / "sub/more.hxm").string() +
                          "' splices more included lines than the read may: " +
                          std::to_string(kIncludedBytesFloor) + " bytes (4 times the "),
              std::string::npos)
        << error_;
}

TEST_F(SourceReaderTest, LongLinesAreReadWholeInEveryFile) {
    // Lines far past the game's 2046-character pieces stay one entry, in the
    // top file and in an included one, and the lines after them keep their
    // numbers.
    const std::string longText(5000, 'x');
    Write("long.hxm", "  STRING Text = a" + longText + "\n  STRING Text = b\n");
    const std::string main = Write("main.hxm", "BEGIN text K\n  STRING Text = c" + longText +
                                                   "\n@ long.hxm\n\n  INTEGER Flag = 1\nEND\n");
    ASSERT_TRUE(Read(main, Following())) << error_;
    ASSERT_EQ(blocks_.size(), 1u);
    const std::vector<SourceEntry>& entries = blocks_[0].entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].values, std::vector<std::string>{"c" + longText});
    EXPECT_EQ(entries[1].values, std::vector<std::string>{"a" + longText});
    EXPECT_EQ(entries[1].line, 1);
    EXPECT_EQ(entries[2].line, 2);
    EXPECT_EQ(entries[3].line, 5);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(SourceReaderTest, MalformedLineIsTheFirstError) {
    const std::string main = Write("main.hxm", "BEGIN text K\n  STRING Text\nEND\n@ deeper.hxm\n");
    EXPECT_FALSE(Read(main, SourceIncludes{}));
    EXPECT_EQ(error_, main + ":2: expected 'TYPE Field = values' or END");
    const std::string open = Write("open.hxm", "BEGIN text K\n  STRING Text = a\n");
    EXPECT_FALSE(Read(open, Following()));
    EXPECT_EQ(error_, open + ":1: block 'K' is not closed by END");
    EXPECT_FALSE(Read((folder_ / "absent.hxm").string(), Following()));
    EXPECT_NE(error_.find("cannot read the file"), std::string::npos) << error_;
}

TEST_F(SourceReaderTest, TokensFollowTheGamesRules) {
    // A line reads up to its first NUL, as the game reads it.
    EXPECT_EQ(SourceTokens(std::string("a\0b c", 5)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(SourceTokens("  A\tb=c ;comment d"), (std::vector<std::string>{"A", "b=c"}));
    EXPECT_EQ(SourceTokens("x;y"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(SourceTokens("caf\xC3\xA9 \x01z"), (std::vector<std::string>{"caf\xC3\xA9", "z"}));
    EXPECT_TRUE(SourceTokens("   ").empty());
}

}  // namespace
