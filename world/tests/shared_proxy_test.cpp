// What the kinds of world objects share: magic objects in a location (spawned
// by the Craft command, timed, hit by contacts and removed after they end) and
// the objects that spots name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "database/script_query.h"
#include "database/storage.h"
#include "script/script_craft.h"
#include "script/tests/craft_command.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/location_proxy.h"
#include "world/magic_proxy.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;

// The effect as the fake rules hooks see it.
struct FakeEffect {
    float duration = 0.0f;
    float craft = 0.0f;
    int32_t steps = 1;
};
// Valid only for effects made by the hooks below, because copyEffect and parseEffect are what
// allocate a FakeEffect and pass it off as a MagicEffect. A pointer to a real MagicEffect would be
// misread here.
FakeEffect* Fake(MagicEffect* effect) {
    return reinterpret_cast<FakeEffect*>(effect);
}

// Balance of effects made and destroyed: copyEffect and parseEffect raise it, destroyEffect lowers
// it. TearDown expects 0, so a test fails when a spawned or rejected effect is leaked or destroyed
// twice.
int liveEffects = 0;
// One log, in call order, for three hooks: a bare record name from applyMagic, "generate X" from
// generateItem and "travel X Y" from Travelled. Tests compare the whole vector, so an extra or
// missing call shows as well as a wrong one.
std::vector<std::string> applied;
// The moved records themselves, in the order of the "travel" lines, so that a test can get hold of
// objects which the code under test created.
std::vector<DbObject*> travelled;

// Stands in for the real move and only records it: the object does not enter the target's lists,
// so a test that needs it there has to add it. A null target is logged as "-".
void Travelled(DbObject* record, DbObject* target) {
    travelled.push_back(record);
    applied.push_back(std::string("travel ") + record->Id().Text() + " " +
                      (target ? target->Id().Text() : "-"));
}

// Each craft and world table is first set back to a default-constructed one, so no hook of an
// earlier test stays behind. The item and place hooks are overwritten one by one instead, which is
// why SetUp saves those tables before calling this.
void InstallFakeMagicHooks() {
    CraftServices& craft = GetCraftServices();
    craft = CraftServices();
    craft.copyEffect = [](const MagicEffect* effect) {
        ++liveEffects;
        return reinterpret_cast<MagicEffect*>(
            new FakeEffect(*reinterpret_cast<const FakeEffect*>(effect)));
    };
    craft.destroyEffect = [](MagicEffect* effect) {
        --liveEffects;
        delete Fake(effect);
    };
    // Five words or more make an effect; "bad" as the fourth word does not.
    craft.parseEffect = [](const AtomArray& words, float strength) -> MagicEffect* {
        // The count is tested first, so words[3] is read only when it exists. A null result means
        // no effect, and nothing is counted for it.
        if (words.Count() < 5 || words[3].IsText("bad")) return nullptr;
        ++liveEffects;
        return reinterpret_cast<MagicEffect*>(new FakeEffect{30.0f, strength, 1});
    };
    craft.setEffectDuration = [](MagicEffect* effect, float seconds) {
        // Writes the same field whose address magicEffectDuration hands out, so a duration set
        // through the craft services is visible through the world hooks too.
        Fake(effect)->duration = seconds;
    };
    WorldHooks& hooks = GetWorldHooks();
    hooks = WorldHooks();
    // This hook and the next return pointers into the effect, not values. Such a pointer dangles
    // once destroyEffect has deleted the effect.
    hooks.magicEffectDuration = [](MagicEffect* effect) { return &Fake(effect)->duration; };
    hooks.magicEffectCraft = [](MagicEffect* effect) { return &Fake(effect)->craft; };
    hooks.magicEffectStepCount = [](const MagicEffect* effect) {
        return reinterpret_cast<const FakeEffect*>(effect)->steps;
    };
    // Logs only who was hit. The effect is ignored, so these tests can tell the target and the
    // number of hits but not which effect arrived.
    hooks.applyMagic = [](DbObject* character, const MagicEffect*) {
        applied.push_back(character->Id().Text());
    };
    // The log line is written before the instance is made, so the attempt is recorded whatever
    // DbCreateInstance returns.
    hooks.generateItem = [](Atom name) {
        applied.push_back(std::string("generate ") + name.Text());
        return DbCreateInstance(name, 0, 0);
    };
    // A spot's new object travels into its location by its own move: an item
    // through the record services, a prop through the place hooks.
    GetRecordServices().moveItem = [](DbItem* item, DbObject* target) { Travelled(item, target); };
    GetPlaceRecordHooks().moveTo = [](DbProp& prop, DbObject* target) { Travelled(&prop, target); };
}

class SharedProxyTest : public ::testing::Test {
protected:
    // The order matters: the files are written before the storage starts, the hook tables are
    // saved before the fakes replace them, and the templates are defined before the hall is looked
    // up by name.
    void SetUp() override {
        folder_.WriteTesterDatabase();
        folder_.Write("Users/tester/server.hxm",
                      "BEGIN settings server\n  ATOM Episode = EPI\nEND\n");
        folder_.Write("src/server/Location/LOC_HALL.hxm", "BEGIN world hall\nEND\n");
        StorageInit(A("server"));
        savedRecordHooks_ = GetWorldRecordHooks();
        savedServices_ = GetRecordServices();
        savedPlaceHooks_ = GetPlaceRecordHooks();
        InstallFakeMagicHooks();
        InstallWorldServices();
        // The relation is one-sided: only CHA_Hero towards CHA_Friend gives -1, which the hit
        // tests see as an ally. The other pairs give 1, including CHA_Friend towards CHA_Hero, so
        // swapped arguments would turn the ally into an enemy.
        GetCharacterQueryServices().getHostility = [](DbCharacter* character, DbCharacter* other) {
            return character->Id().IsText("CHA_Hero") && other->Id().IsText("CHA_Friend") ? -1.0f
                                                                                          : 1.0f;
        };
        DbInit();
        DbRegistry::ClearClassList();
        // A fatal failure in SetUp makes the test framework skip the test body but still run
        // TearDown, so the saved tables are put back even then.
        ASSERT_TRUE(test_support::DefineTemplates({{"LOC_HALL", "location"},
                                                   {"CHA_Hero", "character"},
                                                   {"CHA_Foe", "character"},
                                                   {"CHA_Friend", "character"},
                                                   {"PRP_Door", "prop"},
                                                   {"ITM_Key", "weapon"}}));
        // Names are numbered from a counter shared by all magic objects. Without the reset,
        // "MAGIC_0" and "MAGIC_2" would depend on which tests ran before.
        MagicProxy::ResetNameCounter();
        liveEffects = 0;
        applied.clear();
        travelled.clear();
        hall_ = LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_HALL"), 0)));
        ASSERT_NE(hall_, nullptr);
    }

    // The registry is reset and released objects are deleted while the fake hooks are still in
    // place, because the effects they hold must go through the fake destroyEffect. Only then are
    // the tables restored, and the balance of effects is checked last.
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        WorldProxy::DeleteReleased();
        GetWorldRecordHooks() = savedRecordHooks_;
        GetRecordServices() = savedServices_;
        GetPlaceRecordHooks() = savedPlaceHooks_;
        GetWorldHooks() = WorldHooks();
        GetCraftServices() = CraftServices();
        GetCharacterQueryServices().getHostility = nullptr;
        StorageRelease();
        EXPECT_EQ(liveEffects, 0);
    }

    // A request holding a copy of an effect of that step count.
    static MagicRequest Request(int32_t steps = 1) {
        FakeEffect effect{30.0f, 2.0f, steps};
        MagicRequest request;
        // The local effect dies when this function returns, so the request gets a heap copy. That
        // raises liveEffects by one, and the copy must be destroyed before TearDown checks the
        // count.
        request.effect = GetCraftServices().copyEffect(reinterpret_cast<MagicEffect*>(&effect));
        request.visual = A("FX_Spark");
        return request;
    }

    // The Craft command run by the hall's host with the options given as
    // atoms (numbers as their text).
    void Craft(const std::vector<const char*>& effectWords,
               const std::vector<const char*>& options) {
        script_test::RunCraft(hall_->Host(), effectWords, options);
    }

    // An unchecked cast, so it may be used only on what SpawnMagic returns or what the location's
    // effect list holds.
    static MagicProxy* Magic(WorldProxy* proxy) { return static_cast<MagicProxy*>(proxy); }

    test_support::TempWorkingFolder folder_{"duskwold_magic"};
    WorldRecordHooks savedRecordHooks_;
    RecordServices savedServices_;
    PlaceRecordHooks savedPlaceHooks_;
    // Found by SetUp and not owned here. It must not be used once TearDown has reset the registry.
    LocationProxy* hall_ = nullptr;
};

// Seven words with "damage" in fourth place, so the fake parser accepts them and makes an effect
// of 30 seconds.
const std::vector<const char*> kWords = {"s", "s", "trap", "damage", "p", "+", "MAGIC"};

TEST_F(SharedProxyTest, CraftWithAVisualSpawnsAMagicObjectWithACopyOfTheCreateList) {
    hall_->SetShown(true);
    // The list has to be filled before Craft runs, since the magic object takes its copy when it
    // spawns.
    ScriptValueList* create = hall_->Host().FindOrCreateList(A("Create"));
    *create->AppendOne() = ScriptValue::FromAtom(A("spark"));
    *create->AppendOne() = ScriptValue::Integer(3);

    // Options are a keyword followed by its value, except that Position takes three. The 7 after
    // "Craft" reaches the fake parser as the strength and comes back below as mCraft.
    Craft(kWords, {"VISUAL", "FX_Spark", "Craft", "7", "FOR", "12", "Position", "1", "2", "3"});
    ASSERT_EQ(LocationProxy::EffectCount(hall_), 1);
    MagicProxy* magic = Magic(LocationProxy::EffectAt(hall_, 0));
    EXPECT_STREQ(magic->Host().OwnerName().CStr(), "MAGIC_0");
    EXPECT_EQ(magic->Host().DefinitionName(), A("FX_Spark"));
    EXPECT_FALSE(magic->IsHidden());
    EXPECT_EQ(magic->duration, 12.0f);  // FOR replaced the parser's 30
    EXPECT_EQ(magic->FindVariable(A("mCraft")).ToFloat(), 7.0f);
    // The spawn countdown starts at 15 whatever the effect's own duration is, here 12.
    EXPECT_EQ(magic->FindVariable(A("mDurationSpawn")).ToFloat(), 15.0f);
    EXPECT_EQ(magic->request.targetPosition.z, 3.0f);
    EXPECT_EQ(magic->request.location, hall_->GetRecord());

    ScriptValueList* copied = magic->Host().FindList(A("Create"));
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->Count(), 2);
    EXPECT_EQ((*copied)[0].atom, A("spark"));
    EXPECT_EQ((*copied)[1].integer, 3);
    // A copy, not the same list.
    *create->AppendOne() = ScriptValue::Integer(4);
    EXPECT_EQ(copied->Count(), 2);

    // A script that writes the spawn countdown changes the base's.
    magic->SetVarFloat(A("mDurationSpawn"), 0.15f);
    // A logic pass takes 0.1 off the countdown: 0.15 becomes 0.05 and the object stays, then the
    // second pass brings it below zero and it goes.
    hall_->Update(0);
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 1);
    hall_->Update(0);
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 0);
}

TEST_F(SharedProxyTest, ASpellCraftedIntoAHiddenLocationStaysHiddenUntilItShows) {
    Craft(kWords, {"VISUAL", "FX_Spark"});
    ASSERT_EQ(LocationProxy::EffectCount(hall_), 1);
    WorldProxy* magic = LocationProxy::EffectAt(hall_, 0);
    EXPECT_TRUE(magic->IsHidden());
    // Hidden objects of a hidden location are not updated away.
    hall_->Update(0);
    hall_->SetShown(true);
    EXPECT_FALSE(magic->IsHidden());

    // They hide and come back with the location; one that collapsed before
    // the location hid stays hidden and goes.
    MagicRequest request = Request();
    // The request names no owner, so any touching character counts as an enemy and this switch is
    // the one that answers.
    request.hitEnemy = A("once");
    auto* collapsing = static_cast<MagicProxy*>(hall_->SpawnMagic(request));
    struct Foe : PlacedProxy {
        DbObject* GetRecord() override { return test_support::Record("CHA_Foe"); }
    } touching;
    collapsing->OnContact(A("ON"), 1, &touching);
    EXPECT_TRUE(collapsing->HasEnded());
    hall_->SetShown(false);
    hall_->Update(0);
    // Two objects were in the list. The update of the hidden location removed the collapsed one
    // and kept the other, which was hidden only because its location is.
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 1);
    hall_->SetShown(true);
    EXPECT_FALSE(magic->IsHidden());
    // Compares the pointer, to show that the survivor is the object crafted first and not the
    // collapsed one moved into its place.
    EXPECT_EQ(LocationProxy::EffectAt(hall_, 0), magic);
}

TEST_F(SharedProxyTest, CraftWithoutAVisualAppliesTheEffectToACharacterFocus) {
    hall_->SetShown(true);
    Craft(kWords, {"FOCUS", "CHA_Foe"});
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 0);
    EXPECT_EQ(applied, std::vector<std::string>{"CHA_Foe"});

    // Nothing is made or applied for a short list, a rejected effect or a
    // focus that is no character.
    applied.clear();
    // Three words are below the parser's minimum of five. The next call has five but "bad" as the
    // fourth, so both give a null effect even though a focus and a visual are present.
    Craft({"s", "s", "trap"}, {"FOCUS", "CHA_Foe", "VISUAL", "FX_Spark"});
    Craft({"s", "s", "trap", "bad", "p"}, {"FOCUS", "CHA_Foe", "VISUAL", "FX_Spark"});
    Craft(kWords, {"FOCUS", "PRP_Door"});
    // A keyword without its value counts for nothing.
    Craft(kWords, {"FOCUS", "CHA_Foe", "VISUAL"});
    // The last call ends in "VISUAL" with no value, so it acts like a call without a visual: no
    // object spawns and the effect goes straight to CHA_Foe. That is the single entry expected
    // below; the three calls before it add none.
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 0);
    EXPECT_EQ(applied, std::vector<std::string>{"CHA_Foe"});
}

TEST_F(SharedProxyTest, TheSpawnCountdownTimesOutAfter150LogicPasses) {
    hall_->SetShown(true);
    ASSERT_NE(hall_->SpawnMagic(Request(1)), nullptr);
    // Starts at 1 and so runs 149 passes, one short of the 150 that make up 15 seconds at 0.1
    // each.
    for (int pass = 1; pass < 150; ++pass)
        hall_->Update(0);
    ASSERT_EQ(LocationProxy::EffectCount(hall_), 1);
    EXPECT_FALSE(LocationProxy::EffectAt(hall_, 0)->IsHidden());
    // Engine passes do not count.
    hall_->Update(1);
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 1);
    hall_->Update(0);
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 0);
}

TEST_F(SharedProxyTest, AHiddenMagicObjectGoesAtTheNextUpdateAndTheOthersKeepTheirOrder) {
    hall_->SetShown(true);
    WorldProxy* first = hall_->SpawnMagic(Request());
    WorldProxy* middle = hall_->SpawnMagic(Request());
    WorldProxy* last = hall_->SpawnMagic(Request());
    EXPECT_STREQ(Magic(last)->Host().OwnerName().CStr(), "MAGIC_2");
    // Hiding only marks the object. It stays in the list, and the pointer stays usable, until the
    // location's next update.
    middle->SetShown(false);
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 3);
    // An engine pass is enough to remove a hidden object, although such a pass does not move the
    // spawn countdown.
    hall_->Update(1);
    ASSERT_EQ(LocationProxy::EffectCount(hall_), 2);
    EXPECT_EQ(LocationProxy::EffectAt(hall_, 0), first);
    EXPECT_EQ(LocationProxy::EffectAt(hall_, 1), last);
}

// A world object standing for a record, to touch magic objects with.
class Toucher : public PlacedProxy {
public:
    // The record is borrowed and may be of any kind; tests pass props as well as characters to see
    // which of them a hit accepts.
    explicit Toucher(DbObject* record) : record_(record) {}
    DbObject* GetRecord() override { return record_; }

private:
    DbObject* record_;
};

TEST_F(SharedProxyTest, HitSwitchesFollowWhoIsTouched) {
    // Four different words, so the word that comes back names the rule that was chosen. The
    // request carries no effect, because selecting a switch applies nothing.
    MagicRequest request;
    request.owner = test_support::Record("CHA_Hero");
    request.focus = test_support::Record("CHA_Foe");
    request.hitEnemy = A("enemy");
    request.hitAlly = A("ally");
    request.hitOwner = A("owner");
    request.hitFocus = A("focus");
    struct Case {
        const char* record;
        const char* hit;
    } cases[] = {
        {"CHA_Foe", "focus"},
        {"CHA_Hero", "owner"},
        {"CHA_Friend", "ally"},
        {"PRP_Door", ""},
    };
    for (const Case& c : cases) {
        // The order of the rules shows here: CHA_Foe is an enemy as well as the focus and gets
        // "focus", and CHA_Hero gets "owner" although the fake hostility towards itself is 1. A
        // prop gets an empty word.
        EXPECT_STREQ(MagicProxy::SelectHitSwitch(request, test_support::Record(c.record)).Text(),
                     c.hit)
            << c.record;
    }
    EXPECT_FALSE(MagicProxy::SelectHitSwitch(request, nullptr).IsValid());
    // Without an owning character every other character is an enemy.
    request.owner = nullptr;
    // CHA_Friend was an ally a moment ago only through CHA_Hero. With no owner to compare with,
    // the same record falls to the enemy switch.
    EXPECT_STREQ(MagicProxy::SelectHitSwitch(request, test_support::Record("CHA_Friend")).Text(),
                 "enemy");
}

TEST_F(SharedProxyTest, OnceCollapsesOnTheFirstContactWithTheRecordInDollar) {
    hall_->SetShown(true);
    MagicRequest request = Request();
    request.hitEnemy = A("once");
    WorldProxy* magic = hall_->SpawnMagic(request);
    Toucher foe(test_support::Record("CHA_Foe"));
    Toucher door(test_support::Record("PRP_Door"));
    auto* placed = Magic(magic);

    placed->OnContact(A("ON"), 1, &door);  // no switch for a prop
    placed->OnContact(A("OFF"), 1, &foe);  // only "ON" hits
    placed->OnContact(A("ON"), 1, nullptr);
    // None of the three contacts above may use up the single hit, otherwise the real one below
    // would find the object already collapsed.
    EXPECT_FALSE(magic->IsHidden());
    EXPECT_TRUE(applied.empty());

    placed->OnContact(A("ON"), 1, &foe);
    EXPECT_EQ(applied, std::vector<std::string>{"CHA_Foe"});
    // The hit hides the object at once, inside OnContact, but leaves it in the location's list.
    // The update below is what takes it out, so the variable can still be read in between.
    EXPECT_TRUE(magic->IsHidden());
    EXPECT_EQ(magic->FindVariable(A("$")).ToAtom(), A("CHA_Foe"));
    hall_->Update(0);
    EXPECT_EQ(LocationProxy::EffectCount(hall_), 0);
}

TEST_F(SharedProxyTest, OtherSwitchesHitAtEveryContactAndContactWhileTouching) {
    hall_->SetShown(true);
    MagicRequest request = Request(2);
    // With this owner the fake hostility makes CHA_Friend an ally and CHA_Foe an enemy, so one
    // object can show both switches side by side.
    request.owner = test_support::Record("CHA_Hero");
    request.hitEnemy = A("burn");
    request.hitAlly = A("contact");
    auto* magic = Magic(hall_->SpawnMagic(request));
    Toucher foe(test_support::Record("CHA_Foe"));
    Toucher friendly(test_support::Record("CHA_Friend"));

    // Any other word applies at every "ON" and never collapses.
    magic->OnContact(A("ON"), 1, &foe);
    // No "OFF" came in between, yet the effect applies again. The hits are counted per "ON", while
    // the contact list checked at the end holds the foe once.
    magic->OnContact(A("ON"), 1, &foe);
    EXPECT_EQ(applied, (std::vector<std::string>{"CHA_Foe", "CHA_Foe"}));
    EXPECT_FALSE(magic->IsHidden());

    // "contact" applies on the logic passes while the contact lasts.
    applied.clear();
    magic->OnContact(A("ON"), 1, &friendly);
    EXPECT_TRUE(applied.empty());
    // The foe is still touching during these passes too, but "burn" acts only on "ON", so the two
    // new entries are both CHA_Friend.
    magic->Update(0);
    magic->Update(0);
    EXPECT_EQ(applied, (std::vector<std::string>{"CHA_Friend", "CHA_Friend"}));
    magic->OnContact(A("OFF"), 1, &friendly);
    magic->Update(0);
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_EQ(magic->ContactRecords().Count(), 1);  // the foe still touches
}

// A world object of an item standing on a spot.
class ItemOnSpot : public PlacedProxy {
public:
    explicit ItemOnSpot(DbObject* record, const char* kind) : record_(record), kind_(kind) {}
    DbObject* GetRecord() override { return record_; }
    // The removal of spot objects tells items from other things by this name, so the test can give
    // two otherwise equal objects different kinds.
    Atom KindName() override { return A(kind_); }

private:
    DbObject* record_;
    const char* kind_;
};

TEST_F(SharedProxyTest, SpotsCreateTheirObjectsAndLoseTheirItems) {
    // An item is made through generateItem and a prop is not, which is why the log below has a
    // "generate" line for the key alone.
    hall_->CreateSpotObject(A("ITEMS"), A("ITM_Key"), 2);
    hall_->CreateSpotObject(A("props"), A("PRP_Door"), 0);
    hall_->CreateSpotObject(A("props"), A("PRP_Nothing"), 0);  // no definition: nothing
    EXPECT_EQ(applied, (std::vector<std::string>{"generate ITM_Key", "travel ITM_Key LOC_HALL",
                                                 "travel PRP_Door LOC_HALL"}));
    ASSERT_EQ(travelled.size(), 2u);

    // Only an item on the spot is removed.
    auto* hallRecord = static_cast<DbLocation*>(hall_->GetRecord());
    DbObject* key = travelled[0];
    DbObject* door = travelled[1];
    // Handles are taken while both records live. After the removal the key pointer must not be
    // touched, but looking up its id and number still tells whether the record exists.
    const ObjectHandle keyHandle(key);
    const ObjectHandle doorHandle(door);
    auto* keyProxy = new ItemOnSpot(key, "item");
    auto* doorProxy = new ItemOnSpot(door, "prop");
    // The faked move left the records without a place in the hall, so the test links the world
    // objects to them here and adds them to the hall's lists below.
    key->SetProxy(keyProxy);
    door->SetProxy(doorProxy);
    // Group, name and index together identify the spot. Asking for index 1 with the same group and
    // name must not find the key, which stands at index 2.
    keyProxy->SpotGroup = A("ITEMS");
    keyProxy->SpotName = A("ITM_Key");
    keyProxy->SpotIndex = 2;
    doorProxy->SpotGroup = A("props");
    doorProxy->SpotName = A("PRP_Door");
    *hallRecord->Items.AppendOne() = key;
    *hallRecord->Props.AppendOne() = door;

    hall_->RemoveSpotObject(A("props"), A("PRP_Door"), 0);
    hall_->RemoveSpotObject(A("ITEMS"), A("ITM_Key"), 1);  // another index: empty
    EXPECT_NE(DbFindObject(doorHandle.id, doorHandle.number), nullptr);
    EXPECT_NE(DbFindObject(keyHandle.id, keyHandle.number), nullptr);
    hall_->RemoveSpotObject(A("ITEMS"), A("ITM_Key"), 2);
    EXPECT_EQ(DbFindObject(keyHandle.id, keyHandle.number), nullptr);
    EXPECT_NE(DbFindObject(doorHandle.id, doorHandle.number), nullptr);
}

// An object with fixed shape values: "outer" 2, "sense" 10, "below" 3,
// "above" 4, a "size" 200 high.
class Shaped : public PlacedProxy {
public:
    // Names not listed give 0, so a shape built from the wrong name shows up as a missing height
    // or radius.
    float GetShapeValue(Atom name) override {
        if (name.IsText("outer")) return 2.0f;
        if (name.IsText("sense")) return 10.0f;
        if (name.IsText("below")) return 3.0f;
        if (name.IsText("above")) return 4.0f;
        return 0.0f;
    }
    Vec3 GetVectorValue(Atom name) override {
        return name.IsText("size") ? Vec3(1.0f, 200.0f, 1.0f) : Vec3();
    }
};

TEST_F(SharedProxyTest, FootprintShapesComeFromTheShapeValues) {
    Shaped object;
    object.position = Vec3(5.0f, 6.0f, 7.0f);
    const FootprintShape outer = object.GetFootprintShape(A("outer"));
    EXPECT_EQ(outer.centre.z, 7.0f);
    // "outer" takes its height from the size alone: 200 up and 0 down, with "above" and "below"
    // left out.
    EXPECT_EQ(outer.upper, 200.0f);
    EXPECT_EQ(outer.lower, 0.0f);
    EXPECT_EQ(outer.radius, 2.0f);
    EXPECT_EQ(outer.secondRadius, 2.0f);
    const FootprintShape sense = object.GetFootprintShape(A("sense"));
    // "sense" widens the height with the extra values: 200 + 4 gives 204 upwards, and "below"
    // gives 3 downwards.
    EXPECT_EQ(sense.upper, 204.0f);
    EXPECT_EQ(sense.lower, 3.0f);
    EXPECT_EQ(sense.radius, 10.0f);
}

TEST_F(SharedProxyTest, AShownMagicObjectStandsInItsLocationWithItsFootprint) {
    hall_->SetShown(true);
    auto* magic = Magic(hall_->SpawnMagic(Request()));
    PathFootprint& footprint = magic->Footprint();
    EXPECT_EQ(footprint.mask, 1);
    EXPECT_EQ(footprint.kind, 64);
    EXPECT_EQ(footprint.flags, 2);
    // The link back from a footprint to its world object. ListContactModels depends on it and
    // passes over contacts that have none.
    EXPECT_EQ(footprint.owner, &magic->Host());
    EXPECT_EQ(hall_->PresentCount(), 1);

    // The contacts that the footprint reacts to and that have an owner list
    // their world objects.
    auto* other = Magic(hall_->SpawnMagic(Request()));
    PathFootprint stranger(2, 1, 0);  // no owner
    PathFootprint ignored(2, 2, 0);   // a kind the magic object ignores
    ignored.owner = &other->Host();
    // Changed by hand to a kind the first footprint reacts to, so that this contact passes both
    // conditions. It is set back to 64 further down.
    other->Footprint().kind = 1;
    *footprint.contacts.AppendOne() = nullptr;
    *footprint.contacts.AppendOne() = &stranger;
    *footprint.contacts.AppendOne() = &ignored;
    *footprint.contacts.AppendOne() = &other->Footprint();
    // Of the four contacts, the null entry, the one without an owner and the one of an ignored
    // kind drop out, which leaves one.
    const SharedArray<WorldProxy*, 8> models = footprint.ListContactModels();
    ASSERT_EQ(models.Count(), 1);
    EXPECT_EQ(models[0], other);
    // Two of the listed footprints are locals of this test, so the list is emptied before anything
    // else can walk through it.
    footprint.contacts = FootprintList();
    other->Footprint().kind = 64;

    // Hiding leaves the location; a destroyed object is gone from it too.
    magic->SetShown(false);
    EXPECT_EQ(hall_->PresentCount(), 1);
    // The second object leaves in two steps: it is released from the effect list here, and the
    // deletion below finishes it. The count is checked only after both.
    hall_->ReleaseEffects();
    WorldProxy::DeleteReleased();
    EXPECT_EQ(hall_->PresentCount(), 0);
}

}  // namespace
