/*
 * Checks how ACacheMng gathers file names and hands them to the engine. Names enter through
 * AddFile or from a list file that Load reads, and both ways meet in one list without repeats.
 * Save writes that list back as a count line followed by one "type name" line per entry, and
 * CacheFiles turns it into engine requests and empties it. The list files are real ones in a
 * temporary folder, while the requests are read back from the shared test engine.
 */
#include "shell/cache_mng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/engine_interfaces.h"
#include "shell/tests/test_engine.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs each test in a fresh temporary folder (the list files live under "rez/").
class CacheMngTest : public ::testing::Test {
protected:
    // An output stream does not create folders, so without this step WriteList would write nothing
    // and report no error.
    void SetUp() override { fs::create_directories(folder_ / "rez" / "worlds"); }
    void WriteList(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the manager reads it.
        std::ofstream(folder_ / path, std::ios::binary) << text;
    }

    // Must stay declared before folder_, which is initialised from its path; members are built in
    // declaration order.
    test_support::TempWorkingFolder working_{"cache_mng"};
    const fs::path folder_ = working_.Path();
    ACacheMng cache_;
};

TEST_F(CacheMngTest, NamesAreNormalisedIntoOneEntry) {
    cache_.AddFile("Models\\Foo.LTB ", 2);
    cache_.AddFile("/models/foo.ltb", 0);
    cache_.AddFile("  //ModelTextures\\Skin.DTX", 0);
    ASSERT_EQ(cache_.Count(), 2);
    EXPECT_STREQ(cache_.EntryAt(0)->name.Text(), "models/foo.ltb");
    EXPECT_EQ(cache_.EntryAt(0)->type, 2);  // the first type stays
    EXPECT_STREQ(cache_.EntryAt(1)->name.Text(), "modeltextures/skin.dtx");
    EXPECT_NE(cache_.Find("models/foo.ltb"), nullptr);
}

TEST_F(CacheMngTest, LoadStripsDatAndSaveWritesTheSameFileBack) {
    WriteList("rez/worlds/castle.cache", "2\n2 models/a.ltb\n0 textures/a.dtx\n");
    EXPECT_EQ(cache_.Load("worlds/castle.dat"), 0);
    EXPECT_STREQ(cache_.ListFileName().Text(), "rez/worlds/castle.cache");
    ASSERT_EQ(cache_.Count(), 2);
    cache_.AddFile("Sounds/B.wav", 3);
    // A null name saves to the file that the last Load settled on.
    EXPECT_EQ(cache_.Save(nullptr), 0);
    EXPECT_EQ(ReadFile(folder_ / "rez/worlds/castle.cache"),
              "3\n2 models/a.ltb\n0 textures/a.dtx\n3 sounds/b.wav\n");

    ACacheMng other;
    EXPECT_EQ(other.Load("worlds/castle"), 0);  // without ".dat" as well
    EXPECT_EQ(other.Count(), 3);
    // Cutting ".DAT" out of "worlds/cas.DATtle" leaves "worlds/castle", so the same list is read a
    // second time and its names must merge.
    EXPECT_EQ(other.Load("worlds/cas.DATtle"), 0);  // ".DAT" goes wherever it stands
    EXPECT_STREQ(other.ListFileName().Text(), "rez/worlds/castle.cache");
    EXPECT_EQ(other.Count(), 3);  // nothing listed twice
}

TEST_F(CacheMngTest, SaveNeedsANameBeforeAnyLoad) {
    cache_.AddFile("a.ltb", 2);
    // Without a Load there is no remembered file name, so a null name fails with 1 and the entry
    // stays for the next Save.
    EXPECT_EQ(cache_.Save(nullptr), 1);
    EXPECT_EQ(cache_.Save("rez/out.cache"), 0);
    EXPECT_EQ(ReadFile(folder_ / "rez/out.cache"), "1\n2 a.ltb\n");
}

TEST_F(CacheMngTest, BadListLinesAreBoundedAndShortFilesEndTheLoad) {
    std::string longName(3000, 'q');
    WriteList("rez/bad.cache",
              "1000000\n"  // more entries than lines
              "x.dtx\n"    // no number: type 0, the word is the name
              "2\n"        // no name: skipped
              "\n"
              "1 " +
                  longName + " trailing\n");
    EXPECT_EQ(cache_.Load("bad"), 0);
    ASSERT_EQ(cache_.Count(), 2);
    EXPECT_STREQ(cache_.EntryAt(0)->name.Text(), "x.dtx");
    EXPECT_EQ(cache_.EntryAt(0)->type, 0);
    // The 3000 letters are cut to the limit, and neither their rest nor "trailing" turns into a
    // further entry.
    EXPECT_EQ(cache_.EntryAt(1)->name.Length(), ACacheMng::kMaxNameLength);
    EXPECT_EQ(cache_.Load("missing"), 1);
    EXPECT_EQ(cache_.Count(), 2);  // unchanged
}

TEST_F(CacheMngTest, CacheFilesAsksTheEngineForEveryFileAndEmptiesTheList) {
    TestEngine();
    platform::engine::Server& server = TestEngine().GetServer();
    // The engine is shared between tests, so requests are counted from here.
    std::size_t before = server.CacheRequests().size();
    cache_.AddFile("a.dtx", 0);
    cache_.AddFile("b.ltb", 2);
    cache_.AddFile("c.odd", 7);
    EXPECT_EQ(cache_.CacheFiles(), 0);
    EXPECT_EQ(cache_.Count(), 0);
    ASSERT_EQ(server.CacheRequests().size(), before + 3);
    // List types 0, 2 and 7, in adding order, are matched against requests typed 2, 0 and 0: list
    // types are not passed on unchanged.
    EXPECT_EQ(server.CacheRequests()[before].fileType, 2u);
    EXPECT_EQ(server.CacheRequests()[before + 1].fileType, 0u);
    EXPECT_EQ(server.CacheRequests()[before + 2].fileType, 0u);  // unknown type: asked as 0
}

TEST_F(CacheMngTest, LoadWithoutANameAsksForTheCurrentWorld) {
    RunTestWorld("classes");
    WriteList("rez/worlds/classes.cache", "1\n2 m.ltb\n");
    EXPECT_EQ(cache_.Load(nullptr), 0);
    EXPECT_EQ(cache_.Count(), 1);
}

}  // namespace
