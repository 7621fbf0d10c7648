// The base files as the game start reads them: a base file reads only whole,
// its check covering every stored byte, and the start says, by the file, what
// at a base file's path is no readable file, what a source holds without its
// partner and when the files give nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/base_records.h"
#include "database/db_generator.h"
#include "database/db_registry.h"
#include "database/definition_documents.h"
#include "database/scramble_stream.h"
#include "database/storage.h"
#include "database/text_table.h"
#include "foundation/file_stream.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BaseFiles : public ::testing::Test {
protected:
    void TearDown() override {
        StorageRelease();
        TextTable::Global().Clear();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }

    // A pair of base files in the folder: `records` prop definitions and
    // `texts` texts.
    static void WritePair(const fs::path& folder, int records, int texts) {
        fs::create_directories(folder);
        std::vector<DbGenericGenerator> templates(static_cast<size_t>(records));
        DefinitionArray definitions;
        for (int i = 0; i < records; ++i) {
            templates[i].SetId(A(("PRP_Base" + std::to_string(i)).c_str()));
            templates[i].Type = A("prop");
            *definitions.AppendOne() = &templates[i];
        }
        ASSERT_TRUE(WriteBaseRecords((folder / kBaseRecordsFileName).c_str(), definitions));
        TextTableEntryArray entries;
        for (int i = 0; i < texts; ++i) {
            TextTableEntry* entry = entries.AppendOne();
            entry->key = A(("NAME_Base" + std::to_string(i)).c_str());
            *entry->texts.AppendOne() = SharedString("A new rope for the well.");
        }
        ASSERT_TRUE(WriteTextTableFile((folder / kBaseTextsFileName).c_str(), entries));
    }

    // The user "tester" whose sources are the folders, each installed.
    static void UseSources(std::initializer_list<const char*> folders) {
        std::ofstream("user.txt") << "tester\n";
        fs::create_directories("Users/tester");
        std::ofstream global("Users/tester/global.hxm");
        for (const char* folder : folders) {
            global << "BEGIN database " << folder << "\n  STRING Source = " << folder
                   << "\n  ATOM Flags = INSTALL\nEND\n";
        }
        global.close();
        StorageInit(A("server"));
    }

    test_support::TempWorkingFolder folder_{"base_files_test"};
};

// Every single flipped bit of either base file, and every cut, makes the file
// refused before anything is read from it: no definition is registered and
// no text is loaded.
TEST_F(BaseFiles, EveryFlippedBitAndEveryCutIsRefused) {
    WritePair("pair", 2, 3);
    const std::string records = ReadAll("pair/duskwold.hxf");
    const std::string texts = ReadAll("pair/duskwold.hxs");
    ASSERT_TRUE(LoadBaseRecords("pair/duskwold.hxf"));
    TextTable table;
    ASSERT_TRUE(table.LoadFile("pair/duskwold.hxs"));
    ASSERT_EQ(table.EntryCount(), 3);
    DbRegistry::ClearClassList();
    table.Clear();

    struct File {
        const std::string& bytes;
        std::function<bool(const char*, BaseFileFault*)> load;
    };
    const File files[] = {
        {records,
         [](const char* path, BaseFileFault* fault) { return LoadBaseRecords(path, fault); }},
        {texts,
         [&table](const char* path, BaseFileFault* fault) { return table.LoadFile(path, fault); }},
    };
    // Thousands of files are written: in memory where the system has a
    // memory file system.
    const std::string path = fs::is_directory("/dev/shm")
                                 ? "/dev/shm/base_files_test_" + std::to_string(getpid())
                                 : std::string("flipped");
    for (const File& file : files) {
        auto refused = [&](const std::string& bytes, const std::string& what) {
            test_support::WriteBytes(path, bytes);
            BaseFileFault fault = BaseFileFault::kNone;
            const bool loaded = file.load(path.c_str(), &fault);
            const bool nothingRead = DbRegistry::ClassCount() == 0 && table.EntryCount() == 0;
            DbRegistry::ClearClassList();
            table.Clear();
            if (loaded || fault == BaseFileFault::kNone || !nothingRead) {
                ADD_FAILURE() << what << " of " << bytes.size() << " bytes was read";
                return false;
            }
            return true;
        };
        for (size_t bit = 0; bit < 8 * file.bytes.size(); ++bit) {
            std::string bytes = file.bytes;
            bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
            if (!refused(bytes, "bit " + std::to_string(bit) + " flipped")) break;
        }
        for (size_t size = 0; size < file.bytes.size(); ++size) {
            if (!refused(file.bytes.substr(0, size), "cut at " + std::to_string(size))) break;
        }
    }
    fs::remove(path);
}

// A body far larger than the scrambler reads at a time is summed whole: the
// file loads, and a bit flipped in its middle or in its last byte before the
// check is found.
TEST_F(BaseFiles, ALargeFileIsCheckedWhole) {
    TextTableEntryArray entries;
    for (int i = 0; i < 80; ++i) {
        TextTableEntry* entry = entries.AppendOne();
        entry->key = A(("MSG_Long" + std::to_string(i)).c_str());
        *entry->texts.AppendOne() =
            SharedString(std::string(1000, static_cast<char>('a' + i % 26)).c_str());
    }
    ASSERT_TRUE(WriteTextTableFile("large.hxs", entries));
    const std::string bytes = ReadAll("large.hxs");
    ASSERT_GT(bytes.size(), size_t{80000});
    TextTable table;
    ASSERT_TRUE(table.LoadFile("large.hxs"));
    EXPECT_EQ(table.EntryCount(), 80);
    for (const size_t at : {bytes.size() / 2, bytes.size() - kBaseFileCheckSize - 1}) {
        SCOPED_TRACE(at);
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        test_support::WriteBytes("flipped.hxs", flipped);
        TextTable other;
        BaseFileFault fault = BaseFileFault::kNone;
        EXPECT_FALSE(other.LoadFile("flipped.hxs", &fault));
        EXPECT_EQ(fault, BaseFileFault::kDamaged);
        EXPECT_EQ(other.EntryCount(), 0);
    }
}

// A base file as written before it carried a check (the archive alone) is
// refused as such, and so is one with bytes after its check; the data tool's
// reader refuses them too.
TEST_F(BaseFiles, AFileWithoutItsCheckOrWithBytesAfterItIsRefused) {
    TextTableEntryArray entries(1);
    entries[0].key = A("MSG_Old");
    *entries[0].texts.AppendOne() = SharedString("old");
    {
        FileStream file("old.hxs", true);
        ScrambleStream scrambled(file);
        Archive archive;
        archive.BeginWrite(scrambled);
        ASSERT_TRUE(WriteTextTableBody(archive, entries) && archive.FinishWrite());
        ASSERT_TRUE(file.Close());
    }
    ASSERT_TRUE(WriteTextTableFile("new.hxs", entries));
    const std::string checked = ReadAll("new.hxs");
    EXPECT_EQ(checked.size(), ReadAll("old.hxs").size() + kBaseFileCheckSize);
    test_support::WriteBytes("longer.hxs", checked + "x");

    const std::pair<const char*, BaseFileFault> cases[] = {
        {"old.hxs", BaseFileFault::kNoCheck},
        {"longer.hxs", BaseFileFault::kDamaged},
        {"missing.hxs", BaseFileFault::kCannotOpen},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        TextTable table;
        BaseFileFault fault = BaseFileFault::kNone;
        EXPECT_FALSE(table.LoadFile(path, &fault));
        EXPECT_EQ(fault, expected);
        EXPECT_EQ(table.EntryCount(), 0);
        TextTableEntryArray read;
        EXPECT_FALSE(ReadTextTableFile(path, read));
        EXPECT_EQ(read.Count(), 0);
    }
    TextTableEntryArray read;
    ASSERT_TRUE(ReadTextTableFile("new.hxs", read));
    ASSERT_EQ(read.Count(), 1);
    EXPECT_STREQ(read[0].texts[0].CStr(), "old");
}

// What the game start finds at the base files' paths of a source: each state
// that is no readable base file is named, with the file; a source without
// base files beside a whole one is fine.
TEST_F(BaseFiles, TheStartNamesEveryBaseFileThatIsNotThereWhole) {
    const fs::path hxf = "db/duskwold.hxf";
    const fs::path hxs = "db/duskwold.hxs";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reasons;
    };
    const Case cases[] = {
        {"whole", [] {}, ""},
        {"texts a link to a whole file",
         [&] {
             fs::rename(hxs, "db/texts");
             fs::create_symlink("texts", hxs);
         },
         ""},
        {"texts a pipe",
         [&] {
             fs::remove(hxs);
             ASSERT_EQ(mkfifo(hxs.c_str(), 0600), 0);
         },
         "the base file 'db/duskwold.hxs' is a pipe, not a file"},
        {"texts a folder",
         [&] {
             fs::remove(hxs);
             fs::create_directory(hxs);
         },
         "the base file 'db/duskwold.hxs' is a folder, not a file"},
        {"texts a dangling link",
         [&] {
             fs::remove(hxs);
             fs::create_symlink("gone.hxs", hxs);
         },
         "the base file 'db/duskwold.hxs' is a symbolic link to nothing"},
        {"records a link loop",
         [&] {
             fs::remove(hxf);
             fs::create_symlink("duskwold.hxf", hxf);
         },
         "the base file 'db/duskwold.hxf' is a loop of symbolic links"},
        {"texts missing", [&] { fs::remove(hxs); },
         "the base file 'db/duskwold.hxs' is missing beside 'db/duskwold.hxf'"},
        {"records missing", [&] { fs::remove(hxf); },
         "the base file 'db/duskwold.hxf' is missing beside 'db/duskwold.hxs'"},
        {"both missing",
         [&] {
             fs::remove(hxf);
             fs::remove(hxs);
         },
         "no database source holds the base files 'duskwold.hxf' and 'duskwold.hxs' (looked in "
         "'db', 'extra')"},
        {"texts' last bit flipped",
         [&] {
             std::string bytes = ReadAll(hxs);
             bytes.back() = static_cast<char>(bytes.back() ^ 0x80);
             test_support::WriteBytes(hxs, bytes);
         },
         "the base file 'db/duskwold.hxs' is damaged"},
        {"texts without their check",
         [&] { fs::resize_file(hxs, fs::file_size(hxs) - kBaseFileCheckSize); },
         "the base file 'db/duskwold.hxs' does not read (it ends without its check: it is cut "
         "short, or an older dbtool packed it; pack it again)"},
        {"no definition", [] { WritePair("db", 0, 3); },
         "the base file 'db/duskwold.hxf' gives no definition"},
        {"no text", [] { WritePair("db", 2, 0); }, "the base file 'db/duskwold.hxs' gives no text"},
        {"both damaged",
         [&] {
             fs::resize_file(hxf, 5);
             fs::resize_file(hxs, 5);
         },
         "the base files 'db/duskwold.hxf', 'db/duskwold.hxs' are damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("db");
        fs::create_directories("extra");
        WritePair("db", 2, 3);
        c.make();
        UseSources({"db", "extra"});
        const BaseDatabaseLoad load = LoadBaseDatabase();
        EXPECT_EQ(load.Reasons(), c.reasons);
        EXPECT_EQ(load.Whole(), *c.reasons == '\0');
        if (load.Whole()) {
            EXPECT_EQ(DbRegistry::ClassCount(), 2);
            EXPECT_EQ(TextTable::Global().EntryCount(), 3);
        }
        StorageRelease();
        DbRegistry::ClearClassList();
    }

    // A file that may not be read says why (the superuser reads it anyway).
    if (geteuid() != 0) {
        fs::remove_all("db");
        WritePair("db", 2, 3);
        fs::permissions(hxf, fs::perms::none);
        UseSources({"db"});
        EXPECT_EQ(LoadBaseDatabase().Reasons(),
                  "the base file 'db/duskwold.hxf' cannot be read: Permission denied");
        fs::permissions(hxf, fs::perms::owner_all);
    }
}

// The line that names the missing definition documents lists a few and counts
// the rest, each document and each record that needs one counted once; made
// in time that grows with the documents alone, so a database whose class
// folder is gone names all its records at once.
TEST_F(BaseFiles, ManyMissingDocumentsAreNamedInOneLineQuickly) {
    fs::create_directories("db");
    UseSources({"db"});
    const Atom script = A("Script");
    std::vector<MissingDocument> missing;
    constexpr int kRecords = 100000;
    for (int i = 0; i < kRecords; ++i) {
        const Atom record = A(("PRP_Many" + std::to_string(i)).c_str());
        for (const char* node : {"SCR_Open", "SCR_Shut"}) {
            const Atom name = A((node + std::to_string(i)).c_str());
            missing.push_back({record, script, name, A("Object")});
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string line = DescribeMissingDocuments(missing);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(line,
              "the class folder 'db/server/Script' is missing: the records 'PRP_Many0' (by its "
              "Object document), 'PRP_Many1' (by its Object document), 'PRP_Many2' (by its Object "
              "document), 'PRP_Many3' (by its Object document), 'PRP_Many4' (by its Object "
              "document), 'PRP_Many5' (by its Object document) and " +
                  std::to_string(kRecords - 6) +
                  " more need the Script documents 'SCR_Open0.hxm', 'SCR_Shut0.hxm', "
                  "'SCR_Open1.hxm', 'SCR_Shut1.hxm', 'SCR_Open2.hxm', 'SCR_Shut2.hxm' and " +
                  std::to_string(2 * kRecords - 6) + " more");
    EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
