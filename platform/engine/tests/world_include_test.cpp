// World files include other files only through the engine's file service: inside
// the resource roots, regular files only.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/resource_files.h"
#include "platform/engine/world_file.h"
#include "testing/temp_folder.h"

namespace platform::engine {
namespace {

namespace fs = std::filesystem;

// Lays out a temporary folder in which game is the only resource root and outside.hxm lies beside
// it, so an object named stolen in a result means that an include escaped.
class WorldIncludeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("outside.hxm", "BEGIN  GenericObject  stolen\nEND\n");
        folder_.Write("game/worlds/parts/lamp.hxm",
                      "BEGIN  GenericObject  lamp\n  REAL  Radius = 5\nEND\n");
        files_.AddRoot((base_ / "game").string());
    }

    // Names in the order the reader returned the objects. Find is dereferenced unchecked, so each
    // object must have a name, which here comes from its BEGIN line.
    std::vector<std::string> Names(const std::vector<WorldObjectSpec>& world) {
        std::vector<std::string> names;
        for (const WorldObjectSpec& object : world)
            names.push_back(object.Find("Name")->text);
        return names;
    }

    // Must stay declared before base_, which is initialised from it; members are built in
    // declaration order.
    test_support::TempFolder folder_{"world_include"};
    const fs::path base_ = folder_.Path();
    ResourceFiles files_;
};

TEST_F(WorldIncludeTest, IncludesThatLeaveTheResourceRootsAreRefused) {
    // Enough ".." to leave any temporary folder for the file system's root.
    std::string up;
    // Surplus steps do no harm, because the parent of the file system's root is the root itself.
    for (int i = 0; i < 40; ++i)
        up += "../";
    fs::create_directories(base_ / "game/worlds/a_folder");
    // The link's own path is inside the root and only its target is outside, so comparing path
    // text alone would let it through.
    fs::create_symlink(base_ / "outside.hxm", base_ / "game/worlds/link.hxm");
    folder_.Write("game/worlds/mossgate.dat",
                  "BEGIN  GenericObject  first\nEND\n"
                  "@ ../../../outside.hxm\n"  // line 3: leaves the roots
                  "@ " +
                      up +
                      "dev/zero\n"             // line 4: would hang if read
                      "@ /etc/hostname\n"      // line 5: absolute
                      "@ link.hxm\n"           // line 6: a link out of the root
                      "@ a_folder\n"           // line 7: not a regular file
                      "@ parts/lamp.hxm\n"     // line 8: fine
                      "@ parts/missing.hxm\n"  // line 9: nothing, no word
                      "BEGIN  GenericObject  last\nEND\n");
    std::vector<std::string> problems;
    const std::vector<WorldObjectSpec> world =
        ReadWorldFile(files_, "worlds/mossgate.dat", &problems);
    // Included objects land where their include line stands, and a refusal does not end the
    // reading: last follows five refused lines.
    EXPECT_EQ(Names(world), (std::vector<std::string>{"first", "lamp", "last"}));
    ASSERT_EQ(problems.size(), 5u);
    const char* const expected[] = {
        "worlds/mossgate.dat:3: include '../../../outside.hxm' refused",
        "worlds/mossgate.dat:4: include '",
        "worlds/mossgate.dat:5: include '/etc/hostname' refused",
        "worlds/mossgate.dat:6: include 'link.hxm' refused",
        "worlds/mossgate.dat:7: include 'a_folder' refused",
    };
    for (size_t i = 0; i < problems.size(); ++i) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(problems[i].rfind(std::string("world ") + expected[i], 0), 0u) << problems[i];
    }
}

TEST_F(WorldIncludeTest, IncludesAreFoundThroughEveryRoot) {
    // A later root wins, as for every resource.
    folder_.Write("mod/worlds/parts/lamp.hxm", "BEGIN  GenericObject  modded_lamp\nEND\n");
    files_.AddRoot((base_ / "mod").string());
    // The world lies in game but its include is found in mod, so the search is not tied to the
    // root of the including file. The spelling also differs in case from the file on disk.
    folder_.Write("game/worlds/yard.dat", "@ Parts/Lamp.hxm\n");
    std::vector<std::string> problems;
    EXPECT_EQ(Names(ReadWorldFile(files_, "worlds/yard.dat", &problems)),
              (std::vector<std::string>{"modded_lamp"}));
    EXPECT_TRUE(problems.empty());
}

// Given a path instead of the file service, the reader has no roots to go by and holds includes to
// the world's own folder; subfolders such as parts remain allowed.
TEST_F(WorldIncludeTest, AWorldFileOnDiskKeepsItsIncludesInItsFolder) {
    // From game/worlds, two steps up reach the outside.hxm that SetUp wrote, so the target exists
    // and the line reports a refusal, not a missing file.
    folder_.Write("game/worlds/plain.dat", "@ ../../outside.hxm\n@ parts/lamp.hxm\n");
    std::vector<std::string> problems;
    EXPECT_EQ(Names(ReadWorldFile(base_ / "game/worlds/plain.dat", &problems)),
              (std::vector<std::string>{"lamp"}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("plain.dat:1: include '../../outside.hxm' refused"),
              std::string::npos)
        << problems[0];
}

TEST_F(WorldIncludeTest, AWorldThatSplicesFarMoreThanItHoldsIsReadAsEmpty) {
    // 10 KB of files that would splice 15 MB of objects: refused with one
    // line naming the file, the line and the bound.
    std::string main = "PRAGMA combine APPEND\n";
    std::string part;
    // Forty includes of part.dat, each with forty of deeper.dat, make 1600 copies.
    for (int i = 0; i < 40; ++i) {
        main += "@ part.dat\n";
        part += "@ more/deeper.dat\n";
    }
    std::string deeper = "BEGIN  Prop  p\n";
    // Each line is 15 bytes, so 640 of them with BEGIN and END come to 9619 bytes; 1600 copies
    // make about 15.4 million.
    for (int i = 0; i < 640; ++i)
        deeper += "  LONG  L" + std::to_string(i % 10) + " = 1\n";
    folder_.Write("game/worlds/part.dat", part);
    folder_.Write("game/worlds/more/deeper.dat", deeper + "END\n");
    folder_.Write("game/worlds/flood.dat", main);
    std::vector<std::string> problems;
    // Passing the bound discards the whole world, including the objects spliced before it was
    // reached.
    EXPECT_TRUE(ReadWorldFile(files_, "worlds/flood.dat", &problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    // The line names part.dat, not flood.dat, because the include that goes over the bound stands
    // there.
    EXPECT_EQ(problems[0].rfind("world worlds/part.dat:", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(": include 'more/deeper.dat' splices more included text than the "
                               "load may: "),
              std::string::npos)
        << problems[0];
}

}  // namespace
}  // namespace platform::engine
