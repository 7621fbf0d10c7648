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

TEST_F(SourceReaderTest, TokensFollowTheGamesRules) {
    EXPECT_EQ(SourceTokens("  A\tb=c ;comment d"), (std::vector<std::string>{"A", "b=c"}));
    EXPECT_EQ(SourceTokens("x;y"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(SourceTokens("caf\xC3\xA9 \x01z"), (std::vector<std::string>{"caf\xC3\xA9", "z"}));
    EXPECT_TRUE(SourceTokens("   ").empty());
}

}  // namespace
