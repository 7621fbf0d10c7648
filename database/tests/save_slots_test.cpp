#include "database/save_slots.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/archive.h"
#include "database/base_records.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/routine_entry.h"
#include "database/routine_scheduler.h"
#include "database/storage.h"
#include "database/text_table.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "platform/win/file_service.h"
#include "testing/at_scope_end.h"
#include "testing/failing_file_calls.h"
#include "testing/folder_log.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

using test_support::FolderLog;

class SaveSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DbRegistry::Reset();

        // The definitions, through a base file as the game reads them.
        const char* ids[] = {"CHA_Hero", "LOC_Village", "ITM_Sword"};
        const char* types[] = {"player", "location", "weapon"};
        DbGenericGenerator templates[3];
        DefinitionArray definitions;
        for (int i = 0; i < 3; ++i) {
            templates[i].SetId(A(ids[i]));
            templates[i].Type = A(types[i]);
            *definitions.AppendOne() = &templates[i];
        }
        const std::string base = Path("duskwold.hxf");
        ASSERT_TRUE(WriteBaseRecords(base.c_str(), definitions));
        ASSERT_TRUE(LoadBaseRecords(base.c_str()));
        ASSERT_EQ(DbRegistry::ClassCount(), 3);
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }

    std::string Path(const char* name) const { return (folder_ / name).string(); }
    SharedString SlotPath(const char* slot) const {
        SharedString slotFolder;
        EXPECT_TRUE(SlotFolder(SharedString(folder_.string().c_str()), slot, slotFolder));
        fs::create_directories(slotFolder.CStr());
        return slotFolder;
    }

    // A second base file with one character definition, CHA_Guard, for the
    // tests that give characters a generation of their own.
    void LoadGuardDefinition() {
        DbCharacterGenerator guard;
        guard.SetId(A("CHA_Guard"));
        guard.Type = A("character");
        DefinitionArray definitions;
        *definitions.AppendOne() = &guard;
        const std::string base = Path("guards.hxf");
        ASSERT_TRUE(WriteBaseRecords(base.c_str(), definitions));
        ASSERT_TRUE(LoadBaseRecords(base.c_str()));
    }

    // The characters' generation while it lives.
    struct Generation {
        explicit Generation(void (*generate)(DbCharacterGenerator&, DbObject*, int32_t, int32_t)) {
            GetCharacterGeneratorHooks().generate = generate;
        }
        ~Generation() { GetCharacterGeneratorHooks().generate = nullptr; }
        Generation(const Generation&) = delete;
        Generation& operator=(const Generation&) = delete;
    };

    static DbPlayer* Hero() {
        return static_cast<DbPlayer*>(DbFindOrCreate(ObjectHandle(A("CHA_Hero"), 0)));
    }

    // The hero with state in every kind of field.
    static DbPlayer* PlayHero() {
        DbPlayer* hero = Hero();
        EXPECT_NE(hero, nullptr);
        DbCreateInstance(A("ITM_Sword"), 0, 0);
        hero->Health = 42.5f;
        hero->InventoryCash = 7;
        hero->Title = A("TTL_Squire");
        hero->Location = DbFindOrCreate(ObjectHandle(A("LOC_Village"), 0));
        hero->Weapon = DbCreateInstance(A("ITM_Sword"), 0, 0);
        *hero->AbilityNames.AppendOne() = A("SKL_Defense");
        return hero;
    }

    test_support::TempFolder temp_{"save_slots_test"};
    const fs::path folder_ = temp_.Path();
    SharedString slot_;

private:
};

TEST_F(SaveSlotsTest, SavedRecordsComeBackWithTheirState) {
    DbPlayer* hero = PlayHero();
    const std::string path = Path("save.hxs");
    ASSERT_TRUE(SaveAllRecords(path.c_str()));
    hero->Health = 1.0f;
    hero->InventoryCash = 0;

    ASSERT_TRUE(LoadSavedRecords(path.c_str()));
    hero = static_cast<DbPlayer*>(DbFindObject(A("CHA_Hero"), 0));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->Health, 42.5f);
    EXPECT_EQ(hero->InventoryCash, 7);
    EXPECT_EQ(hero->Title, A("TTL_Squire"));
    ASSERT_NE(hero->Location, nullptr);
    EXPECT_EQ(hero->Location->Id(), A("LOC_Village"));
    ASSERT_NE(hero->Weapon, nullptr);
    EXPECT_EQ(hero->Weapon->Number(), 1);
    ASSERT_EQ(hero->AbilityNames.Count(), 1);
    EXPECT_EQ(hero->AbilityNames[0], A("SKL_Defense"));
    EXPECT_EQ(DbObjectCount(), 4);
}

TEST_F(SaveSlotsTest, UnreadableSaveTearsNothingDown) {
    DbPlayer* hero = PlayHero();
    const std::string path = Path("broken.hxs");
    std::ofstream(path, std::ios::binary) << "not an archive at all";
    EXPECT_FALSE(LoadSavedRecords(path.c_str()));
    EXPECT_FALSE(LoadSavedRecords(Path("missing.hxs").c_str()));
    EXPECT_EQ(DbFindObject(A("CHA_Hero"), 0), hero);
    EXPECT_EQ(hero->Health, 42.5f);
}

TEST_F(SaveSlotsTest, ReferenceToANegativeInstanceIsRefused) {
    struct Case {
        int32_t number;
        bool loads;
    };
    for (const Case c : {Case{-1, true}, Case{-5, false}}) {
        SCOPED_TRACE(c.number);
        // A save holding the hero whose "Location" names instance c.number.
        const std::string path = Path("hand.hxs");
        {
            FileStream file(path.c_str(), true);
            Archive archive;
            archive.BeginWrite(file);
            ArchiveRecord record;
            record.id = A("CHA_Hero");
            ArchiveRecord field;
            field.id = A("Location");
            field.extra = kTypeReference;
            ASSERT_TRUE(archive.BeginRecord(record) && archive.WriteInt32(0) &&
                        archive.BeginRecord(field) && archive.WriteInt32(c.number) &&
                        archive.WriteAtom(A("LOC_Village")) && archive.EndRecord(field) &&
                        archive.EndRecord(record) && archive.FinishWrite());
        }
        EXPECT_EQ(LoadSavedRecords(path.c_str()), c.loads);
        if (c.loads) {
            EXPECT_EQ(Hero()->Location, nullptr);
        }
    }
}

TEST_F(SaveSlotsTest, RecordSetStopsAtPlaces) {
    DbPlayer* hero = PlayHero();
    RecordArray start;
    *start.AppendOne() = hero;
    const std::string path = Path("EPI_TRAINING.hxs");
    ASSERT_TRUE(SaveRecordSet(path.c_str(), start));

    FileStream file(path.c_str(), false);
    Archive archive;
    ASSERT_TRUE(archive.OpenRead(file));
    std::vector<std::string> stored;
    ArchiveRecord header;
    while (archive.BeginRecord(header)) {
        stored.push_back(std::string(header.id.Text()) + "." + std::to_string(header.number));
        ASSERT_TRUE(archive.EndRecord(header));
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"CHA_Hero.0", "ITM_Sword.1"}));
}

TEST_F(SaveSlotsTest, SlotRoundTripsWithItsVisualPart) {
    DbPlayer* hero = PlayHero();
    const SharedString slot = SlotPath("mygame");
    auto writeVisual = [](Archive& archive) { return archive.WriteInt32(1234); };
    ASSERT_TRUE(SaveSlotFiles(slot, writeVisual));
    ASSERT_TRUE(SaveSlotFiles(slot, writeVisual));
    for (const char* name : {"save.hxs", "visual.hxs", "save.hxs.bkp", "visual.hxs.bkp"})
        EXPECT_TRUE(fs::exists(slot.Concat(name).CStr())) << name;

    hero->InventoryCash = 0;
    int32_t seen = 0;
    EXPECT_EQ(LoadSlotFiles(slot, [&](Archive& archive) { return archive.ReadInt32(seen); }),
              SlotLoad::kLoaded);
    EXPECT_EQ(seen, 1234);
    EXPECT_EQ(Hero()->InventoryCash, 7);
}

TEST_F(SaveSlotsTest, SlotWithoutBothFilesLoadsNothing) {
    DbPlayer* hero = PlayHero();
    const SharedString slot = SlotPath("");
    ASSERT_TRUE(SaveSlotFiles(slot, nullptr));
    fs::remove(slot.Concat("visual.hxs").CStr());
    hero->InventoryCash = 3;

    bool visualRead = false;
    EXPECT_EQ(LoadSlotFiles(slot,
                            [&](Archive&) {
                                visualRead = true;
                                return true;
                            }),
              SlotLoad::kMissing);
    EXPECT_FALSE(visualRead);
    // Not even "save.hxs" was read: the same record, with its changed state.
    EXPECT_EQ(DbFindObject(A("CHA_Hero"), 0), hero);
    EXPECT_EQ(hero->InventoryCash, 3);

    // Both files there, but the records file broken: reported, nothing torn down.
    ASSERT_TRUE(SaveSlotFiles(slot, nullptr));
    std::ofstream(slot.Concat("save.hxs").CStr(), std::ios::binary) << "junk";
    EXPECT_EQ(LoadSlotFiles(slot, nullptr), SlotLoad::kDamaged);
    EXPECT_EQ(DbFindObject(A("CHA_Hero"), 0), hero);
}

TEST_F(SaveSlotsTest, ASaveThatFailsLeavesTheFilesBeforeIt) {
    PlayHero();
    const SharedString slot = SlotPath("mygame");
    ASSERT_TRUE(SaveSlotFiles(slot, [](Archive& archive) { return archive.WriteInt32(1234); }));
    const std::string visual = slot.Concat("visual.hxs").CStr();
    const auto before = fs::file_size(visual);

    EXPECT_FALSE(SaveSlotFiles(slot, [](Archive& archive) {
        archive.WriteInt32(5678);
        return false;
    }));
    // The earlier file is whole (no half-written one took its place), and
    // nothing of the failed save is left over.
    EXPECT_EQ(fs::file_size(visual), before);
    int32_t seen = 0;
    EXPECT_EQ(LoadSlotFiles(slot, [&](Archive& archive) { return archive.ReadInt32(seen); }),
              SlotLoad::kLoaded);
    EXPECT_EQ(seen, 1234);
    EXPECT_FALSE(fs::exists(visual + ".tmp"));
}

// A pipe in the place of a slot's file is refused, never waited on or replaced.
TEST_F(SaveSlotsTest, APipeInThePlaceOfASlotFileIsRefused) {
    PlayHero();
    const SharedString slot = SlotPath("piped");
    ASSERT_TRUE(SaveSlotFiles(slot, [](Archive& archive) { return archive.WriteInt32(1); }));
    ASSERT_TRUE(SaveSlotFiles(slot, [](Archive& archive) { return archive.WriteInt32(1); }));
    for (const char* name : {"save.hxs", "visual.hxs.bkp"}) {
        const std::string file = slot.Concat(name).CStr();
        ASSERT_TRUE(fs::remove(file));
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        std::string error;
        EXPECT_FALSE(SaveSlotFiles(
            slot, [](Archive& archive) { return archive.WriteInt32(2); }, nullptr, &error));
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_fifo(file));
        ASSERT_TRUE(fs::remove(file));
    }
}

// Each save keeps the files before it under their ".bkp" names: the earlier
// save's bytes, as files of their own (writing into the newer file leaves the
// backup as it is). A save that fails changes nothing, and a latest copy that
// is not the save its sums name never becomes the backup; nothing of the
// saves' making is left over in the folder.
TEST_F(SaveSlotsTest, BackupsHoldTheSaveBefore) {
    DbPlayer* hero = PlayHero();
    const SharedString slot = SlotPath("mygame");
    auto file = [&](const char* name) { return std::string(slot.Concat(name).CStr()); };
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto visual = [](int32_t value) {
        return [value](Archive& archive) { return archive.WriteInt32(value); };
    };
    auto failing = [](Archive& archive) {
        archive.WriteInt32(-1);
        return false;
    };

    ASSERT_TRUE(SaveSlotFiles(slot, visual(1)));
    const std::string firstRecords = bytes(file("save.hxs"));
    const std::string firstVisual = bytes(file("visual.hxs"));
    hero->InventoryCash = 99;
    ASSERT_TRUE(SaveSlotFiles(slot, visual(2)));
    EXPECT_EQ(bytes(file("save.hxs.bkp")), firstRecords);
    EXPECT_EQ(bytes(file("visual.hxs.bkp")), firstVisual);
    EXPECT_EQ(CheckSlotCopy(slot, SlotCopy::kBackup, true), SlotCheck::kWhole);
    const std::string secondRecords = bytes(file("save.hxs"));
    EXPECT_NE(secondRecords, firstRecords);

    // A save whose visual part fails: every file as it was.
    const std::string secondVisual = bytes(file("visual.hxs"));
    std::string error;
    EXPECT_FALSE(SaveSlotFiles(slot, failing, nullptr, &error));
    EXPECT_NE(error.find("visual.hxs"), std::string::npos) << error;
    EXPECT_EQ(bytes(file("save.hxs")), secondRecords);
    EXPECT_EQ(bytes(file("visual.hxs")), secondVisual);
    EXPECT_EQ(bytes(file("save.hxs.bkp")), firstRecords);
    EXPECT_EQ(bytes(file("visual.hxs.bkp")), firstVisual);

    // Written over in place, the latest is no save: the backup stays, and the
    // files written over are kept aside, not renamed over.
    std::ofstream(file("save.hxs"), std::ios::binary) << "written over";
    EXPECT_EQ(CheckSlotCopy(slot, SlotCopy::kLatest, false), SlotCheck::kNotWhole);
    EXPECT_EQ(bytes(file("save.hxs.bkp")), firstRecords);
    SlotCopySetAside setAside;
    ASSERT_TRUE(SaveSlotFiles(slot, visual(3), &setAside));
    EXPECT_EQ(std::string(setAside.file.CStr()), file("save.hxs"));
    EXPECT_TRUE(setAside.missing.IsEmpty());
    EXPECT_TRUE(setAside.moved);
    EXPECT_STREQ(setAside.keptAs.CStr(), "save.hxs.damaged, visual.hxs.damaged");
    EXPECT_EQ(bytes(file("save.hxs.damaged")), "written over");
    EXPECT_EQ(bytes(file("visual.hxs.damaged")), secondVisual);
    EXPECT_EQ(bytes(file("save.hxs.bkp")), firstRecords);
    EXPECT_EQ(bytes(file("visual.hxs.bkp")), firstVisual);
    // The next one keeps the third as its backup.
    const std::string thirdRecords = bytes(file("save.hxs"));
    ASSERT_TRUE(SaveSlotFiles(slot, visual(4)));
    EXPECT_EQ(bytes(file("save.hxs.bkp")), thirdRecords);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(slot.CStr()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"save.hxs", "save.hxs.bkp", "save.hxs.damaged", "save.sum",
                                        "save.sum.bkp", "save.sum.damaged", "visual.hxs",
                                        "visual.hxs.bkp", "visual.hxs.damaged"}));
}

// A symbolic link in the place of a latest file: the save after it makes the
// backup a regular file of the bytes the link leads to, so that what the link
// leads to later is no part of the backup; a backup that is a link is put in
// place as such a file too.
TEST_F(SaveSlotsTest, ABackupOfALinkIsAFileOfItsOwn) {
    PlayHero();
    const SharedString slot = SlotPath("linked");
    auto file = [&](const char* name) { return fs::path(slot.Concat(name).CStr()); };
    auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto visual = [](Archive& archive) { return archive.WriteInt32(1); };
    ASSERT_TRUE(SaveSlotFiles(slot, visual));
    const fs::path outside = folder_ / "outside.hxs";
    fs::rename(file("save.hxs"), outside);
    fs::create_symlink(outside, file("save.hxs"));
    const std::string saved = bytes(outside);

    ASSERT_TRUE(SaveSlotFiles(slot, visual));
    EXPECT_FALSE(fs::is_symlink(file("save.hxs.bkp")));
    EXPECT_TRUE(fs::is_regular_file(file("save.hxs.bkp")));
    EXPECT_EQ(bytes(file("save.hxs.bkp")), saved);
    EXPECT_FALSE(fs::is_symlink(file("save.hxs"))) << "the link replaced, never written through";
    EXPECT_EQ(bytes(outside), saved);
    test_support::WriteBytes(outside, "changed outside");
    EXPECT_EQ(CheckSlotCopy(slot, SlotCopy::kBackup, true), SlotCheck::kWhole);

    // The backup a link: put in place, the latest copy is a file of its own.
    test_support::WriteBytes(outside, saved);
    fs::remove(file("save.hxs.bkp"));
    fs::create_symlink(outside, file("save.hxs.bkp"));
    ASSERT_TRUE(SetSlotFilesAside(slot, SlotCopy::kLatest));
    ASSERT_TRUE(RestoreSlotBackup(slot));
    EXPECT_FALSE(fs::is_symlink(file("save.hxs")));
    EXPECT_EQ(bytes(file("save.hxs")), saved);
    EXPECT_EQ(CheckSlotCopy(slot, SlotCopy::kLatest, true), SlotCheck::kWhole);
}

// The save of the slot that holds 2 (its backup 1) is stopped before each of
// its steps in turn, as a crash would stop it, from a slot with sums and from
// one saved before them. Whatever the step, the latest copy loads the whole
// new save or the whole save before (a stop among its renames is completed),
// never a pair of two saves, and the backup the save before the latest's; a
// whole save after it works.
TEST_F(SaveSlotsTest, ASaveStoppedBetweenAnyTwoStepsLeavesOneWholeSave) {
    PlayHero();
    // The hero's cash and the visual part both hold the save's number.
    auto save = [&](int32_t n) {
        Hero()->InventoryCash = n;
        return SaveSlotFiles(slot_, [n](Archive& archive) { return archive.WriteInt32(n); });
    };
    // The save a copy loads: its number when both files agree, -1 when the copy
    // does not load, -2 for a pair of two saves.
    auto loaded = [&](SlotCopy copy) {
        int32_t seen = -1;
        if (LoadSlotFiles(
                slot_, [&](Archive& archive) { return archive.ReadInt32(seen); }, copy) !=
            SlotLoad::kLoaded) {
            return -1;
        }
        return Hero()->InventoryCash == seen ? seen : -2;
    };
    for (const bool withSums : {true, false}) {
        int stoppedSaves = 0;
        for (int stopAt = 0;; ++stopAt) {
            SCOPED_TRACE(std::string(withSums ? "with sums" : "without sums") + ", step " +
                         std::to_string(stopAt));
            fs::remove_all(folder_ / "unit");
            slot_ = SlotPath("unit");
            ASSERT_TRUE(save(1));
            ASSERT_TRUE(save(2));
            if (!withSums) {
                fs::remove(slot_.Concat("save.sum").CStr());
                fs::remove(slot_.Concat("save.sum.bkp").CStr());
            }
            bool stopped = false;
            SetSlotSaveStop([&](int step) { return !(stopped = step == stopAt); });
            const bool saved = save(3);
            SetSlotSaveStop(nullptr);
            if (!stopped) {
                ASSERT_TRUE(saved);
                EXPECT_EQ(loaded(SlotCopy::kLatest), 3);
                break;
            }
            ++stoppedSaves;
            // A stop among the renames is completed by the load.
            const int latest = loaded(SlotCopy::kLatest);
            EXPECT_TRUE(latest == 3 || latest == 2) << latest;
            const int backup = loaded(SlotCopy::kBackup);
            EXPECT_TRUE(latest == 3 ? backup == 2 : backup == 1 || backup == 2) << backup;
            // The leftovers of the stopped save are no hindrance.
            ASSERT_TRUE(save(4));
            EXPECT_EQ(loaded(SlotCopy::kLatest), 4);
            EXPECT_EQ(loaded(SlotCopy::kBackup), latest);
        }
        EXPECT_GE(stoppedSaves, 9);
    }
}

// Each file of a save is written once, under its staged name, and flushed to
// the disk; the folder is flushed; then the renames, the backup's before the
// latest's and each copy's sums before its files; then the folder is flushed
// again. Nothing else is made in the folder.
TEST_F(SaveSlotsTest, ASaveWritesEachFileOnceAndFlushesTheFolderBeforeAndAfterItsRenames) {
    PlayHero();
    const SharedString slot = SlotPath("logged");
    auto visual = [](Archive& archive) { return archive.WriteInt32(5); };
    const std::vector<std::string> staging = {"made save.hxs.new",   "flush save.hxs.new",
                                              "made visual.hxs.new", "flush visual.hxs.new",
                                              "made save.sum.new",   "flush save.sum.new"};
    const std::vector<std::string> latestRenames = {
        "save.sum.new -> save.sum", "save.hxs.new -> save.hxs", "visual.hxs.new -> visual.hxs"};
    auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the first save", joined({staging, {"flush folder"}, latestRenames, {"flush folder"}})},
        {"a save with the one before as its backup",
         joined({staging,
                 {"made save.sum.bkp.new", "flush save.sum.bkp.new", "made save.hxs.bkp.new",
                  "made visual.hxs.bkp.new", "flush folder", "save.sum.bkp.new -> save.sum.bkp",
                  "save.hxs.bkp.new -> save.hxs.bkp", "visual.hxs.bkp.new -> visual.hxs.bkp"},
                 latestRenames,
                 {"flush folder"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderLog log(slot.CStr(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
        ASSERT_TRUE(SaveSlotFiles(slot, visual));
        EXPECT_EQ(log.Take(), c.log);
    }
}

// A load reads the copy's sums once and each of its files twice: once for
// its checksum, once for its records. A copy stopped among its renames is
// completed on the way, each staged file read once.
TEST_F(SaveSlotsTest, ALoadChecksTheCopyOnce) {
    PlayHero();
    auto visual = [](int32_t value) {
        return [value](Archive& archive) { return archive.WriteInt32(value); };
    };
    auto opens = [](std::vector<std::string> lines) {
        std::map<std::string, int> counts;
        for (const std::string& line : lines) {
            if (line.rfind("open ", 0) == 0) ++counts[line.substr(5)];
        }
        return counts;
    };
    struct Case {
        const char* name;
        int stopAt;  // the save's step it is stopped at (-1: none)
        std::map<std::string, int> opens;
    };
    const Case cases[] = {
        {"a whole copy", -1, {{"save.sum", 1}, {"save.hxs", 2}, {"visual.hxs", 2}}},
        // Stopped before the records' rename: the sums name the staged files.
        {"a copy stopped among its renames",
         10,
         {{"save.sum", 1},
          {"save.hxs", 2},
          {"save.hxs.new", 1},
          {"visual.hxs", 2},
          {"visual.hxs.new", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SharedString slot = SlotPath(c.stopAt < 0 ? "whole" : "cut");
        Hero()->InventoryCash = 1;
        ASSERT_TRUE(SaveSlotFiles(slot, visual(1)));
        Hero()->InventoryCash = 2;
        SetSlotSaveStop([&](int step) { return step != c.stopAt; });
        const bool saved = SaveSlotFiles(slot, visual(2));
        SetSlotSaveStop(nullptr);
        ASSERT_EQ(saved, c.stopAt < 0);
        Hero()->InventoryCash = 0;

        FolderLog log(slot.CStr(), IN_OPEN);
        int32_t seen = 0;
        EXPECT_EQ(LoadSlotFiles(slot, [&](Archive& archive) { return archive.ReadInt32(seen); }),
                  SlotLoad::kLoaded);
        EXPECT_EQ(opens(log.Take()), c.opens);
        EXPECT_EQ(seen, 2);
        EXPECT_EQ(Hero()->InventoryCash, 2);
    }
}

// A disk that fills at any write of the save, or one that is full for real,
// or read-only: the save fails with the system's reason and every file of the
// slot, the backup's too, keeps its bytes; nothing is left over.
TEST_F(SaveSlotsTest, ASaveOnAFullDiskLeavesEveryFileAsItWas) {
    PlayHero();
    auto visual = [](int32_t value) {
        return [value](Archive& archive) { return archive.WriteInt32(value); };
    };
    auto contents = [](const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    };
    slot_ = SlotPath("full");
    ASSERT_TRUE(SaveSlotFiles(slot_, visual(1)));
    ASSERT_TRUE(SaveSlotFiles(slot_, visual(2)));
    const auto before = contents(slot_.CStr());
    int faults = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        SetSlotWriteFault(n);
        std::string error;
        const bool saved = SaveSlotFiles(slot_, visual(3), nullptr, &error);
        SetSlotWriteFault(0);
        if (saved) break;
        ++faults;
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        EXPECT_EQ(contents(slot_.CStr()), before);
    }
    EXPECT_GE(faults, 3);

    // The same when a write, a flush to the disk or a close of the file calls
    // fails. Only a failed flush of the folder after the last rename (the
    // sixth flush: four files, the folder before the renames, the folder after
    // them) finds the new save in place, whole.
    bool callsSaved = false;
    std::string callsError;
    const int points = test_support::ForEachFullDiskPoint(
        [&] {
            callsError.clear();
            fs::remove_all(slot_.CStr());
            fs::create_directories(slot_.CStr());
            for (const auto& [name, bytes] : before)
                std::ofstream(fs::path(slot_.CStr()) / name, std::ios::binary) << bytes;
        },
        [&] { callsSaved = SaveSlotFiles(slot_, visual(3), nullptr, &callsError); },
        [&](test_support::FileCall kind, int n) {
            SCOPED_TRACE(test_support::FileCallName(kind) + " " + std::to_string(n));
            EXPECT_FALSE(callsSaved);
            EXPECT_NE(callsError.find("No space left on device"), std::string::npos) << callsError;
            if (kind == test_support::FileCall::kFlush && n == 6) {
                EXPECT_EQ(CheckSlotCopy(slot_, SlotCopy::kLatest, true), SlotCheck::kWhole);
                EXPECT_EQ(contents(slot_.CStr()).size(), before.size());
            } else {
                EXPECT_EQ(contents(slot_.CStr()), before);
            }
        });
    EXPECT_GE(points, 14);  // four files written and closed, each flushed, and the folder twice

    // A small file system of its own, filled to the last byte.
    const fs::path mount = folder_ / "tmpfs";
    fs::create_directories(mount);
    if (std::system(
            ("mount -t tmpfs -o size=256k tmpfs '" + mount.string() + "' 2>/dev/null").c_str()) !=
        0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const test_support::AtScopeEnd unmount(
        [&] { (void)std::system(("umount '" + mount.string() + "'").c_str()); });
    slot_ = SharedString((mount.string() + "/").c_str());
    ASSERT_TRUE(SaveSlotFiles(slot_, visual(1)));
    ASSERT_TRUE(SaveSlotFiles(slot_, visual(2)));
    const auto full = contents(mount);
    {
        std::ofstream filler(mount / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    // The filler takes what the page it ended in left over too.
    for (int i = 0; i < 64; ++i)
        std::ofstream(mount / ("filler" + std::to_string(i)), std::ios::binary) << "x";
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_FALSE(SaveSlotFiles(slot_, visual(3), nullptr, &error));
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        auto now = contents(mount);
        for (auto it = now.begin(); it != now.end();) {
            it = it->first.rfind("filler", 0) == 0 ? now.erase(it) : std::next(it);
        }
        EXPECT_EQ(now, full);
    }

    // Room again, but the file system read-only: the reason is the system's.
    for (const auto& entry : contents(mount)) {
        if (entry.first.rfind("filler", 0) == 0) fs::remove(mount / entry.first);
    }
    const auto whole = contents(mount);
    ASSERT_EQ(std::system(("mount -o remount,ro '" + mount.string() + "'").c_str()), 0);
    std::string error;
    EXPECT_FALSE(SaveSlotFiles(slot_, visual(3), nullptr, &error));
    EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
    EXPECT_EQ(contents(mount), whole);
}

// A last save that lost one of its two files is no save before the next one:
// its lone file is set aside before the save, never copied over the backups
// (which stay the last whole save) nor written over by the save after it.
// While it cannot be set aside, nothing is saved.
TEST_F(SaveSlotsTest, TheLoneFileOfAnIncompleteSaveOutlivesTheSavesAfterIt) {
    PlayHero();
    auto bytes = [](const SharedString& path) {
        std::ifstream in(path.CStr(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto visual = [](int32_t value) {
        return [value](Archive& archive) { return archive.WriteInt32(value); };
    };
    struct Case {
        const char* slot;
        const char* lost;
        const char* lone;
    };
    for (const Case& c :
         {Case{"a", "visual.hxs", "save.hxs"}, Case{"b", "save.hxs", "visual.hxs"}}) {
        SCOPED_TRACE(c.lost);
        const SharedString slot = SlotPath(c.slot);
        ASSERT_TRUE(SaveSlotFiles(slot, visual(1)));
        const std::string firstRecords = bytes(slot.Concat("save.hxs"));
        const std::string firstVisual = bytes(slot.Concat("visual.hxs"));
        ASSERT_TRUE(SaveSlotFiles(slot, visual(2)));
        const std::string lone = bytes(slot.Concat(c.lone));
        fs::remove(slot.Concat(c.lost).CStr());
        PartialSlotCopy partial = FindPartialSlotCopy(slot);
        EXPECT_STREQ(partial.lone.CStr(), slot.Concat(c.lone).CStr());
        EXPECT_STREQ(partial.missing.CStr(), slot.Concat(c.lost).CStr());
        EXPECT_FALSE(FindPartialSlotCopy(slot, SlotCopy::kBackup).IsPartial());

        SlotCopySetAside setAside;
        ASSERT_TRUE(SaveSlotFiles(slot, visual(3), &setAside));
        EXPECT_STREQ(setAside.file.CStr(), partial.lone.CStr());
        EXPECT_STREQ(setAside.missing.CStr(), partial.missing.CStr());
        EXPECT_STREQ(setAside.keptAs.CStr(), (std::string(c.lone) + ".damaged").c_str());
        EXPECT_EQ(bytes(slot.Concat("save.hxs.bkp")), firstRecords);
        EXPECT_EQ(bytes(slot.Concat("visual.hxs.bkp")), firstVisual);
        const std::string thirdRecords = bytes(slot.Concat("save.hxs"));
        SlotCopySetAside none;
        ASSERT_TRUE(SaveSlotFiles(slot, visual(4), &none));
        EXPECT_FALSE(none.Happened());
        EXPECT_EQ(bytes(slot.Concat("save.hxs.bkp")), thirdRecords);
        EXPECT_EQ(bytes(slot.Concat(c.lone).Concat(".damaged")), lone);
        EXPECT_FALSE(FindPartialSlotCopy(slot).IsPartial());
    }

    // Every name to set the lone file aside under is taken: the slot's files
    // stay as they are.
    const SharedString slot = SlotPath("full");
    ASSERT_TRUE(SaveSlotFiles(slot, visual(1)));
    ASSERT_TRUE(SaveSlotFiles(slot, visual(2)));
    fs::remove(slot.Concat("visual.hxs").CStr());
    const std::string records = bytes(slot.Concat("save.hxs"));
    const std::string backup = bytes(slot.Concat("save.hxs.bkp"));
    std::ofstream(slot.Concat("save.hxs.damaged").CStr()) << "taken";
    for (int n = 2; n <= 100; ++n)
        std::ofstream(slot.Concat(("save.hxs.damaged." + std::to_string(n)).c_str()).CStr())
            << "taken";
    SlotCopySetAside setAside;
    EXPECT_FALSE(SaveSlotFiles(slot, visual(3), &setAside));
    EXPECT_STREQ(setAside.file.CStr(), slot.Concat("save.hxs").CStr());
    EXPECT_TRUE(setAside.keptAs.IsEmpty());
    EXPECT_EQ(bytes(slot.Concat("save.hxs")), records);
    EXPECT_EQ(bytes(slot.Concat("save.hxs.bkp")), backup);
    EXPECT_FALSE(fs::exists(slot.Concat("visual.hxs").CStr()));
}

TEST_F(SaveSlotsTest, ASnapshotBringsTheGameBack) {
    DbPlayer* hero = PlayHero();
    SlotSnapshot snapshot;
    EXPECT_EQ(snapshot.Restore(nullptr), SlotLoad::kMissing);
    ASSERT_TRUE(snapshot.Take([](Archive& archive) { return archive.WriteInt32(99); }));
    hero->InventoryCash = 0;
    DbCreateInstance(A("ITM_Sword"), 0, 0);

    int32_t seen = 0;
    EXPECT_EQ(snapshot.Restore([&](Archive& archive) { return archive.ReadInt32(seen); }),
              SlotLoad::kLoaded);
    EXPECT_EQ(seen, 99);
    EXPECT_EQ(Hero()->InventoryCash, 7);
    EXPECT_EQ(DbObjectCount(), 4);
}

// A character generation that makes a record of another family from its
// item list and destroys it at once, as the rules' generation does.
void MakeAndDropAPlace(DbCharacterGenerator&, DbObject*, int32_t, int32_t) {
    if (DbObject* place = DbCreateInstance(A("LOC_Village"), 0, 0))
        DbDestroyObject(place->Id(), place->Number());
}

// Every record, field and value of these saves reads, yet their load fails
// once the live records are gone, on a reference that finds no record: the
// load makes the records references name, and what it makes decides it. The
// snapshot taken before the load is what brings the game back.
TEST_F(SaveSlotsTest, AWholeSaveThatFailsWhileItLoadsIsUndoneByTheSnapshot) {
    // A guard whose generation makes a place, LOC_Village.0 at the load (its
    // first place), and destroys it.
    LoadGuardDefinition();
    const Generation generation(&MakeAndDropAPlace);

    struct Reference {
        const char* field;
        const char* id;
    };
    struct Case {
        const char* name;
        std::vector<Reference> references;  // the hero's, each to instance 0
    };
    const Case cases[] = {
        {"a record that no definition makes", {{"Location", "LOC_Nowhere"}}},
        {"a record that the load made and destroyed",
         {{"DamageEnemy", "CHA_Guard"}, {"Location", "LOC_Village"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbRegistry::Reset();
        PlayHero();
        SlotSnapshot snapshot;
        ASSERT_TRUE(snapshot.Take(nullptr));
        const std::string path = Path("whole.hxs");
        {
            FileStream file(path.c_str(), true);
            Archive archive;
            archive.BeginWrite(file);
            ArchiveRecord record;
            record.id = A("CHA_Hero");
            ASSERT_TRUE(archive.BeginRecord(record) && archive.WriteInt32(0));
            for (const Reference& reference : c.references) {
                ArchiveRecord field;
                field.id = A(reference.field);
                field.extra = kTypeReference;
                ASSERT_TRUE(archive.BeginRecord(field) && archive.WriteInt32(0) &&
                            archive.WriteAtom(A(reference.id)) && archive.EndRecord(field));
            }
            ASSERT_TRUE(archive.EndRecord(record) && archive.FinishWrite());
        }
        EXPECT_FALSE(LoadSavedRecords(path.c_str()));
        EXPECT_EQ(DbFindObject(A("ITM_Sword"), 1), nullptr) << "the game was torn down";

        EXPECT_EQ(snapshot.Restore(nullptr), SlotLoad::kLoaded);
        DbPlayer* hero = static_cast<DbPlayer*>(DbFindObject(A("CHA_Hero"), 0));
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->Health, 42.5f);
        ASSERT_NE(hero->Location, nullptr);
        EXPECT_EQ(hero->Location->Id(), A("LOC_Village"));
        ASSERT_NE(hero->Weapon, nullptr);
        EXPECT_EQ(hero->Weapon->Number(), 1);
        EXPECT_EQ(DbObjectCount(), 4);
    }
}

// A character generation that draws from the random generator, as the rules'
// item and stat generation do.
int32_t generationDraws = 0;
void DrawOnce(DbCharacterGenerator&, DbObject*, int32_t, int32_t) {
    Random();
    ++generationDraws;
}

// What a failed load goes back to is a load of the game as it was saved: its
// records are made from their templates again, with their generation's
// draws, in the order of the save. A snapshot's restore gives the game, the
// registry's order and the random generator's state that loading a save
// file written at the same moment gives.
TEST_F(SaveSlotsTest, ARestoredSnapshotIsTheLoadOfTheSameSave) {
    LoadGuardDefinition();
    const Generation generation(&DrawOnce);

    const uint32_t outerState = RandomState();
    const test_support::AtScopeEnd restore([outerState] { SetRandomState(outerState); });
    SeedRandom(5);
    DbCreateInstance(A("CHA_Guard"), 0, 0);
    PlayHero();
    DbCreateInstance(A("CHA_Guard"), 0, 0);
    const std::string file = Path("same.hxs");
    ASSERT_TRUE(SaveAllRecords(file.c_str()));
    SlotSnapshot snapshot;
    ASSERT_TRUE(snapshot.Take(nullptr));
    const uint32_t before = RandomState();

    struct Game {
        uint32_t randomState;
        std::vector<std::pair<Atom, int32_t>> order;
        std::string saved;
    };
    const auto game = [this](const char* name) {
        Game g{RandomState(), {}, {}};
        for (int32_t i = 0; i < DbObjectCount(); ++i)
            g.order.emplace_back(DbObjectAt(i)->Id(), DbObjectAt(i)->Number());
        const std::string path = Path(name);
        EXPECT_TRUE(SaveAllRecords(path.c_str()));
        std::ifstream in(path, std::ios::binary);
        g.saved.assign(std::istreambuf_iterator<char>(in), {});
        return g;
    };

    generationDraws = 0;
    ASSERT_TRUE(LoadSavedRecords(file.c_str()));
    const Game loaded = game("loaded.hxs");
    EXPECT_EQ(generationDraws, 2) << "each guard is made from its template again";
    EXPECT_NE(loaded.randomState, before);

    // The game changes and the generator moves on, as a failed load leaves them.
    DbCreateInstance(A("CHA_Guard"), 0, 0);
    Hero()->InventoryCash = 0;
    SetRandomState(before);
    generationDraws = 0;
    ASSERT_EQ(snapshot.Restore(nullptr), SlotLoad::kLoaded);
    const Game restored = game("restored.hxs");
    EXPECT_EQ(generationDraws, 2);
    EXPECT_EQ(restored.randomState, loaded.randomState);
    EXPECT_EQ(restored.order, loaded.order);
    EXPECT_TRUE(restored.saved == loaded.saved);
    EXPECT_EQ(Hero()->InventoryCash, 7);
}

// What a load's making of the saved records and the going of the running
// game's routines leave, in order.
std::vector<std::string> loadEvents;
void NoteMade(DbCharacterGenerator&, DbObject* record, int32_t, int32_t) {
    loadEvents.push_back("made " + std::to_string(record->Number()) + " among " +
                         std::to_string(DbObjectCount()) + ", " +
                         std::to_string(GetRoutineScheduler().Count()) + " routines running");
}

// A load replaces the running game before it makes the first saved record:
// the running game's routines are cleared and its records are gone by then,
// so nothing their going does meets the loaded records.
TEST_F(SaveSlotsTest, ALoadEndsTheRunningGameBeforeItMakesTheSavedRecords) {
    LoadGuardDefinition();
    DbObject* guards[2];
    guards[0] = DbCreateInstance(A("CHA_Guard"), 0, 0);
    PlayHero();
    guards[1] = DbCreateInstance(A("CHA_Guard"), 0, 0);
    ASSERT_EQ(DbObjectCount(), 6);
    const std::string file = Path("game.hxs");
    ASSERT_TRUE(SaveAllRecords(file.c_str()));
    // The running guards keep watch.
    RoutineTable watch(1);
    watch[0].key = A("watch");
    for (DbObject* guard : guards) {
        SetRoutineTable(guard, watch);
        ASSERT_NE(GetRoutineScheduler().Start(guard, A("watch")), nullptr);
    }

    const Generation generation(&NoteMade);
    loadEvents.clear();
    ASSERT_TRUE(LoadSavedRecords(file.c_str()));
    EXPECT_EQ(loadEvents, (std::vector<std::string>{"made 0 among 1, 0 routines running",
                                                    "made 1 among 6, 0 routines running"}));
    EXPECT_EQ(DbObjectCount(), 6);
}

TEST_F(SaveSlotsTest, DamagedFilesAreSetAsideUnderNewNames) {
    PlayHero();
    const SharedString slot = SlotPath("");
    ASSERT_TRUE(SaveSlotFiles(slot, nullptr));
    ASSERT_TRUE(SaveSlotFiles(slot, nullptr));
    std::ofstream(slot.Concat("save.hxs").CStr(), std::ios::binary) << "junk";
    std::ofstream(slot.Concat("save.hxs.damaged").CStr(), std::ios::binary) << "older";
    SharedString damaged;
    ASSERT_EQ(LoadSlotFiles(slot, nullptr, SlotCopy::kLatest, &damaged), SlotLoad::kDamaged);
    EXPECT_STREQ(damaged.CStr(), SlotFilePath(slot, "save.hxs").CStr());

    SharedString names;
    EXPECT_TRUE(SetSlotFilesAside(slot, SlotCopy::kLatest, &names));
    EXPECT_STREQ(names.CStr(), "save.hxs.damaged.2, visual.hxs.damaged");
    EXPECT_FALSE(SlotFilesExist(slot));
    EXPECT_TRUE(SlotFilesExist(slot, SlotCopy::kBackup));
    EXPECT_EQ(fs::file_size(slot.Concat("save.hxs.damaged.2").CStr()), 4u);
    EXPECT_EQ(fs::file_size(slot.Concat("save.hxs.damaged").CStr()), 5u);

    EXPECT_TRUE(RestoreSlotBackup(slot));
    EXPECT_EQ(LoadSlotFiles(slot, nullptr), SlotLoad::kLoaded);
    EXPECT_TRUE(SlotFilesExist(slot, SlotCopy::kBackup));
}

// A slot is not judged when it cannot be: without definitions (its records
// could not be made) and while one of its files cannot be read (here the open
// made to fail, as another user's file fails for a player who is not root),
// the load answers kRefused with the reason, reads and sets aside nothing,
// and leaves the live records; a save into the slot refuses and writes
// nothing. Readable again, the slot loads.
TEST_F(SaveSlotsTest, ASlotThatCannotBeJudgedIsRefusedAndLeftAsItIs) {
    DbPlayer* hero = PlayHero();
    const SharedString slot = SlotPath("mygame");
    ASSERT_TRUE(SaveSlotFiles(slot, nullptr));
    ASSERT_TRUE(SaveSlotFiles(slot, nullptr));
    auto listing = [&] {
        std::map<std::string, uintmax_t> files;
        for (const auto& entry : fs::directory_iterator(slot.CStr()))
            files[entry.path().filename().string()] = entry.file_size();
        return files;
    };
    const auto before = listing();
    hero->Health = 7.0f;

    for (const char* name : {"save.hxs", "visual.hxs.bkp", "save.sum", "save.sum.bkp"}) {
        SCOPED_TRACE(name);
        const std::string unreadable = slot.Concat(name).CStr();
        SetSlotReadFault([&](const std::string& path) { return path == unreadable ? EACCES : 0; });
        const test_support::AtScopeEnd noFault([] { SetSlotReadFault(nullptr); });
        std::string why;
        EXPECT_TRUE(FindUnreadableSlotFile(slot, &why));
        EXPECT_EQ(why, unreadable + ": Permission denied");
        std::string refusal;
        SharedString damaged;
        for (const SlotCopy copy : {SlotCopy::kLatest, SlotCopy::kBackup}) {
            EXPECT_EQ(LoadSlotFiles(slot, nullptr, copy, &damaged, &refusal), SlotLoad::kRefused);
            EXPECT_EQ(refusal, why);
        }
        EXPECT_TRUE(damaged.IsEmpty());
        std::string error;
        SlotCopySetAside setAside;
        EXPECT_FALSE(SaveSlotFiles(slot, nullptr, &setAside, &error));
        EXPECT_EQ(error, why);
        EXPECT_FALSE(setAside.Happened());
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(DbFindObject(A("CHA_Hero"), 0), hero);
        EXPECT_EQ(hero->Health, 7.0f);
    }
    std::string why;
    EXPECT_FALSE(FindUnreadableSlotFile(slot, &why)) << why;

    // Without definitions nothing is made, nothing torn down.
    DbRegistry::ClearClassList();
    std::string refusal;
    EXPECT_EQ(LoadSlotFiles(slot, nullptr, SlotCopy::kLatest, nullptr, &refusal),
              SlotLoad::kRefused);
    EXPECT_EQ(refusal, "the game has no definitions to make its records from");
    EXPECT_FALSE(LoadSavedRecords(slot.Concat("save.hxs").CStr()));
    EXPECT_EQ(DbFindObject(A("CHA_Hero"), 0), hero);
    EXPECT_EQ(listing(), before);
}

TEST_F(SaveSlotsTest, SlotFolderStaysInsideTheSaveFolder) {
    struct Case {
        const char* save;
        const char* slot;
        bool ok;
        const char* folder;
    };
    const Case cases[] = {
        {"Save", "mygame", true, "Save/mygame/"},
        {"Save", "", true, "Save/"},
        {"", "", true, ""},
        {"Save", "../etc", false, ""},
        {"Save", "a/b", false, ""},
        {"Save", "..", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        SharedString folder;
        EXPECT_EQ(SlotFolder(SharedString(c.save), c.slot, folder), c.ok);
        EXPECT_STREQ(folder.CStr(), c.folder);
    }
}

// The base files of every database source, read at game start. The storage
// layout is relative to the current folder, so the test runs in its own.
class BaseDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { DbRegistry::Reset(); }
    void TearDown() override {
        StorageRelease();
        TextTable::Global().Clear();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }

    // A source folder with definitions {id, type} and texts {key, text}.
    static void WriteSource(const char* folder,
                            std::initializer_list<std::pair<const char*, const char*>> records,
                            std::initializer_list<std::pair<const char*, const char*>> texts) {
        fs::create_directories(folder);
        std::vector<DbGenericGenerator> templates(records.size());
        DefinitionArray definitions;
        int i = 0;
        for (const auto& [id, type] : records) {
            templates[i].SetId(A(id));
            templates[i].Type = A(type);
            *definitions.AppendOne() = &templates[i++];
        }
        const std::string base = std::string(folder) + "/duskwold.hxf";
        ASSERT_TRUE(WriteBaseRecords(base.c_str(), definitions));
        TextTableEntryArray entries;
        for (const auto& [key, text] : texts) {
            TextTableEntry* entry = entries.AppendOne();
            entry->key = A(key);
            *entry->texts.AppendOne() = SharedString(text);
        }
        const std::string table = std::string(folder) + "/duskwold.hxs";
        ASSERT_TRUE(WriteTextTableFile(table.c_str(), entries));
    }

    test_support::TempWorkingFolder folder_{"base_database_test"};

private:
};

TEST_F(BaseDatabaseTest, EverySourceContributesAndTheFirstTextWins) {
    std::ofstream("user.txt") << "tester\n";
    fs::create_directories("Users/tester");
    std::ofstream("Users/tester/global.hxm")
        << "BEGIN database a\n  STRING Source = srcA\n  ATOM Flags = INSTALL\nEND\n"
           "BEGIN database none\n  STRING Source = srcNone\nEND\n"
           "BEGIN database b\n  STRING Source = srcB\n  ATOM Flags = INSTALL\nEND\n";
    WriteSource("srcA", {{"PRP_Well", "prop"}, {"PRP_Cart", "prop"}}, {{"NAME_Well", "Well"}});
    WriteSource("srcB", {{"PRP_Well", "location"}, {"LOC_Mill", "location"}},
                {{"NAME_Well", "Fountain"}, {"NAME_Mill", "Old~Mill"}});
    fs::create_directories("srcNone");
    StorageInit(A("server"));
    ASSERT_EQ(StorageSourceCount(), 3);

    // A text from before the game start is gone afterwards.
    WriteSource("stale", {}, {{"NAME_Stale", "stale"}});
    ASSERT_TRUE(LoadTextTable("stale/duskwold.hxs"));
    LoadBaseDatabase();

    EXPECT_EQ(DbRegistry::ClassCount(), 4);
    DbObject* well = DbFindOrCreate(ObjectHandle(A("PRP_Well"), 0));
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->GetKind(), A("prop"));
    EXPECT_NE(DbFindOrCreate(ObjectHandle(A("LOC_Mill"), 0)), nullptr);
    EXPECT_STREQ(TextTable::Global().Lookup(A("NAME_Well"), 0), "Well");
    EXPECT_STREQ(TextTable::Global().Lookup(A("NAME_Mill"), 0), "Old Mill");
    EXPECT_EQ(TextTable::Global().Find(A("NAME_Stale"), 0), nullptr);
}

}  // namespace
