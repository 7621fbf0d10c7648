// The documents of a database source include only files inside the source's
// folder, and only regular files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/storage.h"
#include "database/storage_source.h"
#include "foundation/atom.h"
#include "foundation/text_document.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class StorageIncludeTest : public ::testing::Test {
protected:
    test_support::TempFolder folder_{"storage_include"};
    const fs::path base_ = folder_.Path();
};

TEST_F(StorageIncludeTest, IncludesStayInsideTheSourceFolder) {
    std::string up;
    for (int i = 0; i < 40; ++i)
        up += "../";
    folder_.Write("outside.hxm", "BEGIN  item  stolen\nEND\n");
    // "parts.d" holds a '.', so it is no class folder of its own.
    folder_.Write("game/database/db/items/parts.d/blade.hxm", "BEGIN  item  blade\nEND\n");
    fs::create_symlink(base_ / "outside.hxm", base_ / "game/database/db/items/parts.d/link.hxm");
    folder_.Write("game/database/db/items/sword.hxm",
                  "BEGIN  item  sword\nEND\n"
                  "@ ../../../../outside.hxm\n"  // line 3
                  "@ " +
                      up +
                      "dev/zero\n"            // line 4
                      "@ parts.d/link.hxm\n"  // line 5
                      "@ parts.d/blade.hxm\n");
    StorageSource source;
    testing::internal::CaptureStderr();
    StorageScanSource(source, (base_ / "game/database/db").string().c_str());
    const std::string errors = testing::internal::GetCapturedStderr();

    TextDocument* doc = source.Find(AtomTable::Intern("items"), AtomTable::Intern("sword"));
    ASSERT_NE(doc, nullptr);
    std::string names;
    Atom kind;
    Atom name;
    doc->Rewind();
    while (doc->NextBlockHeader(kind, name))
        names += std::string(name.Text()) + " ";
    EXPECT_EQ(names, "sword blade ");
    for (const char* line :
         {"sword.hxm:3: include '../../../../outside.hxm' refused", "sword.hxm:4: include '",
          "sword.hxm:5: include 'parts.d/link.hxm' refused"}) {
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    }
}

TEST_F(StorageIncludeTest, TheDocumentsOfASourceShareOneBudgetOfIncludedText) {
    // Four documents each include a 100 KB file twice: each alone would load,
    // but the folder's files allow about 400 KB of included text in all.
    folder_.Write("game/database/db/items/parts.d/common.hxm",
                  "BEGIN  item  common\n  STRING  Text = " + std::string(100000, 'z') + "\nEND\n");
    const char* const names[] = {"a", "b", "c", "d"};
    for (const char* name : names) {
        folder_.Write(std::string("game/database/db/items/") + name + ".hxm",
                      "@ parts.d/common.hxm\n@ parts.d/common.hxm\n");
    }
    StorageSource source;
    testing::internal::CaptureStderr();
    StorageScanSource(source, (base_ / "game/database/db").string().c_str());
    const std::string errors = testing::internal::GetCapturedStderr();
    int loaded = 0;
    for (const char* name : names) {
        TextDocument* doc = source.Find(AtomTable::Intern("items"), AtomTable::Intern(name));
        ASSERT_NE(doc, nullptr) << name;
        if (doc->GetBlockCount() == 2) ++loaded;
        EXPECT_TRUE(doc->GetBlockCount() == 2 || doc->GetBlockCount() == 0) << name;
    }
    EXPECT_EQ(loaded, 2);
    size_t refusals = 0;
    for (size_t at = errors.find("splices more included text than the load may");
         at != std::string::npos;
         at = errors.find("splices more included text than the load may", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u) << errors;
    EXPECT_NE(errors.find(".hxm:1: include 'parts.d/common.hxm'"), std::string::npos) << errors;
}

// The user's settings document ("Users/<user>/server.hxm") may include files of the
// game folder, but an absolute include is refused in the words a source document's
// refusal uses, instead of being looked up inside the user's folder.
TEST(StorageUserDocuments, AbsoluteIncludeInTheSettingsIsRefused) {
    const test_support::TempWorkingFolder folder("storage_settings");
    const std::string outside = folder.Write("outside.hxm", "BEGIN  settings  stolen\nEND\n");
    folder.Write("user.txt", "anna\n");
    folder.Write("Users/anna/server.hxm",
                 "BEGIN  settings  video\nEND\n@ " + outside + "\n@ ../../outside.hxm\n");
    testing::internal::CaptureStderr();
    StorageInit(AtomTable::Intern("server"));
    const std::string errors = testing::internal::GetCapturedStderr();
    std::string names;
    Atom kind;
    Atom name;
    UserSettings().Rewind();
    while (UserSettings().NextBlockHeader(kind, name))
        names += std::string(name.Text()) + " ";
    StorageRelease();
    // The include that stays inside the game folder is followed.
    EXPECT_EQ(names, "video stolen ");
    EXPECT_NE(
        errors.find("server.hxm:3: include '" + outside + "' refused: it is an absolute path"),
        std::string::npos)
        << errors;
}

// A database source that names a folder outside the game folder (a parent folder, an
// absolute path) is not read: it says so on the standard error stream and is left
// out of the sources, so nothing of that folder reaches the game.
TEST(StorageUserDocuments, SourceOutsideTheGameFolderIsNotRead) {
    const test_support::TempWorkingFolder folder("storage_sources");
    folder.Write("user.txt", "anna\n");
    folder.Write("Users/anna/global.hxm",
                 "BEGIN  database  up\n  STRING  Source = ../outside\n  ATOM  Flags = "
                 "INSTALL\nEND\n"
                 "BEGIN  database  rooted\n  STRING  Source = /etc\nEND\n"
                 "BEGIN  database  inside\n  STRING  Source = database\nEND\n");
    testing::internal::CaptureStderr();
    StorageInit(AtomTable::Intern("server"));
    const std::string errors = testing::internal::GetCapturedStderr();
    const int32_t count = StorageSourceCount();
    SharedString first;
    if (count > 0) StorageSourceFolder(first, 0);
    StorageRelease();
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(first.CStr(), "database");
    EXPECT_NE(errors.find("global.hxm: the database 'up' names the folder '../outside': it names "
                          "a parent folder ('..'); it is not read\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("global.hxm: the database 'rooted' names the folder '/etc': it is an "
                          "absolute path; it is not read\n"),
              std::string::npos)
        << errors;
}

}  // namespace
