// The documents of a database source include only files inside the source's
// folder, and only regular files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "database/storage_source.h"
#include "foundation/atom.h"
#include "foundation/text_document.h"

namespace {

namespace fs = std::filesystem;

class StorageIncludeTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() /
                ("storage_include_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(base_);
    }
    void TearDown() override { fs::remove_all(base_); }

    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((base_ / path).parent_path());
        std::ofstream(base_ / path) << text;
    }

    fs::path base_;
};

TEST_F(StorageIncludeTest, IncludesStayInsideTheSourceFolder) {
    std::string up;
    for (int i = 0; i < 40; ++i)
        up += "../";
    Write("outside.hxm", "BEGIN  item  stolen\nEND\n");
    // "parts.d" holds a '.', so it is no class folder of its own.
    Write("game/database/db/items/parts.d/blade.hxm", "BEGIN  item  blade\nEND\n");
    fs::create_symlink(base_ / "outside.hxm", base_ / "game/database/db/items/parts.d/link.hxm");
    Write("game/database/db/items/sword.hxm",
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

}  // namespace
