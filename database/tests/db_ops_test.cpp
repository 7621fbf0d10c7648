#include "database/db_ops.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/archive.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/record_factory.h"
#include "database/record_services.h"
#include "database/routine_thread.h"
#include "database/scramble_stream.h"
#include "database/tests/registry_support.h"
#include "foundation/memory_stream.h"
#include "testing/at_scope_end.h"
#include "testing/temp_folder.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A record made through the "interface" kind in these tests: it notes every
// record it is told to forget and, when that is the record `trigger`, queues
// the record `chained` for destruction.
class Watcher : public DbObject {
public:
    void ForgetRecord(DbObject* record) override {
        DbObject::ForgetRecord(record);
        forgotten.push_back(record->Id().Text());
        if (record->Id() == trigger) DbDestroyObject(chained, 0);
    }
    void ForgetRecords(const RecordSet& going) override {
        for (DbObject* record : going)
            ForgetRecord(record);
    }

    std::vector<std::string> forgotten;
    Atom trigger;
    Atom chained;
};

DbObject* MakeWatcher() {
    return new Watcher();
}

// A generic template: id, the kind it makes, and its generic properties.
struct Definition {
    const char* id;
    const char* type;
    std::function<void(DbGenericGenerator&)> fill = nullptr;
};

// Registers the definitions through a scrambled base file.
bool Define(const std::vector<Definition>& definitions) {
    std::vector<DbGenericGenerator> generators(definitions.size());
    std::vector<DbRoot*> templates;
    for (size_t i = 0; i < definitions.size(); ++i) {
        DbGenericGenerator& generator = generators[i];
        generator.SetId(A(definitions[i].id));
        generator.Type = A(definitions[i].type);
        if (definitions[i].fill) definitions[i].fill(generator);
        templates.push_back(&generator);
    }
    return ReadBaseDefinitions(templates);
}

template <typename T>
T* Live(const char* id, int32_t number = 0) {
    return static_cast<T*>(DbFindOrCreate(ObjectHandle(A(id), number)));
}

std::vector<DbObject*> Elements(const RecordArray& records) {
    return std::vector<DbObject*>(records.begin(), records.end());
}

// A save written into memory and opened again for reading.
struct SavedFile {
    MemoryStream file;
    MemoryStream stored;
    Archive reader;

    template <typename Write>
    explicit SavedFile(Write write) {
        Archive writer;
        writer.BeginWrite(file);
        write(writer);
        EXPECT_TRUE(writer.FinishWrite());
        stored.AssignBytes(file.Bytes());
        EXPECT_TRUE(reader.OpenRead(stored));
    }
};

class DbOpsTest : public RegistryFixture {
protected:
    void SetUp() override {
        savedFactory_ = GetRecordFactoryHooks();
        GetRecordFactoryHooks().createInterface = &MakeWatcher;
        RegistryFixture::SetUp();
        ASSERT_TRUE(Define({
            {"CHA_Hero", "player"},
            {"CHA_Friend", "character"},
            {"ITM_Sword", "weapon"},
            {"ITM_Key", "utility"},
            {"PRP_Box", "prop"},
            {"PRP_Lid", "prop"},
            {"LOC_Hall", "location"},
            {"EXT_Door", "exit"},
            {"QST_Main", "quest"},
            {"RWD_Gold", "reward"},
            {"UI_Watcher", "interface"},
            {"PRP_Chest", "prop",
             [](DbGenericGenerator& g) {
                 g.IntegerPropertyName = AtomArray(1);
                 g.IntegerPropertyName[0] = A("IsLocked");
                 g.IntegerPropertyValue = IntArray(1);
                 g.IntegerPropertyValue[0] = 1;
             }},
        }));
    }
    void TearDown() override {
        RegistryFixture::TearDown();
        GetRecordFactoryHooks() = savedFactory_;
    }

    RecordFactoryHooks savedFactory_;
};

TEST_F(DbOpsTest, InitEmptiesItsLogFileAndTheRegistry) {
    // In a folder of its own: the log file is made in the working folder.
    const test_support::TempWorkingFolder folder("db_ops_init");
    if (FILE* f = std::fopen("stdb_log.txt", "wb")) {
        std::fputs("old lines", f);
        std::fclose(f);
    }
    ASSERT_NE(DbRegistry::Find(A("PRP_Box"), 0, true), nullptr);
    const bool started = DbInit();
    const auto size = std::filesystem::file_size("stdb_log.txt");

    EXPECT_TRUE(started);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(DbObjectCount(), 0);
    EXPECT_EQ(DbRegistry::ClassCount(), 12);
    // The definitions stay: a record is made anew from its own.
    EXPECT_EQ(ObjectPtr(A("PRP_Box"), 0).Id(), A("PRP_Box"));
}

// The log is emptied only when it is a regular file: a pipe in its place would
// hold the host for good (the test would hang), a link would empty a file
// outside the game folder. Either is left alone and named.
TEST_F(DbOpsTest, InitLeavesALogThatIsNoRegularFileAlone) {
    const test_support::TempWorkingFolder folder("db_ops_odd_log");
    ASSERT_EQ(mkfifo("stdb_log.txt", 0600), 0);
    std::string problem;
    EXPECT_TRUE(DbInit(&problem));
    EXPECT_EQ(problem, "'stdb_log.txt': not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo("stdb_log.txt"));

    std::filesystem::remove("stdb_log.txt");
    const std::string outside = folder.Write("outside.txt", "keep me");
    std::filesystem::create_symlink(outside, "stdb_log.txt");
    problem.clear();
    EXPECT_TRUE(DbInit(&problem));
    EXPECT_EQ(problem, "'stdb_log.txt': a symbolic link, not followed");
    EXPECT_EQ(std::filesystem::file_size(outside), 7u);
}

TEST_F(DbOpsTest, ADestroyedRecordIsQueuedOnceAndListedUntilTheFlush) {
    DbObject* box = Live<DbObject>("PRP_Box");
    DbObject* lid = Live<DbObject>("PRP_Lid");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(lid, nullptr);

    EXPECT_TRUE(DbDestroyObject(A("PRP_Box"), 0));
    EXPECT_TRUE(DbDestroyObject(A("PRP_Box"), 0));
    EXPECT_FALSE(DbDestroyObject(A("PRP_Box"), 4));
    EXPECT_FALSE(DbDestroyObject(A("PRP_Nothing"), 0));
    EXPECT_EQ(Elements(DbDestroyQueue()), (std::vector<DbObject*>{box}));

    EXPECT_TRUE(box->IsDead());
    EXPECT_EQ(DbObjectCount(), 2);
    EXPECT_EQ(Elements(DbAllObjects(true)), (std::vector<DbObject*>{box, lid}));
    EXPECT_EQ(Elements(DbAllObjects(false)), (std::vector<DbObject*>{lid}));
    EXPECT_EQ(DbFindObject(A("PRP_Box"), 0), nullptr);
    EXPECT_EQ(DbFindOrCreate(ObjectHandle(A("PRP_Box"), 0)), nullptr);
    EXPECT_EQ(ObjectPtr(A("PRP_Box"), 0).Get(), nullptr);
    EXPECT_EQ(DbObjectCount(), 2);  // no second record with the same number

    // A record destroying itself queues itself too.
    ObjectPtr(lid).Destroy();
    EXPECT_EQ(Elements(DbDestroyQueue()), (std::vector<DbObject*>{box, lid}));

    DbFlushDestroyQueue();
    EXPECT_EQ(DbObjectCount(), 0);
    EXPECT_EQ(DbDestroyQueue().Count(), 0);
    DbObject* again = Live<DbObject>("PRP_Box");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsDead());
}

TEST_F(DbOpsTest, AfterTheFlushNoLiveRecordRefersToTheGoingRecord) {
    DbCharacter* hero = Live<DbCharacter>("CHA_Hero");
    DbCharacter* other = Live<DbCharacter>("CHA_Friend");
    DbObject* sword = Live<DbObject>("ITM_Sword");
    DbObject* key = Live<DbObject>("ITM_Key");
    hero->Weapon = sword;
    hero->Inventory = RecordArray(4);
    hero->Inventory[0] = sword;
    hero->Inventory[1] = key;
    hero->Inventory[2] = sword;
    hero->Inventory[3] = sword;
    *hero->Dependents().AppendOne() = sword;
    other->Weapon = sword;
    other->Shield = sword;

    ASSERT_TRUE(DbDestroyObject(sword->Id(), sword->Number()));
    DbFlushDestroyQueue();

    EXPECT_EQ(hero->Weapon, nullptr);
    EXPECT_EQ(Elements(hero->Inventory), (std::vector<DbObject*>{key}));
    EXPECT_EQ(hero->Dependents().Count(), 0);
    EXPECT_EQ(other->Weapon, nullptr);
    EXPECT_EQ(other->Shield, nullptr);
    for (DbObject* record : Elements(DbAllObjects(true)))
        EXPECT_FALSE(RefersTo(record, sword, false)) << record->Id().Text();
    EXPECT_EQ(DbFindObject(A("ITM_Sword"), 0), nullptr);
    EXPECT_EQ(DbObjectCount(), 3);
}

// Records queued together leave together: every live record forgets all of
// them, whatever their order in its lists, and the others keep their order.
TEST_F(DbOpsTest, RecordsDestroyedTogetherAreForgottenTogether) {
    DbCharacter* hero = Live<DbCharacter>("CHA_Hero");
    DbCharacter* other = Live<DbCharacter>("CHA_Friend");
    DbObject* sword = Live<DbObject>("ITM_Sword");
    DbObject* key = Live<DbObject>("ITM_Key");
    DbObject* box = Live<DbObject>("PRP_Box");
    hero->Inventory = RecordArray(5);
    hero->Inventory[0] = key;
    hero->Inventory[1] = box;
    hero->Inventory[2] = sword;
    hero->Inventory[3] = key;
    hero->Inventory[4] = other;
    hero->Weapon = sword;
    hero->Shield = key;
    *hero->Dependents().AppendOne() = key;
    *hero->Dependents().AppendOne() = box;

    ASSERT_TRUE(DbDestroyObject(sword->Id(), sword->Number()));
    ASSERT_TRUE(DbDestroyObject(key->Id(), key->Number()));
    DbFlushDestroyQueue();

    EXPECT_EQ(Elements(hero->Inventory), (std::vector<DbObject*>{box, other}));
    EXPECT_EQ(hero->Weapon, nullptr);
    EXPECT_EQ(hero->Shield, nullptr);
    EXPECT_EQ(Elements(hero->Dependents()), (std::vector<DbObject*>{box}));
    EXPECT_EQ(DbFindObject(A("ITM_Sword"), 0), nullptr);
    EXPECT_EQ(DbFindObject(A("ITM_Key"), 0), nullptr);
    EXPECT_EQ(Elements(DbAllObjects(true)), (std::vector<DbObject*>{hero, other, box}));
    EXPECT_EQ(DbDestroyQueue().Count(), 0);
}

// Every reference field of every class forgets the going record, whatever
// the class and wherever its reference fields lie among its other fields;
// lists keep their other records. The classes come in turns, twice over, so
// that records of one class follow records of others.
TEST_F(DbOpsTest, EveryReferenceFieldOfEveryClassForgetsTheGoingRecords) {
    const char* const ids[] = {"CHA_Hero", "ITM_Key",  "LOC_Hall", "EXT_Door",
                               "QST_Main", "RWD_Gold", "PRP_Box",  "CHA_Friend"};
    DbObject* sword = Live<DbObject>("ITM_Sword");
    DbObject* lid = Live<DbObject>("PRP_Lid");
    std::vector<DbObject*> holders;
    for (int round = 0; round < 2; ++round) {
        for (const char* id : ids)
            holders.push_back(Live<DbObject>(id, round));
    }
    int referenceFields = 0;
    for (DbObject* holder : holders) {
        ASSERT_NE(holder, nullptr);
        for (int32_t i = 0; i < holder->GetFieldCount(); ++i) {
            const TypedValue field = holder->GetField(i);
            if (DbObject** held = field.AsReference()) {
                *held = sword;
                ++referenceFields;
            } else if (RecordArray* list = field.AsReferences()) {
                *list = RecordArray(3);
                (*list)[0] = sword;
                (*list)[1] = lid;
                (*list)[2] = sword;
                ++referenceFields;
            }
        }
    }
    ASSERT_GT(referenceFields, 2 * 8);

    ASSERT_TRUE(DbDestroyObject(sword->Id(), sword->Number()));
    DbFlushDestroyQueue();

    for (DbObject* holder : holders) {
        SCOPED_TRACE(holder->Id().Text());
        for (int32_t i = 0; i < holder->GetFieldCount(); ++i) {
            const TypedValue field = holder->GetField(i);
            if (DbObject** held = field.AsReference()) {
                EXPECT_EQ(*held, nullptr) << holder->GetFieldName(i).Text();
            } else if (RecordArray* list = field.AsReferences()) {
                EXPECT_EQ(Elements(*list), (std::vector<DbObject*>{lid}))
                    << holder->GetFieldName(i).Text();
            }
        }
    }
}

// A walk over more classes than forgetting keeps at hand at once (nine, in
// turns, three times over): a class met again after others have come between
// still forgets in its own fields, the single references and the lists alike.
TEST_F(DbOpsTest, RecordsOfManyClassesInTurnsEachForgetInTheirOwnFields) {
    const char* const ids[] = {"CHA_Hero", "CHA_Friend", "ITM_Key",  "ITM_Sword", "PRP_Box",
                               "LOC_Hall", "EXT_Door",   "QST_Main", "RWD_Gold"};
    DbObject* lid = Live<DbObject>("PRP_Lid");
    DbObject* chest = Live<DbObject>("PRP_Chest");
    std::vector<DbObject*> holders;
    for (int round = 1; round <= 3; ++round) {
        for (const char* id : ids)
            holders.push_back(Live<DbObject>(id, round));
    }
    for (DbObject* holder : holders) {
        ASSERT_NE(holder, nullptr);
        for (int32_t i = 0; i < holder->GetFieldCount(); ++i) {
            const TypedValue field = holder->GetField(i);
            if (DbObject** held = field.AsReference()) {
                *held = i % 2 == 0 ? lid : chest;
            } else if (RecordArray* list = field.AsReferences()) {
                *list = RecordArray(3);
                (*list)[0] = chest;
                (*list)[1] = lid;
                (*list)[2] = chest;
            }
        }
    }

    ASSERT_TRUE(DbDestroyObject(lid->Id(), lid->Number()));
    DbFlushDestroyQueue();

    for (DbObject* holder : holders) {
        SCOPED_TRACE(std::string(holder->Id().Text()) + "." + std::to_string(holder->Number()));
        for (int32_t i = 0; i < holder->GetFieldCount(); ++i) {
            const TypedValue field = holder->GetField(i);
            if (DbObject** held = field.AsReference()) {
                EXPECT_EQ(*held, i % 2 == 0 ? nullptr : chest) << holder->GetFieldName(i).Text();
            } else if (RecordArray* list = field.AsReferences()) {
                EXPECT_EQ(Elements(*list), (std::vector<DbObject*>{chest, chest}))
                    << holder->GetFieldName(i).Text();
            }
        }
    }
}

// Forgetting passes over the lists that hold nothing: each list keeps its
// handle as it was (the empty handle, an empty block of its own), and only
// the lists that hold the going record lose it, the dependents among them.
TEST_F(DbOpsTest, EmptyListsStayAsTheyWereWhileTheOthersForget) {
    DbObject* sword = Live<DbObject>("ITM_Sword");
    DbObject* lid = Live<DbObject>("PRP_Lid");
    auto* hall = Live<DbLocation>("LOC_Hall");
    ASSERT_NE(hall, nullptr);
    hall->Characters = RecordArray();
    hall->Items.InitEmpty();
    hall->Props = RecordArray(2);
    hall->Props[0] = sword;
    hall->Props[1] = lid;
    hall->Dependents() = RecordArray(2);
    hall->Dependents()[0] = lid;
    hall->Dependents()[1] = sword;
    const RecordArray emptyItems = hall->Items;

    ASSERT_TRUE(DbDestroyObject(sword->Id(), sword->Number()));
    DbFlushDestroyQueue();

    EXPECT_TRUE(hall->Characters.IsNull());
    EXPECT_TRUE(hall->Items.SharesWith(emptyItems));
    EXPECT_EQ(hall->Items.Count(), 0);
    EXPECT_EQ(Elements(hall->Props), (std::vector<DbObject*>{lid}));
    EXPECT_EQ(Elements(hall->Dependents()), (std::vector<DbObject*>{lid}));
}

TEST_F(DbOpsTest, RecordsQueuedDuringTheFlushGoInTheSamePass) {
    Watcher* watcher = Live<Watcher>("UI_Watcher");
    ASSERT_NE(watcher, nullptr);
    watcher->trigger = A("PRP_Box");
    watcher->chained = A("PRP_Lid");
    ASSERT_NE(Live<DbObject>("PRP_Box"), nullptr);
    ASSERT_NE(Live<DbObject>("PRP_Lid"), nullptr);

    ASSERT_TRUE(DbDestroyObject(A("PRP_Box"), 0));
    DbFlushDestroyQueue();
    EXPECT_EQ(watcher->forgotten, (std::vector<std::string>{"PRP_Box", "PRP_Lid"}));
    EXPECT_EQ(Elements(DbAllObjects(true)), (std::vector<DbObject*>{watcher}));
    EXPECT_EQ(DbDestroyQueue().Count(), 0);
}

TEST_F(DbOpsTest, ResetDeletesTheQueuedRecordsAndEmptiesTheQueue) {
    ASSERT_NE(Live<DbObject>("PRP_Box"), nullptr);
    ASSERT_TRUE(DbDestroyObject(A("PRP_Box"), 0));
    EXPECT_TRUE(DbRegistry::Reset());
    EXPECT_EQ(DbDestroyQueue().Count(), 0);
    DbFlushDestroyQueue();  // nothing left to touch
    EXPECT_EQ(DbObjectCount(), 0);
}

TEST_F(DbOpsTest, TheClosureOfACharacterStopsAtPlaces) {
    DbPlayer* hero = Live<DbPlayer>("CHA_Hero");
    DbCharacter* friendly = Live<DbCharacter>("CHA_Friend");
    DbItem* sword = Live<DbItem>("ITM_Sword");
    DbLocation* hall = Live<DbLocation>("LOC_Hall");
    DbExit* door = Live<DbExit>("EXT_Door");
    DbProp* box = Live<DbProp>("PRP_Box");
    DbQuest* quest = Live<DbQuest>("QST_Main");
    DbObject* gold = Live<DbObject>("RWD_Gold");
    DbItem* key = Live<DbItem>("ITM_Key");

    hero->Location = hall;
    hero->Weapon = sword;
    hero->QuestsActive = RecordArray(2);
    hero->QuestsActive[0] = quest;  // the second slot stays null
    sword->Location = hall;
    quest->Reward = gold;
    quest->KeyCharacters = RecordArray(1);
    quest->KeyCharacters[0] = hero;
    // Reachable only through the hall (and its exit):
    hall->Props = RecordArray(1);
    hall->Props[0] = box;
    hall->Exits = RecordArray(1);
    hall->Exits[0] = door;
    door->Prop = box;
    hall->Characters = RecordArray(1);
    hall->Characters[0] = friendly;
    box->ContainerReward = RecordArray(1);
    box->ContainerReward[0] = key;

    RecordArray start(3);
    start[0] = hero;
    start[1] = hero;
    const std::vector<DbObject*> reached = Elements(DbCollectReachable(start));
    EXPECT_EQ(reached, (std::vector<DbObject*>{hero, sword, quest, gold}));

    // A place in the start list is not entered either.
    RecordArray places(1);
    places[0] = hall;
    EXPECT_EQ(DbCollectReachable(places).Count(), 0);
}

TEST_F(DbOpsTest, SavedRecordsComeBackWithTheirStateAndReferences) {
    DbCharacter* hero = Live<DbCharacter>("CHA_Hero");
    DbItem* sword0 = Live<DbItem>("ITM_Sword");
    DbItem* sword1 = static_cast<DbItem*>(DbCreateInstance(A("ITM_Sword"), 0, 0));
    ASSERT_EQ(sword1->Number(), 1);
    ASSERT_NE(Live<DbObject>("PRP_Box"), nullptr);
    hero->InventoryCash = 55;
    hero->Weapon = sword1;
    hero->Inventory = RecordArray(2);
    hero->Inventory[0] = sword0;
    hero->Inventory[1] = sword1;
    hero->STR_Name = A("Changed");  // a definition field: not saved
    sword0->Class = A("rusty");     // a definition field of a generated record: saved
    sword0->SetGenerated(true);
    sword1->Weight = 2.5f;
    ASSERT_TRUE(DbDestroyObject(A("PRP_Box"), 0));

    SavedFile save([](Archive& archive) { ASSERT_TRUE(DbSaveAll(archive)); });
    EXPECT_EQ(DbDestroyQueue().Count(), 0);  // flushed first

    ASSERT_TRUE(DbLoadObjects(save.reader));
    EXPECT_EQ(DbObjectCount(), 3);
    EXPECT_EQ(DbFindObject(A("PRP_Box"), 0), nullptr);
    DbCharacter* heroBack = static_cast<DbCharacter*>(DbFindObject(A("CHA_Hero"), 0));
    DbItem* sword0Back = static_cast<DbItem*>(DbFindObject(A("ITM_Sword"), 0));
    DbItem* sword1Back = static_cast<DbItem*>(DbFindObject(A("ITM_Sword"), 1));
    ASSERT_NE(heroBack, nullptr);
    ASSERT_NE(sword0Back, nullptr);
    ASSERT_NE(sword1Back, nullptr);
    EXPECT_EQ(heroBack->InventoryCash, 55);
    EXPECT_EQ(heroBack->Weapon, sword1Back);
    EXPECT_EQ(Elements(heroBack->Inventory), (std::vector<DbObject*>{sword0Back, sword1Back}));
    EXPECT_EQ(heroBack->STR_Name, Atom());
    EXPECT_EQ(sword0Back->Class, A("rusty"));
    EXPECT_TRUE(sword0Back->IsGenerated());
    EXPECT_EQ(sword1Back->Weight, 2.5f);
    EXPECT_EQ(DbCreateInstance(A("ITM_Sword"), 0, 0)->Number(), 2);
}

TEST_F(DbOpsTest, SavingAllWritesTheLiveRecordsInTheRegistrysOrder) {
    DbCharacter* hero = Live<DbCharacter>("CHA_Hero");
    DbItem* sword = Live<DbItem>("ITM_Sword");
    ASSERT_NE(Live<DbObject>("PRP_Box"), nullptr);
    ASSERT_NE(Live<DbObject>("LOC_Hall"), nullptr);
    ASSERT_NE(DbCreateInstance(A("ITM_Sword"), 0, 0), nullptr);
    hero->Weapon = sword;
    hero->InventoryCash = 12;
    ASSERT_TRUE(DbDestroyObject(A("PRP_Box"), 0));

    SavedFile all([](Archive& archive) { ASSERT_TRUE(DbSaveAll(archive)); });
    // The same file as the list of live records saved one by one, and none of
    // the destroyed record.
    SavedFile listed(
        [](Archive& archive) { ASSERT_TRUE(DbSaveObjects(archive, DbAllObjects(false))); });
    EXPECT_EQ(DbAllObjects(false).Count(), 4);
    const PageBuffer& a = all.file.Bytes();
    const PageBuffer& b = listed.file.Bytes();
    EXPECT_TRUE(std::vector<uint8_t>(a.Data(), a.Data() + a.Count()) ==
                std::vector<uint8_t>(b.Data(), b.Data() + b.Count()));
}

// A registry longer than the records the save fetches ahead of the one it
// writes, with dead and destroyed records among them, references and lists
// between them and a generated record: the bytes of the plain loop over the
// live records, whatever the count.
TEST_F(DbOpsTest, SavingAllMatchesTheLiveRecordsSavedOneByOneInLongRegistries) {
    for (const int swords : {0, 3, 9, 17, 40}) {
        SCOPED_TRACE(swords);
        DbRegistry::Reset();
        DbCharacter* hero = Live<DbCharacter>("CHA_Hero");
        ASSERT_NE(Live<DbObject>("LOC_Hall"), nullptr);
        std::vector<DbItem*> made;
        for (int i = 0; i < swords; ++i) {
            made.push_back(static_cast<DbItem*>(DbCreateInstance(A("ITM_Sword"), 0, 0)));
            ASSERT_NE(made.back(), nullptr);
            made.back()->Weight = 0.5f * static_cast<float>(i);
            if (i % 3 == 0) *hero->Inventory.AppendOne() = made.back();
            if (i % 4 == 1) {
                DbCharacter* friendly =
                    static_cast<DbCharacter*>(DbCreateInstance(A("CHA_Friend"), 0, 0));
                ASSERT_NE(friendly, nullptr);
                friendly->Weapon = made.back();
                friendly->InventoryCash = i;
            }
        }
        if (swords > 0) {
            hero->Weapon = made.back();
            made.front()->SetGenerated(true);
            made.front()->Class = A("rusty");
        }
        if (swords > 5) {
            made[5]->SetDead(true);
            ASSERT_TRUE(DbDestroyObject(A("ITM_Sword"), made[2]->Number()));
        }

        SavedFile all([](Archive& archive) { ASSERT_TRUE(DbSaveAll(archive)); });
        SavedFile listed(
            [](Archive& archive) { ASSERT_TRUE(DbSaveObjects(archive, DbAllObjects(false))); });
        const PageBuffer& a = all.file.Bytes();
        const PageBuffer& b = listed.file.Bytes();
        EXPECT_TRUE(std::vector<uint8_t>(a.Data(), a.Data() + a.Count()) ==
                    std::vector<uint8_t>(b.Data(), b.Data() + b.Count()));
    }
}

// The template's one list property: `field` gets one record made of `id`.
void GiveOneRecordList(DbGenericGenerator& g, const char* field, const char* id) {
    g.LReferencePropertyName = AtomArray(1);
    g.LReferencePropertyName[0] = A(field);
    g.LReferencePropertyCount = IntArray(1);
    g.LReferencePropertyCount[0] = 1;
    g.LReferencePropertyValues = AtomArray(1);
    g.LReferencePropertyValues[0] = A(id);
}

// A saved record is made from its template before its body loads, and what
// that generation leaves outside the body stays: the definition fields a save
// does not hold, and the records its references made, where they made them.
TEST_F(DbOpsTest, ALoadKeepsWhatTheTemplatesGiveOutsideTheSavedBodies) {
    ASSERT_TRUE(Define({
        {"EXT_Gate", "exit",
         [](DbGenericGenerator& g) {
             g.IntegerPropertyName = AtomArray(1);
             g.IntegerPropertyName[0] = A("TimeCostTurns");
             g.IntegerPropertyValue = IntArray(1);
             g.IntegerPropertyValue[0] = 6;
         }},
        {"LOC_Gate", "location",
         [](DbGenericGenerator& g) { GiveOneRecordList(g, "Exits", "EXT_Gate"); }},
    }));
    DbLocation* gate = Live<DbLocation>("LOC_Gate");
    DbObject* box = Live<DbObject>("PRP_Box");
    DbExit* door = Live<DbExit>("EXT_Gate");
    ASSERT_EQ(Elements(gate->Exits), (std::vector<DbObject*>{door}));
    gate->IsArena = 5;
    door->TimeCostTurns = 2;  // a definition field: not saved
    // The box's body lies between the gate's and its door's.
    RecordArray order(3);
    order[0] = gate;
    order[1] = box;
    order[2] = door;
    SavedFile save([&](Archive& archive) { ASSERT_TRUE(DbSaveObjects(archive, order)); });

    ASSERT_TRUE(DbLoadObjects(save.reader));
    // The door joined the registry with the gate's generation, before the box.
    std::vector<std::string> made;
    for (int32_t i = 0; i < DbObjectCount(); ++i) {
        const DbObject* record = DbObjectAt(i);
        made.push_back(std::string(record->Id().Text()) + "." + std::to_string(record->Number()));
    }
    EXPECT_EQ(made, (std::vector<std::string>{"LOC_Gate.0", "EXT_Gate.0", "PRP_Box.0"}));
    auto* gateBack = static_cast<DbLocation*>(DbFindObject(A("LOC_Gate"), 0));
    auto* doorBack = static_cast<DbExit*>(DbFindObject(A("EXT_Gate"), 0));
    ASSERT_NE(gateBack, nullptr);
    ASSERT_NE(doorBack, nullptr);
    EXPECT_EQ(gateBack->IsArena, 5);
    EXPECT_EQ(Elements(gateBack->Exits), (std::vector<DbObject*>{doorBack}));
    EXPECT_EQ(doorBack->TimeCostTurns, 6);
    EXPECT_EQ(DbCreateInstance(A("EXT_Gate"), 0, 0)->Number(), 1);
}

// A record that a template makes and that was gone when the game was saved
// (an item lying in a place, used up in play) does not come back with the load:
// the loaded game holds the saved records and no others, and saved again it
// writes the same bytes.
TEST_F(DbOpsTest, ARecordGoneWhenSavedStaysGoneAfterTheLoad) {
    ASSERT_TRUE(Define({
        {"LOC_Glade", "location",
         [](DbGenericGenerator& g) { GiveOneRecordList(g, "Items", "ITM_Key"); }},
    }));
    DbLocation* glade = Live<DbLocation>("LOC_Glade");
    ASSERT_EQ(glade->Items.Count(), 1);
    ASSERT_NE(Live<DbObject>("PRP_Box"), nullptr);
    ASSERT_TRUE(DbDestroyObject(A("ITM_Key"), 0));
    auto names = [] {
        std::vector<std::string> live;
        for (int32_t i = 0; i < DbObjectCount(); ++i) {
            const DbObject* record = DbObjectAt(i);
            if (!record->IsDead()) live.push_back(std::string(record->Id().Text()));
        }
        return live;
    };
    SavedFile save([](Archive& archive) { ASSERT_TRUE(DbSaveAll(archive)); });
    ASSERT_EQ(names(), (std::vector<std::string>{"LOC_Glade", "PRP_Box"}));

    ASSERT_TRUE(DbLoadObjects(save.reader));
    EXPECT_EQ(names(), (std::vector<std::string>{"LOC_Glade", "PRP_Box"}));
    EXPECT_EQ(DbFindObject(A("ITM_Key"), 0), nullptr);
    SavedFile again([](Archive& archive) { ASSERT_TRUE(DbSaveAll(archive)); });
    const PageBuffer& first = save.file.Bytes();
    const PageBuffer& second = again.file.Bytes();
    EXPECT_TRUE(std::vector<uint8_t>(first.Data(), first.Data() + first.Count()) ==
                std::vector<uint8_t>(second.Data(), second.Data() + second.Count()));
}

// The character reset of these tests: the character's items are destroyed.
void DestroyInventory(DbCharacter& character) {
    for (DbObject* item : character.Inventory)
        DbDestroyObject(item->Id(), item->Number());
    character.Inventory = RecordArray();
}

// The game's character reset: the items are destroyed, the list stays until
// the body's load replaces it.
void DestroyInventoryKeepingList(DbCharacter& character) {
    const RecordArray inventory = character.Inventory;
    for (DbObject* item : inventory)
        DbDestroyObject(item->Id(), item->Number());
}

// The packers: each one's template gives it the key "ITM_Key", and while the
// scope lives a character's reset destroys its items.
class PackerScope {
public:
    explicit PackerScope(void (*reset)(DbCharacter&) = &DestroyInventory)
        : saved_(GetCharacterRecordHooks()) {
        GetCharacterRecordHooks().reset = reset;
    }
    ~PackerScope() { GetCharacterRecordHooks() = saved_; }
    PackerScope(const PackerScope&) = delete;
    PackerScope& operator=(const PackerScope&) = delete;
    bool Define() const {
        return ::Define({{"CHA_Packer", "character", [](DbGenericGenerator& g) {
                              GiveOneRecordList(g, "Inventory", "ITM_Key");
                          }}});
    }

private:
    CharacterRecordHooks saved_;
};

// The records a load's resets destroyed are forgotten by every live record,
// each told of all of them once, in registries long and short (the walk
// fetches records ahead of their turn). The packers share their key: the
// first packer's template makes it, and its reset destroys it; the later
// packers' resets find the key whose saved body the load has read, and keep it.
TEST_F(DbOpsTest, EveryLiveRecordForgetsWhatTheLoadDestroyed) {
    const PackerScope scope;
    ASSERT_TRUE(scope.Define());
    for (const auto& [packers, watchers] :
         std::vector<std::pair<int, int>>{{0, 3}, {1, 1}, {2, 9}, {7, 4}, {25, 30}}) {
        SCOPED_TRACE(testing::Message() << packers << " packers, " << watchers << " watchers");
        DbRegistry::Reset();
        for (int i = 0; i < std::max(packers, watchers); ++i) {
            if (i < watchers) {
                ASSERT_NE(DbCreateInstance(A("UI_Watcher"), 0, 0), nullptr);
            }
            if (i < packers) {
                ASSERT_NE(DbCreateInstance(A("CHA_Packer"), 0, 0), nullptr);
            }
        }
        SavedFile save([](Archive& archive) { ASSERT_TRUE(DbSaveAll(archive)); });

        ASSERT_TRUE(DbLoadObjects(save.reader));
        int told = 0;
        for (int32_t i = 0; i < DbObjectCount(); ++i) {
            DbObject* record = DbObjectAt(i);
            if (record->Id() != A("UI_Watcher")) continue;
            ++told;
            const auto& forgotten = static_cast<Watcher*>(record)->forgotten;
            EXPECT_EQ(forgotten, std::vector<std::string>(static_cast<size_t>(std::min(packers, 1)),
                                                          "ITM_Key"))
                << record->Number();
        }
        EXPECT_EQ(told, watchers);
    }
}

// Two characters whose templates give them the same record (a definition's
// own item): each reset of the load destroys only what its own template just
// made, never a record an earlier body loaded, so after the load both hold
// what they held when saved. That holds for the reset the body's own load
// runs too, which finds the list still naming the item when the reset leaves
// it (as the game's character reset does).
TEST_F(DbOpsTest, ALoadsResetsKeepTheRecordsThatEarlierBodiesLoaded) {
    for (void (*reset)(DbCharacter&) : {&DestroyInventory, &DestroyInventoryKeepingList}) {
        SCOPED_TRACE(reset == &DestroyInventory ? "list emptied" : "list kept");
        [&] {
            const PackerScope scope(reset);
            ASSERT_TRUE(scope.Define());
            DbRegistry::Reset();
            auto* first = static_cast<DbCharacter*>(DbCreateInstance(A("CHA_Packer"), 0, 0));
            auto* second = static_cast<DbCharacter*>(DbCreateInstance(A("CHA_Packer"), 0, 0));
            ASSERT_TRUE(first && second);
            ASSERT_EQ(first->Inventory.Count(), 1);
            ASSERT_EQ(first->Inventory[0], second->Inventory[0]);
            const int32_t numbers[] = {first->Number(), second->Number()};
            SavedFile save([](Archive& archive) { ASSERT_TRUE(DbSaveAll(archive)); });

            ASSERT_TRUE(DbLoadObjects(save.reader));
            for (int32_t number : numbers) {
                SCOPED_TRACE(number);
                auto* packer = static_cast<DbCharacter*>(DbFindObject(A("CHA_Packer"), number));
                ASSERT_NE(packer, nullptr);
                ASSERT_EQ(packer->Inventory.Count(), 1);
                ASSERT_NE(packer->Inventory[0], nullptr);
                EXPECT_EQ(packer->Inventory[0], DbFindObject(A("ITM_Key"), 0));
            }
            // Alive: found, not made anew.
            EXPECT_NE(DbFindOrCreate(ObjectHandle(A("ITM_Key"), 0)), nullptr);
        }();
    }
}

TEST_F(DbOpsTest, LoadSkipsRecordsThatCannotBeMade) {
    ASSERT_NE(Live<DbObject>("PRP_Lid"), nullptr);
    auto writeBox = [](Archive& archive, const char* id, int32_t number, int32_t locked) {
        ArchiveRecord header{A(id), number, 0};
        archive.BeginRecord(header);
        archive.WriteInt32(0);
        ArchiveRecord field{A("IsLocked"), 0, kTypeInteger};
        archive.BeginRecord(field);
        archive.WriteInt32(locked);
        archive.EndRecord(field);
        archive.EndRecord(header);
    };
    SavedFile save([&](Archive& archive) {
        writeBox(archive, "PRP_Undefined", 0, 5);
        writeBox(archive, "PRP_Box", -1, 6);
        writeBox(archive, "PRP_Box", -2, 7);
        writeBox(archive, "PRP_Box", 3, 8);
    });
    ASSERT_TRUE(DbLoadObjects(save.reader));
    ASSERT_EQ(DbObjectCount(), 1);  // the lid is gone with the reset
    DbObject* box = DbObjectAt(0);
    EXPECT_EQ(box->Id(), A("PRP_Box"));
    EXPECT_EQ(box->Number(), 3);
    EXPECT_EQ(GetIntProperty(box, A("IsLocked")), 8);

    SavedFile empty([](Archive&) {});
    ASSERT_TRUE(DbLoadObjects(empty.reader));
    EXPECT_EQ(DbObjectCount(), 0);
}

TEST_F(DbOpsTest, ACutSaveFailsWithoutHarm) {
    DbCharacter* hero = Live<DbCharacter>("CHA_Hero");
    hero->Weapon = Live<DbObject>("ITM_Sword");
    hero->Inventory = RecordArray(3);
    hero->Inventory[1] = Live<DbObject>("ITM_Key");
    hero->WayptRoles = AtomArray(2);
    std::vector<uint8_t> whole;
    int32_t bodySize = 0;
    {
        MemoryStream file;
        Archive writer;
        writer.BeginWrite(file);
        ASSERT_TRUE(DbSaveAll(writer));
        bodySize = writer.BodyBytes().Count();
        ASSERT_TRUE(writer.FinishWrite());
        whole.assign(file.Bytes().Data(), file.Bytes().Data() + file.Bytes().Count());
    }
    const size_t bodyAt = whole.size() - static_cast<size_t>(bodySize);
    int good = 0;
    for (int32_t keep = 0; keep < bodySize; ++keep) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(bodyAt) - 4);
        for (int i = 0; i < 4; ++i)
            cut.push_back(static_cast<uint8_t>(static_cast<uint32_t>(keep) >> (8 * i)));
        cut.insert(cut.end(), whole.begin() + static_cast<long>(bodyAt),
                   whole.begin() + static_cast<long>(bodyAt) + keep);
        PageBuffer bytes;
        bytes.ResetSize(static_cast<int>(cut.size()));
        std::memcpy(bytes.Data(), cut.data(), cut.size());
        MemoryStream stream;
        stream.AssignBytes(bytes);
        Archive reader;
        ASSERT_TRUE(reader.OpenRead(stream));
        if (DbLoadObjects(reader)) ++good;
        EXPECT_LE(DbObjectCount(), 3) << keep;
    }
    // Only the cuts between whole records read as (shorter) good saves.
    EXPECT_EQ(good, 3);
}

TEST_F(DbOpsTest, RegenerateRefillsFromTheDefinition) {
    DbProp* chest = Live<DbProp>("PRP_Chest");
    ASSERT_EQ(chest->IsLocked, 1);
    chest->IsLocked = 0;
    chest->Toughness = 3.0f;
    chest->Key = A("KEY_Brass");
    DbRegenerateObject(chest, 0, 0);
    EXPECT_EQ(chest->IsLocked, 1);
    EXPECT_EQ(chest->Toughness, 0.0f);
    EXPECT_EQ(chest->Key, A("KEY_Brass"));  // fields the definition does not set stay
    EXPECT_EQ(chest->Id(), A("PRP_Chest"));
    EXPECT_EQ(chest->Number(), 0);
    DbRegenerateObject(nullptr, 0, 0);
}

TEST_F(DbOpsTest, CollectionsByKindFamilyAndId) {
    DbObject* hero = Live<DbObject>("CHA_Hero");
    DbObject* friendly = Live<DbObject>("CHA_Friend");
    DbObject* sword0 = Live<DbObject>("ITM_Sword");
    DbObject* key = Live<DbObject>("ITM_Key");
    DbObject* sword1 = DbCreateInstance(A("ITM_Sword"), 0, 0);
    ASSERT_TRUE(DbDestroyObject(A("ITM_Sword"), 0));

    EXPECT_EQ(Elements(DbObjectsOfKind(A("weapon"), false)), (std::vector<DbObject*>{sword1}));
    EXPECT_EQ(Elements(DbObjectsOfKind(A("weapon"), true)),
              (std::vector<DbObject*>{sword0, sword1}));
    EXPECT_EQ(Elements(DbObjectsOfFamily(A("item"), false)), (std::vector<DbObject*>{key, sword1}));
    EXPECT_EQ(Elements(DbObjectsOfFamily(A("character"), false)),
              (std::vector<DbObject*>{hero, friendly}));
    EXPECT_EQ(Elements(DbInstancesOf(A("ITM_Sword"), true)),
              (std::vector<DbObject*>{sword0, sword1}));
    EXPECT_EQ(DbInstancesOf(A("ITM_Nothing"), true).Count(), 0);
    EXPECT_EQ(DbObjectCount(), 5);
    EXPECT_EQ(DbObjectAt(2), sword0);
}

// World objects that note, as they are built, the record and the value of its
// field `shown` then, and count themselves while they live.
class WorldObjectLog {
public:
    WorldObjectLog() : saved_(GetWorldRecordHooks()) {
        current_ = this;
        GetWorldRecordHooks().createLocationProxy = [](DbLocation* record) -> RecordProxy* {
            return current_->Build(record, record->IsArena);
        };
        GetWorldRecordHooks().createExitProxy = [](DbExit* record) -> RecordProxy* {
            return current_->Build(record, record->TimeCostTurns);
        };
    }
    WorldObjectLog(const WorldObjectLog&) = delete;
    WorldObjectLog& operator=(const WorldObjectLog&) = delete;
    ~WorldObjectLog() {
        // The records' world objects go before the log does.
        DbRegistry::Reset();
        GetWorldRecordHooks() = saved_;
        current_ = nullptr;
    }

    std::vector<std::string> built;
    int live = 0;
    // Called with each record as its world object is built.
    std::function<void(DbObject*)> onBuild;

private:
    class Counted : public RecordProxy {
    public:
        explicit Counted(int* live) : live_(live) { ++*live_; }
        ~Counted() override { --*live_; }

    private:
        int* live_;
    };

    RecordProxy* Build(DbObject* record, int32_t shown) {
        built.push_back(std::string(record->Id().Text()) + "." + std::to_string(record->Number()) +
                        " " + std::to_string(shown));
        if (onBuild) onBuild(record);
        return new Counted(&live);
    }

    static inline WorldObjectLog* current_ = nullptr;
    WorldRecordHooks saved_;
};

TEST_F(DbOpsTest, ALoadBuildsEachWorldObjectOnceFromTheLoadedValues) {
    WorldObjectLog log;
    // The hall's body comes first and names two doors by reference: door 0,
    // whose body follows, and door 1, which the save holds no body for.
    DbLocation* hall = Live<DbLocation>("LOC_Hall");
    DbExit* door0 = Live<DbExit>("EXT_Door");
    DbExit* door1 = Live<DbExit>("EXT_Door", 1);
    hall->SetGenerated(true);
    hall->IsArena = 7;
    hall->Exits = RecordArray(2);
    hall->Exits[0] = door0;
    hall->Exits[1] = door1;
    door0->SetGenerated(true);
    door0->TimeCostTurns = 4;
    door1->TimeCostTurns = 9;  // not saved: no body
    // Outside a load a record's world object is built as it is made.
    EXPECT_EQ(log.built,
              (std::vector<std::string>{"LOC_Hall.0 0", "EXT_Door.0 0", "EXT_Door.1 0"}));
    RecordArray order(2);
    order[0] = hall;
    order[1] = door0;
    SavedFile save([&](Archive& archive) { ASSERT_TRUE(DbSaveObjects(archive, order)); });

    log.built.clear();
    ASSERT_TRUE(DbLoadObjects(save.reader));
    // Once each: the saved records from their loaded values, door 1 (made from
    // its definition) when the load ends.
    EXPECT_EQ(log.built,
              (std::vector<std::string>{"LOC_Hall.0 7", "EXT_Door.0 4", "EXT_Door.1 0"}));
    EXPECT_EQ(log.live, 3);
    for (const auto& [id, number] : {std::pair{"LOC_Hall", 0}, {"EXT_Door", 0}, {"EXT_Door", 1}})
        EXPECT_NE(DbFindObject(A(id), number)->GetProxy(), nullptr) << id << number;

    // After the load, at once again.
    log.built.clear();
    ASSERT_NE(Live<DbExit>("EXT_Door", 2), nullptr);
    EXPECT_EQ(log.built, (std::vector<std::string>{"EXT_Door.2 0"}));
}

TEST_F(DbOpsTest, ARecordDestroyedWhileItsWorldObjectWaitsGetsNone) {
    WorldObjectLog log;
    DbLocation* hall = Live<DbLocation>("LOC_Hall");
    hall->SetGenerated(true);
    hall->IsArena = 7;
    hall->Exits = RecordArray(2);
    hall->Exits[0] = Live<DbExit>("EXT_Door");
    hall->Exits[1] = Live<DbExit>("EXT_Door", 1);
    Live<DbExit>("EXT_Door")->SetGenerated(true);
    Live<DbExit>("EXT_Door")->TimeCostTurns = 4;
    RecordArray order(2);
    order[0] = hall;
    order[1] = Live<DbExit>("EXT_Door");
    SavedFile save([&](Archive& archive) { ASSERT_TRUE(DbSaveObjects(archive, order)); });

    // The hall's world object, built as its body loads, destroys door 1,
    // which the hall's references made and which waits for the load's end.
    log.onBuild = [](DbObject* record) {
        if (record->Id() == A("LOC_Hall")) DbDestroyObject(A("EXT_Door"), 1);
    };
    log.built.clear();
    ASSERT_TRUE(DbLoadObjects(save.reader));
    EXPECT_EQ(log.built, (std::vector<std::string>{"LOC_Hall.0 7", "EXT_Door.0 4"}));
    EXPECT_EQ(log.live, 2);
    EXPECT_EQ(DbFindObject(A("EXT_Door"), 1), nullptr);
    DbLocation* hallBack = static_cast<DbLocation*>(DbFindObject(A("LOC_Hall"), 0));
    ASSERT_NE(hallBack, nullptr);
    EXPECT_EQ(Elements(hallBack->Exits), (std::vector<DbObject*>{DbFindObject(A("EXT_Door"), 0)}));
}

TEST_F(DbOpsTest, ALoadThatFailsStillBuildsTheWorldObjectsOfTheRecordsItMade) {
    WorldObjectLog log;
    DbLocation* hall = Live<DbLocation>("LOC_Hall");
    hall->SetGenerated(true);
    hall->IsArena = 3;
    hall->Exits = RecordArray(1);
    hall->Exits[0] = Live<DbExit>("EXT_Door");
    RecordArray order(1);
    order[0] = hall;
    SavedFile save([&](Archive& archive) {
        ASSERT_TRUE(DbSaveObjects(archive, order));
        // The door's body: a field whose value is missing.
        ArchiveRecord header{A("EXT_Door"), 0, 0};
        archive.BeginRecord(header);
        archive.WriteInt32(1);
        ArchiveRecord field{A("TimeCostTurns"), 0, kTypeInteger};
        archive.BeginRecord(field);
        archive.EndRecord(field);
        archive.EndRecord(header);
    });

    log.built.clear();
    EXPECT_FALSE(DbLoadObjects(save.reader));
    EXPECT_EQ(log.built, (std::vector<std::string>{"LOC_Hall.0 3", "EXT_Door.0 0"}));
    EXPECT_EQ(log.live, 2);
    EXPECT_NE(DbFindObject(A("EXT_Door"), 0)->GetProxy(), nullptr);
}

TEST_F(DbOpsTest, StartRoutineInitialisesTheThreadForItsRecord) {
    DbObject* box = Live<DbObject>("PRP_Box");
    EXPECT_EQ(DbStartRoutine(nullptr, A("open")), nullptr);
    // A record without routines has none to start.
    EXPECT_EQ(DbStartRoutine(box, A("open")), nullptr);

    RoutineTable routines(1);
    routines[0].key = A("open");
    SetRoutineTable(box, routines);
    EXPECT_EQ(DbStartRoutine(box, A("close")), nullptr);
    ScriptRoutineThread* thread = DbStartRoutine(box, A("open"));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->Record(), box);
    EXPECT_EQ(thread->Key(), A("open"));
    delete thread;
}

}  // namespace
