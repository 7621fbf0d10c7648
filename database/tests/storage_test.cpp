#include "database/storage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/text_document.h"
#include "platform/win/files.h"
#include "testing/failing_file_calls.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace win = platform::win;

// Runs each test in a fresh temporary folder made the current folder, since
// the storage layout is relative to it.
class StorageTest : public ::testing::Test {
protected:
    void TearDown() override { StorageRelease(); }

    // A file in the working folder.
    void Write(const std::string& path, const std::string& text) { folder_.Write(path, text); }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A document of one block whose entry "Text" holds the text.
    void WriteDoc(const std::string& path, const std::string& text) {
        Write(path, "BEGIN  info  doc\n  STRING  Text = " + text + "\nEND\n");
    }

    static std::string Source(const char* name, const char* source, const char* flags) {
        std::string block = std::string("BEGIN  database  ") + name + "\n";
        if (source) block += std::string("  STRING  Source = ") + source + "\n";
        if (flags) block += std::string("  ATOM    Flags  = ") + flags + "\n";
        return block + "END\n";
    }

    // The text of the document of (class, name), "<none>" when there is none.
    static std::string Found(const char* className, const char* name) {
        TextDocument* doc = StorageFindBlock(AtomTable::Intern(className), AtomTable::Intern(name));
        if (!doc) return "<none>";
        EXPECT_EQ(doc->GetCursor(), -1);
        if (!doc->NextBlock()) return "<empty>";
        return doc->GetText(doc->FindEntry(AtomTable::Intern("Text"))).CStr();
    }

    static void Init() { StorageInit(AtomTable::Intern("server")); }

    // A user folder for the user "tester" holding the given global.hxm.
    void SetUpUser(const std::string& global) {
        Write("user.txt", "tester\n");
        Write("Users/tester/global.hxm", global);
    }

    test_support::TempWorkingFolder folder_{"duskwold_storage"};
};

// The platform's user name as the storage would use it, or "" when unusable.
std::string PlatformUserName() {
    char buffer[1024];
    uint32_t size = sizeof buffer;
    if (!win::GetUserNameA(buffer, &size)) return "";
    SharedString name(buffer);
    name.CollapseBlanks();
    return IsUsableUserName(name.CStr()) ? name.CStr() : "";
}

TEST_F(StorageTest, UserNameFromTheFirstLineOfUserTxt) {
    const std::string fallback = PlatformUserName();
    struct Case {
        const char* content;
        std::string expected;
    };
    const Case cases[] = {
        {"  a \t  b ", "a b"}, {"  a \t  b \n", "a b"}, {"name\nsecond line\n", "name"},
        {"crlf\r\n", "crlf"},  {"", fallback},          {" \t \n", fallback},
        {"../x\n", fallback},  {"a/b\n", fallback},     {"a\\b\n", fallback},
        {"/root\n", fallback}, {"..\n", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        Write("user.txt", c.content);
        EXPECT_EQ(ReadUserName().CStr(), c.expected);
    }
    fs::remove("user.txt");
    EXPECT_EQ(ReadUserName().CStr(), fallback);
    Init();
    EXPECT_EQ(UserName().CStr(), fallback.empty() ? std::string("_default") : fallback);
}

TEST_F(StorageTest, SourcesLoadInOrderAndTheLaterWins) {
    SetUpUser(Source("base", "src1", "INSTALL") + Source("mod", "src2", "INSTALL EXPORT") +
              Source("later", "src3", "EXPORT") + "BEGIN  other  x\nEND\n" +
              Source("mine", nullptr, "USER INSTALL"));
    WriteDoc("src1/server/Actor/hero.hxm", "base hero");
    WriteDoc("src1/server/Actor/only.hxm", "base only");
    WriteDoc("src2/server/Actor/hero.hxm", "mod hero");
    WriteDoc("src3/server/Actor/hero.hxm", "later hero");
    WriteDoc("Users/tester/database/server/Actor/mine.hxm", "user mine");
    Write("Users/tester/server.hxm", "BEGIN  settings  user\n  STRING  SaveSlot = one\nEND\n");
    fs::create_directories("Users/tester/Work/server/Actor");
    Init();

    EXPECT_STREQ(UserName().CStr(), "tester");
    EXPECT_EQ(DatabaseName(), AtomTable::Intern("server"));
    EXPECT_STREQ(UserFolder().folder.CStr(), "Users/tester");
    EXPECT_STREQ(SaveFolder().folder.CStr(), "Users/tester/Save");
    EXPECT_STREQ(WorkFolder().folder.CStr(), "Users/tester/Work/server");
    EXPECT_TRUE(UserSettings().GetBlockKind().IsText("settings"));

    ASSERT_EQ(StorageSourceCount(), 4);
    const char* folders[] = {"src1", "src2", "src3", "Users/tester/database"};
    for (int i = 0; i < 4; ++i) {
        SharedString folder;
        StorageSourceFolder(folder, i);
        EXPECT_STREQ(folder.CStr(), folders[i]);
    }
    EXPECT_EQ(Found("Actor", "hero"), "mod hero");
    EXPECT_EQ(Found("Actor", "only"), "base only");
    EXPECT_EQ(Found("Actor", "mine"), "user mine");
    EXPECT_EQ(Found("Actor", "nobody"), "<none>");
    EXPECT_EQ(Found("Nothing", "hero"), "<none>");

    // A source without INSTALL loads at the next reset like every other.
    StorageReloadSources();
    EXPECT_EQ(Found("Actor", "hero"), "later hero");
    EXPECT_EQ(Found("Actor", "only"), "base only");
}

TEST_F(StorageTest, UserDocumentsIncludeOnlyFilesOfTheGameFolder) {
    // Inside the game folder an include may climb with ".."; a link to a file
    // outside it is refused with a line, and the rest of the document stands.
    test_support::TempFolder outside("duskwold_outside");
    std::ofstream(outside.File("stolen.hxm")) << Source("stolen", "src9", "INSTALL");
    std::ofstream(outside.File("stolen_settings.hxm"))
        << "BEGIN  settings  stolen\n  STRING  SaveSlot = stolen\nEND\n";
    Write("shared/sources.hxm", Source("shared", "src1", "INSTALL"));
    SetUpUser("@ ../../shared/sources.hxm\n@ stolen.hxm\n");
    fs::create_symlink(outside.File("stolen.hxm"), "Users/tester/stolen.hxm");
    fs::create_symlink(outside.File("stolen_settings.hxm"), "Users/tester/more.hxm");
    Write("Users/tester/server.hxm",
          "@ more.hxm\nBEGIN  settings  user\n  STRING  SaveSlot = one\nEND\n");
    WriteDoc("src1/server/Actor/hero.hxm", "shared hero");

    testing::internal::CaptureStderr();
    Init();
    const std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_EQ(StorageSourceCount(), 1);
    EXPECT_EQ(Found("Actor", "hero"), "shared hero");
    EXPECT_TRUE(UserSettings().GetBlockName().IsText("user"));
    for (const char* line : {"global.hxm:2: include 'stolen.hxm' refused",
                             "server.hxm:1: include 'more.hxm' refused"}) {
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    }
}

TEST_F(StorageTest, ScanReadsOnlyHxmFilesAndTheFirstOfEachName) {
    SetUpUser(Source("base", "src", "INSTALL"));
    WriteDoc("src/server/Actor/dup.hxm", "top");
    WriteDoc("src/server/Actor/a1/deep/dup.hxm", "deep");
    WriteDoc("src/server/Actor/a1/sib.hxm", "first sibling");
    WriteDoc("src/server/Actor/b1/sib.hxm", "second sibling");
    WriteDoc("src/server/Actor/a.b.hxm", "two dots");
    WriteDoc("src/server/Actor/x.hxml", "long extension");
    WriteDoc("src/server/Actor/X.HXM", "upper case");
    WriteDoc("src/server/Actor/skip.me/hidden.hxm", "dotted folder");
    WriteDoc("src/server/beta/b.hxm", "b");
    WriteDoc("src/server/Alpha/a.hxm", "a");
    WriteDoc("src/server/dotted.class/c.hxm", "c");
    Init();

    EXPECT_EQ(Found("Actor", "dup"), "top");
    EXPECT_EQ(Found("Actor", "sib"), "first sibling");
    EXPECT_EQ(Found("Actor", "a"), "<none>");
    EXPECT_EQ(Found("Actor", "x"), "<none>");
    EXPECT_EQ(Found("Actor", "X"), "<none>");
    EXPECT_EQ(Found("Actor", "hidden"), "<none>");
    EXPECT_EQ(Found("dotted", "c"), "<none>");

    const StorageSource* source = StorageSourceAt(0);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->classes.Count(), 3);  // listed ignoring case
    EXPECT_TRUE(source->classes[0].IsText("Actor"));
    EXPECT_TRUE(source->classes[1].IsText("Alpha"));
    EXPECT_TRUE(source->classes[2].IsText("beta"));
}

TEST_F(StorageTest, CacheIsUsedAsItStandsUnlessImportIsSet) {
    SetUpUser(Source("base", "src", "INSTALL EXPORT"));
    WriteDoc("src/server/Actor/hero.hxm", "first");
    Init();
    EXPECT_EQ(Found("Actor", "hero"), "first");
    ASSERT_TRUE(fs::exists("src/server.hxv"));

    // Without IMPORT the cache is read, even though the text changed.
    WriteDoc("src/server/Actor/hero.hxm", "second");
    Init();
    EXPECT_EQ(Found("Actor", "hero"), "first");

    // IMPORT + EXPORT reads the text files and rewrites the cache.
    Write("Users/tester/global.hxm", Source("base", "src", "INSTALL IMPORT EXPORT"));
    Init();
    EXPECT_EQ(Found("Actor", "hero"), "second");
    WriteDoc("src/server/Actor/hero.hxm", "third");
    Write("Users/tester/global.hxm", Source("base", "src", "INSTALL"));
    Init();
    EXPECT_EQ(Found("Actor", "hero"), "second");
}

TEST_F(StorageTest, BrokenCacheIsRejectedAndTheTextFilesAreRead) {
    SetUpUser(Source("base", "src", "INSTALL EXPORT"));
    WriteDoc("src/server/Actor/hero.hxm", "cached");
    Init();
    const std::string valid = Read("src/server.hxv");
    ASSERT_GT(valid.size(), 40u);
    WriteDoc("src/server/Actor/hero.hxm", "from text");

    std::string badKind = valid;
    badKind.back() = static_cast<char>(0x7F);  // the last value's kind byte
    const std::string broken[] = {
        "not an archive at all",
        valid.substr(0, valid.size() / 2),
        valid.substr(0, valid.size() - 1),
        badKind,
    };
    for (const std::string& cache : broken) {
        SCOPED_TRACE(cache.size());
        Write("src/server.hxv", cache);
        Write("Users/tester/global.hxm", Source("base", "src", "INSTALL"));
        Init();
        EXPECT_EQ(Found("Actor", "hero"), "from text");
    }

    // With EXPORT a rejected cache is replaced by a good one.
    Write("src/server.hxv", "garbage");
    Write("Users/tester/global.hxm", Source("base", "src", "INSTALL EXPORT"));
    Init();
    EXPECT_EQ(Found("Actor", "hero"), "from text");
    WriteDoc("src/server/Actor/hero.hxm", "changed after the export");
    Init();
    EXPECT_EQ(Found("Actor", "hero"), "from text");
}

TEST_F(StorageTest, WithoutAUserFolderTheCurrentFolderIsUsed) {
    Write("user.txt", "nobody\n");
    Write("global.hxm", Source("base", "src", "INSTALL"));
    WriteDoc("src/server/Actor/hero.hxm", "here");
    Init();
    EXPECT_STREQ(UserFolder().folder.CStr(), "");
    EXPECT_STREQ(SaveFolder().folder.CStr(), "Save");
    EXPECT_STREQ(WorkFolder().folder.CStr(), "");
    EXPECT_EQ(Found("Actor", "hero"), "here");
    EXPECT_EQ(UserSettings().GetCursor(), -1);  // no settings document
}

TEST_F(StorageTest, NamesInAnotherCaseThanOnDiskAreFound) {
    SetUpUser(Source("base", "SRC", "INSTALL EXPORT"));
    WriteDoc("src/server/Actor/hero.hxm", "found");
    Init();
    EXPECT_EQ(Found("Actor", "hero"), "found");
    EXPECT_TRUE(fs::exists("src/server.hxv"));
    Init();  // now from the cache, found through the other case as well
    EXPECT_EQ(Found("Actor", "hero"), "found");
}

TEST_F(StorageTest, ExportWritesTheDocumentIntoTheWorkFolder) {
    SetUpUser(Source("base", "src", "INSTALL"));
    WriteDoc("src/server/Location/camp.hxm", "50%d done");
    WriteDoc("src/server/Actor/hero.hxm", "no class folder in Work");
    fs::create_directories("Users/tester/Work/server/Location");
    Init();
    StorageExportBlock(AtomTable::Intern("Location"), AtomTable::Intern("camp"));
    StorageExportBlock(AtomTable::Intern("Actor"), AtomTable::Intern("hero"));
    StorageExportBlock(AtomTable::Intern("Location"), AtomTable::Intern("nowhere"));

    const std::string exported = Read("Users/tester/Work/server/Location/camp.hxm");
    EXPECT_NE(exported.find("50%d done"), std::string::npos) << exported;
    EXPECT_EQ(exported.rfind("END\n\n"), exported.size() - 5);
    EXPECT_FALSE(fs::exists("Users/tester/Work/server/Actor"));
    EXPECT_FALSE(fs::exists("Users/tester/Work/server/Location/nowhere.hxm"));
}

TEST(StoragePaths, HelpersFollowTheFirstDot) {
    EXPECT_STREQ(JoinPath(SharedString(""), "a").CStr(), "a");
    EXPECT_STREQ(JoinPath(SharedString("x/y"), "a").CStr(), "x/y/a");
    EXPECT_STREQ(PathWithExtension("base", AtomTable::Intern("hxv")).CStr(), "base.hxv");
    EXPECT_STREQ(PathWithExtension("base", Atom()).CStr(), "base");
    EXPECT_TRUE(PathExtensionAtom("a.b.hxm").IsText("b.hx"));
    EXPECT_TRUE(PathExtensionAtom("x.hxml").IsText("hxml"));
    EXPECT_EQ(PathExtensionAtom("noext"), Atom());
    EXPECT_STREQ(PathWithoutExtension("a.b.hxm").CStr(), "a");
    EXPECT_STREQ(Mid(SharedString("abcdef"), 2, 10).CStr(), "cdef");
    EXPECT_STREQ(Mid(SharedString("abc"), 5, 1).CStr(), "");
    EXPECT_TRUE(JoinAtomsColon(AtomTable::Intern("a"), AtomTable::Intern("b")).IsText("a:b"));
    SharedStringArray arguments;
    *arguments.AppendOne() = "zero";
    *arguments.AppendOne() = "one";
    EXPECT_STREQ(ExpandDigitPlaceholders("<0|1|2>", arguments).CStr(), "<zero|one|>");
}

TEST(StoragePaths, WriteFileByRenameReplacesOnlyAWholeFile) {
    const test_support::TempFolder folder("write_by_rename");
    const std::string path = folder.File("table.hxs");
    auto writeText = [](const std::string& text) {
        return [text](const char* name) {
            std::ofstream(name, std::ios::binary) << text;
            return true;
        };
    };
    // Nothing but the file itself stays in its folder.
    auto only = [&](std::vector<std::string> expected) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
    };
    std::string why;
    ASSERT_TRUE(WriteFileByRename(path.c_str(), writeText("first"), &why));
    EXPECT_TRUE(why.empty());
    std::ifstream first(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "first");
    only({"table.hxs"});

    // A write that fails after writing part of the file leaves the earlier one.
    EXPECT_FALSE(WriteFileByRename(
        path.c_str(),
        [&](const char* name) {
            std::ofstream(name, std::ios::binary) << "cut";
            return false;
        },
        &why));
    EXPECT_EQ(why, "cannot write '" + path + "'");
    std::ifstream kept(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "first");
    only({"table.hxs"});

    // So does a FileStream whose last flush failed, even when the writer
    // dropped the result of its close (the stream's destructor closed it).
    {
        const test_support::FailingFileCalls full(test_support::FileCall::kWrite, 1);
        EXPECT_FALSE(WriteFileByRename(
            path.c_str(),
            [](const char* name) {
                FileStream file(name, true);
                return file.Write("second", 6);
            },
            &why));
    }
    EXPECT_EQ(why, "cannot write '" + path + "': No space left on device");
    only({"table.hxs"});

    // A pipe (or a device node such as "/dev/null") or a folder at the path is
    // never renamed over: nothing is written, and it stays what it is. Every
    // writer through here (save slots, the data tool's text, pack and path)
    // refuses it so.
    const std::string fifo = folder.File("save.hxs");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string busy = folder.File("busy");
    fs::create_directories(busy + "/inside");
    for (const std::string& odd : {fifo, busy}) {
        bool wrote = false;
        EXPECT_FALSE(WriteFileByRename(
            odd.c_str(), [&](const char*) { return wrote = true; }, &why));
        EXPECT_EQ(why, "cannot replace '" + odd + "': not a regular file");
        EXPECT_FALSE(wrote);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    only({"busy", "save.hxs", "table.hxs"});
}

TEST_F(StorageTest, PlatformFileSearchIsSortedAndCaseTolerant) {
    Write("dir/beta.txt", "b");
    Write("dir/Alpha.txt", "a");
    Write("dir/alpha.txt", "a2");
    fs::create_directories("dir/Sub");
    std::vector<std::string> names;
    win::FindData data;
    win::FindHandle search = win::FindFirstFileA("DIR/*", &data);
    ASSERT_NE(search, nullptr);
    do {
        names.emplace_back(data.fileName);
        EXPECT_EQ((data.attributes & win::kFileAttributeDirectory) != 0,
                  names.back() == "Sub" || names.back() == "." || names.back() == "..");
    } while (win::FindNextFileA(search, &data));
    EXPECT_TRUE(win::FindClose(search));
    const std::vector<std::string> expected{".", "..", "Alpha.txt", "alpha.txt", "beta.txt", "Sub"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(win::FindFirstFileA("missing/*", &data), nullptr);

    EXPECT_EQ(win::GetFileAttributesA("DIR/SUB") & win::kFileAttributeDirectory,
              win::kFileAttributeDirectory);
    EXPECT_EQ(win::GetFileAttributesA("dir/none"), win::kInvalidFileAttributes);
    EXPECT_EQ(win::ResolvePathCase("DIR\\BETA.TXT"), "dir/beta.txt");
    EXPECT_EQ(win::ResolvePathCase("Dir/new/file"), "dir/new/file");

    EXPECT_TRUE(win::CopyFileA("dir/BETA.txt", "dir/copy.txt", true));
    EXPECT_EQ(Read("dir/copy.txt"), "b");
    EXPECT_FALSE(win::CopyFileA("dir/beta.txt", "dir/copy.txt", true));
    // Copying a file onto itself (here through another case) must not empty it.
    EXPECT_FALSE(win::CopyFileA("dir/beta.txt", "DIR/Beta.TXT", false));
    EXPECT_EQ(Read("dir/beta.txt"), "b");

    EXPECT_TRUE(FileExists("Dir/Beta.txt"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists("dir/none"));
    // Only the type is looked at: a pipe is no file, and asking never blocks.
    ASSERT_EQ(mkfifo("dir/save.hxs", 0600), 0);
    EXPECT_FALSE(FileExists("dir/save.hxs"));
    EXPECT_FALSE(FileExists("dir"));
}

// The cache and the exported spot tables are replaced whole: a full disk at
// any write, flush or close leaves the older file byte for byte, and the
// export says why. (The folder's flush comes after the rename: the file is
// the new one by then, and the failure is told all the same.)
TEST_F(StorageTest, AFullDiskLeavesTheCacheAndTheExportAsTheyWere) {
    SetUpUser(Source("base", "src", "INSTALL IMPORT EXPORT"));
    WriteDoc("src/server/Location/camp.hxm", "camp");
    fs::create_directories("Users/tester/Work/server/Location");
    const std::string exportPath = "Users/tester/Work/server/Location/camp.hxm";
    auto afterRename = [](test_support::FileCall kind, int n) {
        return kind == test_support::FileCall::kFlush && n == 2;
    };
    std::string said;
    int points = test_support::ForEachFullDiskPoint(
        [&] { Write("src/server.hxv", "the older cache"); },
        [&] {
            ::testing::internal::CaptureStderr();
            Init();
            said = ::testing::internal::GetCapturedStderr();
        },
        [&](test_support::FileCall kind, int n) {
            SCOPED_TRACE(test_support::FileCallName(kind) + " " + std::to_string(n));
            EXPECT_NE(said.find("global.hxm: the cache of the database 'base' is not written: "),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
            if (!afterRename(kind, n)) {
                EXPECT_EQ(Read("src/server.hxv"), "the older cache");
            }
            EXPECT_EQ(Found("Location", "camp"), "camp");
        });
    EXPECT_GE(points, 4);

    Init();
    bool exported = true;
    std::string error;
    points = test_support::ForEachFullDiskPoint(
        [&] { Write(exportPath, "the older export"); },
        [&] {
            exported = StorageExportBlock(AtomTable::Intern("Location"), AtomTable::Intern("camp"),
                                          &error);
        },
        [&](test_support::FileCall kind, int n) {
            SCOPED_TRACE(test_support::FileCallName(kind) + " " + std::to_string(n));
            EXPECT_FALSE(exported);
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
            if (!afterRename(kind, n)) {
                EXPECT_EQ(Read(exportPath), "the older export");
            }
        });
    EXPECT_GE(points, 4);
}

// A link in place of an exported table is replaced, the file it pointed to
// left alone.
TEST_F(StorageTest, ExportReplacesALinkNotItsTarget) {
    SetUpUser(Source("base", "src", "INSTALL"));
    WriteDoc("src/server/Location/camp.hxm", "camp");
    fs::create_directories("Users/tester/Work/server/Location");
    Write("outside.txt", "keep me");
    fs::create_symlink(fs::absolute("outside.txt"), "Users/tester/Work/server/Location/camp.hxm");
    Init();
    EXPECT_TRUE(StorageExportBlock(AtomTable::Intern("Location"), AtomTable::Intern("camp")));
    EXPECT_EQ(Read("outside.txt"), "keep me");
    EXPECT_NE(Read("Users/tester/Work/server/Location/camp.hxm").find("camp"), std::string::npos);
}

// A pipe as "user.txt" is refused at once (the test would hang otherwise), with
// a word, and the platform's name is taken.
TEST_F(StorageTest, APipeAsUserTxtIsRefusedWithoutBlocking) {
    ASSERT_EQ(mkfifo("user.txt", 0600), 0);
    std::string problem;
    EXPECT_EQ(ReadUserName(&problem).CStr(), PlatformUserName());
    EXPECT_EQ(problem, "'user.txt': not a regular file");
    problem.clear();
    StorageInit(AtomTable::Intern("server"), &problem);
    EXPECT_EQ(problem, "'user.txt': not a regular file");
    // A missing one is the usual case: no word.
    fs::remove("user.txt");
    problem.clear();
    ReadUserName(&problem);
    EXPECT_TRUE(problem.empty());
}

}  // namespace
