#include "characters/character_record.h"

#include <string>
#include <vector>

#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "characters/tests/character_fixture.h"
#include "database/db_generator.h"
#include "database/db_item.h"
#include "database/record_body.h"
#include "database/record_lists.h"
#include "rules/rules_constants.h"
#include "world/character_proxy.h"
#include "world/placed_proxy.h"

namespace {

// What the seams and world objects were asked, in order.
std::vector<std::string> calls;

void Note(const std::string& call) {
    calls.push_back(call);
}

// A world object that notes the events fired at it.
class FakeProxy : public RecordProxy {
public:
    explicit FakeProxy(const char* owner, bool hidden = false) : owner_(owner), hidden_(hidden) {}
    bool FireEvent(Atom event, Atom param, float) override {
        Note(owner_ + " " + event.Text() + " " + param.Text() + " $" + dollar_);
        return true;
    }
    void SetVarReference(Atom, DbObject* record) override {
        dollar_ = record ? record->Id().Text() : "null";
    }
    bool IsHidden() override { return hidden_; }

private:
    std::string owner_;
    std::string dollar_;
    bool hidden_;
};

// A placed world object that notes the events fired at it and never takes a
// spot, so that every waypoint choice sends "GO" again.
class WalkingProxy : public PlacedProxy {
public:
    explicit WalkingProxy(const char* owner) : owner_(owner) {}
    bool FireEvent(Atom event, Atom param, float) override {
        Note(owner_ + " " + event.Text() + " " + param.Text() + " $" + dollar_);
        return true;
    }
    void SetVarReference(Atom, DbObject* record) override {
        dollar_ = record ? record->Id().Text() : "null";
    }
    void TakeFreeSpot(Atom, Atom) override {}

private:
    std::string owner_;
    std::string dollar_;
};

class RecordTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        calls.clear();
        game_ = Record<DbGame>("GAME");
        ASSERT_EQ(CurrentGame(), game_);
        hero_ = Record<DbCharacter>("CHA_HERO");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        ASSERT_NE(hero_, nullptr);
        ASSERT_NE(guard_, nullptr);
    }

    DbGame* game_ = nullptr;
    DbCharacter* hero_ = nullptr;
    DbCharacter* guard_ = nullptr;
};

TEST_F(RecordTest, AfterCreateFillsTheContactAndWaypointColumns) {
    guard_->OnPlayerContactEvents = Records({guard_, hero_, guard_});
    *guard_->OnPlayerContactRange.AppendOne() = 2;
    guard_->WayptLocations = Atoms({"LOC_YARD", "LOC_ARENA"});
    guard_->WayptRoles = Atoms({"guard"});
    guard_->Lore2 = 7.0f;
    guard_->ChatLast = A("hello");
    guard_->OnCreated();

    ASSERT_EQ(guard_->OnPlayerContactRange.Count(), 3);
    EXPECT_EQ(guard_->OnPlayerContactRange[0], 2);
    EXPECT_EQ(guard_->OnPlayerContactRange[1], 4);
    EXPECT_EQ(guard_->OnPlayerContactRange[2], 4);
    ASSERT_EQ(guard_->OnPlayerContactFilter.Count(), 3);
    EXPECT_STREQ(guard_->OnPlayerContactFilter[2].Text(), "none");
    ASSERT_EQ(guard_->WayptConditions.Count(), 2);
    EXPECT_STREQ(guard_->WayptConditions[1].Text(), "true");
    ASSERT_EQ(guard_->WayptTimeFlags.Count(), 2);
    EXPECT_EQ(guard_->WayptTimeFlags[1], 15);
    ASSERT_EQ(guard_->WayptRoles.Count(), 2);
    EXPECT_STREQ(guard_->WayptRoles[0].Text(), "guard");
    EXPECT_STREQ(guard_->WayptRoles[1].Text(), "default");
    ASSERT_EQ(guard_->WayptSpots.Count(), 2);
    EXPECT_STREQ(guard_->WayptSpots[0].Text(), "default");
    EXPECT_FLOAT_EQ(guard_->Lore2, 0.0f);
    EXPECT_EQ(guard_->ChatLast, Atom());
    // Conditions all "true": still on the part-of-day list, once.
    guard_->OnCreated();
    EXPECT_EQ(game_->ObjectsOnTime.IndexOf(guard_), 0);
    EXPECT_EQ(game_->ObjectsOnTime.Count(), 1);
}

TEST_F(RecordTest, AfterCreateKeepsLongerColumnsAndSkipsAnEmptyWaypointTable) {
    hero_->OnPlayerContactEvents = Records({guard_});
    hero_->OnPlayerContactRange = IntArray(5);
    hero_->OnCreated();
    EXPECT_EQ(hero_->OnPlayerContactRange.Count(), 5);
    EXPECT_EQ(hero_->OnPlayerContactFilter.Count(), 1);
    EXPECT_EQ(game_->ObjectsOnTime.IndexOf(hero_), -1);
}

TEST_F(RecordTest, AWaypointConditionMakesTheCharacterItsDependent) {
    guard_->WayptLocations = Atoms({"LOC_YARD", "LOC_ARENA", "LOC_YARD"});
    guard_->WayptConditions = Atoms({"CND_NIGHT", "CND_Missing", "CHA_GUARD"});
    guard_->OnCreated();
    guard_->OnCreated();
    EXPECT_EQ(guard_->Dependents().Count(), 0);
    DbObject* night = Record("CND_NIGHT");
    EXPECT_EQ(night->Dependents().Count(), 1);
    EXPECT_EQ(night->Dependents().IndexOf(guard_), 0);
    EXPECT_EQ(game_->ObjectsOnTime.IndexOf(guard_), 0);
}

// A world of characters with waypoints made together (as linking a world
// makes them, twice over): each is on the part-of-day list and among its
// condition's dependents once, in the order it was first made, also once the
// lists are long enough to keep a set of their members.
TEST_F(RecordTest, ManyCharactersMadeTogetherAreListedOnceInTheirOrder) {
    constexpr int kGuards = 70;
    DbObject* night = Record("CND_NIGHT");
    const RecordArray dependentsBefore = night->Dependents();
    std::vector<DbCharacter*> guards;
    for (int i = 0; i < kGuards; ++i) {
        DbCharacter* guard = Instance<DbCharacter>("CHA_GUARD");
        ASSERT_NE(guard, nullptr);
        guard->WayptLocations = Atoms({"LOC_YARD", "LOC_ARENA"});
        guard->WayptConditions = Atoms({"CND_NIGHT", "true"});
        guards.push_back(guard);
    }
    const RecordArray before = game_->ObjectsOnTime;
    {
        const RecordListIndexScope scope;
        for (DbCharacter* guard : guards)
            guard->OnCreated();
        // One is taken off the list in between: made again, it comes back
        // last.
        game_->ObjectsOnTime.MakeUnique();
        game_->ObjectsOnTime.RemoveRange(game_->ObjectsOnTime.IndexOf(guards[10]), 1);
        for (auto it = guards.rbegin(); it != guards.rend(); ++it)
            (*it)->OnCreated();
    }
    std::vector<DbObject*> expected(before.begin(), before.end());
    for (DbCharacter* guard : guards) {
        if (guard != guards[10]) expected.push_back(guard);
    }
    expected.push_back(guards[10]);
    EXPECT_EQ(std::vector<DbObject*>(game_->ObjectsOnTime.begin(), game_->ObjectsOnTime.end()),
              expected);
    std::vector<DbObject*> dependents(dependentsBefore.begin(), dependentsBefore.end());
    dependents.insert(dependents.end(), guards.begin(), guards.end());
    EXPECT_EQ(std::vector<DbObject*>(night->Dependents().begin(), night->Dependents().end()),
              dependents);
}

TEST_F(RecordTest, AfterCreateRunsTheStatisticsAroundTheAbilityLists) {
    // The world object the guard has goes, once; a new CharacterProxy takes
    // its place.
    class OldProxy : public FakeProxy {
    public:
        OldProxy() : FakeProxy("guard") {}
        void Release() override {
            Note("old proxy released");
            FakeProxy::Release();
        }
    };
    guard_->SetProxy(new OldProxy());
    DbObject* potion = Instance("ITM_Potion");
    guard_->Inventory = Records({potion});
    guard_->AbilityNames = Atoms({"SKL_Stealth", "STR_Slash"});
    // Lunar sphere 20 and corporeal aspect 30 over the affinity 10: Agility
    // 60, Level (20 x 30 x 0.01) x 0.01 x 6 = 0.36.
    guard_->SphereLunar = 20.0f;
    guard_->AspectCorporeal = 30.0f;
    guard_->NaturalACPiercing = 1.0f;
    guard_->Level = 5.0f;
    GetCombatBrain(*guard_).schoolKey = A("sword");
    guard_->OnCreated();

    EXPECT_EQ(calls, std::vector<std::string>({"old proxy released"}));
    // Reset, attributes and derived values ran, and the reset before the
    // finish: the natural armour scales by the level the record had.
    EXPECT_FLOAT_EQ(guard_->Agility, 60.0f);
    EXPECT_FLOAT_EQ(guard_->ACPiercingMax, 5.0f);
    EXPECT_NEAR(guard_->Level, 0.36f, 1e-6f);
    // The ability lists were rebuilt: the proficiencies extended and the
    // brain's fighting schools to be loaded again.
    EXPECT_EQ(guard_->AbilityProfs.Count(), 2);
    EXPECT_EQ(GetCombatBrain(*guard_).schoolKey, Atom());
    EXPECT_EQ(GetReferenceProperty(potion, AtomOf<"Location">()), guard_);
    EXPECT_NE(dynamic_cast<CharacterProxy*>(guard_->GetProxy()), nullptr);
    EXPECT_EQ(guard_->Skills.Count(), 1);
    EXPECT_EQ(guard_->Strikes.Count(), 1);
}

// A load makes each saved character from its template before its body is
// read, and the level that the template's values give on creation stays (a
// definition field: the save does not hold it): the loaded natural armour
// scales by it.
TEST_F(RecordTest, ALoadedCharacterKeepsTheLevelItsTemplateGaveOnCreation) {
    DbGenericGenerator scout;
    scout.SetId(A("CHA_SCOUT"));
    scout.Type = A("character");
    scout.FloatPropertyName = Atoms({"SphereLunar", "AspectCorporeal"});
    scout.FloatPropertyValue = FloatArray(2);
    scout.FloatPropertyValue[0] = 20.0f;
    scout.FloatPropertyValue[1] = 30.0f;
    ASSERT_TRUE(test_support::DefineRecords({&scout}));
    DbCharacter* made = Record<DbCharacter>("CHA_SCOUT");
    ASSERT_NE(made, nullptr);
    made->SphereLunar = 0.0f;
    made->AspectCorporeal = 0.0f;
    made->NaturalACPiercing = 10.0f;

    ASSERT_TRUE(test_support::SaveAndLoadRecords(Records({made})));

    auto* loaded = static_cast<DbCharacter*>(DbFindObject(A("CHA_SCOUT"), 0));
    ASSERT_NE(loaded, nullptr);
    // The template's level, (20 x 30 x 0.01) x 0.01 x 6 = 0.36, times the
    // loaded natural armour; the level itself from the loaded spheres.
    EXPECT_NEAR(loaded->ACPiercingMax, 3.6f, 1e-5f);
    EXPECT_FLOAT_EQ(loaded->Level, 0.0f);
}

TEST_F(RecordTest, AClockTurnPaysOneTurnOfPendingTime) {
    const struct { int32_t before, after; } rows[] = {{0, 0}, {1, 0}, {7, 6}, {-3, -3}};
    for (const auto& row : rows) {
        hero_->PenaltyTurns = row.before;
        hero_->OnClockTick();
        EXPECT_EQ(hero_->PenaltyTurns, row.after) << row.before;
    }
}

TEST_F(RecordTest, NameAndDescriptionKeys) {
    EXPECT_EQ(guard_->GetNameKey(), A("CHA_GUARD"));
    guard_->STR_Name = A("STR_GuardName");
    guard_->STR_Desc = A("STR_GuardDesc");
    EXPECT_EQ(guard_->GetNameKey(), A("STR_GuardName"));
    EXPECT_EQ(guard_->GetDescriptionKey(0), A("STR_GuardDesc"));
    EXPECT_EQ(guard_->GetDescriptionKey(1), Atom());
    EXPECT_EQ(guard_->GetDescriptionKey(-1), Atom());
}

// The brain's tick and its frame step each end by dropping the running
// priority once the character's action queue is empty, as it always is here
// (no body): a priority left standing tells that neither ran.
constexpr int32_t kStandingPriority = 5;

TEST_F(RecordTest, FrameUpdateDiesOnceAtNoHealth) {
    // The death drops the character's active magic effects; an effect put on
    // the dead character afterwards stays, as the next step does not die again.
    MagicEffectArray& active = CharacterMagic::ListsOf(*guard_).activeEffects;
    *active.AppendOne() = MagicEffect();
    CombatBrain& guardBrain = GetCombatBrain(*guard_);
    guardBrain.runningPriority = kStandingPriority;
    guard_->Health = 0.0f;
    CharacterRecord::FrameUpdate(*guard_);
    EXPECT_EQ(active.Count(), 0);
    EXPECT_EQ(guard_->IsDead, 1);
    *active.AppendOne() = MagicEffect();
    CharacterRecord::FrameUpdate(*guard_);
    EXPECT_EQ(active.Count(), 1);
    // Without a shown world object the brain does not run.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(guardBrain.runningPriority, kStandingPriority);
    EXPECT_EQ(guard_->IsDead, 1);

    calls.clear();
    hero_->Health = 10.0f;
    hero_->SetProxy(new FakeProxy("hero"));
    CombatBrain& heroBrain = GetCombatBrain(*hero_);
    heroBrain.runningPriority = kStandingPriority;
    GetGameServices().updateCombatBrain(hero_);
    EXPECT_EQ(heroBrain.runningPriority, 0) << "the brain ticked";
    heroBrain.runningPriority = kStandingPriority;
    hero_->LockBehavior = 1;
    GetGameServices().updateCombatBrain(hero_);
    EXPECT_EQ(heroBrain.runningPriority, kStandingPriority) << "a locked brain does not tick";
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(hero_->IsDead, 0);
}

TEST_F(RecordTest, OnFrameStepsALivingCharacter) {
    hero_->SetProxy(new FakeProxy("hero"));
    // The scythe's gem holds a dead monster whose count the gem pass runs
    // down by one each frame.
    auto* scythe = Record<DbRosetteWeapon>("ITM_SharpnessOfScythe");
    auto* wolf = Instance<DbMonster>("CHA_WOLF");
    auto* gem = Instance<DbGem>("ITM_Gem");
    ASSERT_TRUE(scythe && wolf && gem);
    gem->Monster = wolf;
    wolf->Home = gem;
    wolf->Trapped = 1;
    wolf->IsDead = 1;
    wolf->Resurrection = 10;
    scythe->RosetteGems = Records({gem});
    hero_->Weapon = scythe;
    hero_->Focus = guard_;  // out of reach: no location
    CombatBrain& brain = GetCombatBrain(*hero_);
    // What the recomputation and the refill show: the statistics are computed
    // again (Perception back to 100, HealthGrow to the rules value), and the
    // refill after them grows Health by the recomputed HealthGrow.
    const auto stale = [this, &brain] {
        hero_->Perception = 0.0f;
        hero_->HealthGrow = 0.0f;
        hero_->Health = 50.0f;
        brain.runningPriority = kStandingPriority;
    };
    const float grown = 50.0f + HealthGrow * 0.1f;
    stale();

    hero_->OnFrame();
    EXPECT_EQ(hero_->Focus, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>({"hero OFF Focus $CHA_GUARD"}));
    EXPECT_EQ(brain.runningPriority, 0) << "the brain's frame step ran";
    EXPECT_EQ(wolf->Resurrection, 9) << "the scythe's gem pass ran";
    EXPECT_FLOAT_EQ(hero_->Perception, 100.0f);
    EXPECT_FLOAT_EQ(hero_->Health, grown);
    calls.clear();
    stale();
    hero_->LockBehavior = 1;
    hero_->Weapon = Record("ITM_Sword");
    hero_->OnFrame();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(brain.runningPriority, kStandingPriority);
    EXPECT_EQ(wolf->Resurrection, 9);
    EXPECT_FLOAT_EQ(hero_->Perception, 100.0f);
    EXPECT_FLOAT_EQ(hero_->Health, grown);
    calls.clear();
    stale();
    hero_->LockBehavior = 0;
    hero_->Weapon = scythe;
    hero_->IsDead = 1;
    hero_->OnFrame();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(brain.runningPriority, kStandingPriority);
    EXPECT_EQ(wolf->Resurrection, 9);
    EXPECT_FLOAT_EQ(hero_->Perception, 0.0f);
    EXPECT_FLOAT_EQ(hero_->Health, 50.0f);
}

TEST_F(RecordTest, WaypointRolesAreChosenAgainByNonPlayersAndTheLiving) {
    // Each waypoint table names the yard, where its character stands and
    // watches; a choice sends "GO" to the character's world object and sets
    // the role.
    hero_->SetProxy(new WalkingProxy("hero"));
    guard_->SetProxy(new WalkingProxy("guard"));
    for (DbCharacter* character : {hero_, guard_}) {
        character->Location = Record("LOC_YARD");
        character->WayptLocations = Atoms({"LOC_YARD"});
        character->WayptRoles = Atoms({"watch"});
    }
    hero_->OnPartOfDay();
    EXPECT_TRUE(calls.empty()) << "a player keeps its place at a new part of the day";
    EXPECT_FALSE(hero_->RoleInLocation.IsText("watch"));
    guard_->OnPartOfDay();
    EXPECT_TRUE(guard_->RoleInLocation.IsText("watch"));
    guard_->RoleInLocation = A("other");
    EXPECT_TRUE(guard_->Invalidate());
    EXPECT_TRUE(guard_->RoleInLocation.IsText("watch"));
    guard_->RoleInLocation = A("other");
    guard_->IsDead = 1;
    EXPECT_FALSE(guard_->Invalidate());
    EXPECT_TRUE(guard_->RoleInLocation.IsText("other")) << "the dead choose nothing";
    EXPECT_EQ(calls, std::vector<std::string>(
                         {"guard GO default $LOC_YARD", "guard GO default $LOC_YARD"}));
}

TEST_F(RecordTest, ResetDestroysTheItemsOfTheInventoryOnly) {
    DbObject* potion = Instance("ITM_Potion");
    guard_->Inventory = Records({potion, guard_, nullptr, hero_});
    guard_->Reset();
    EXPECT_TRUE(potion->IsDead());
    EXPECT_FALSE(guard_->DbRoot::IsDead());
    EXPECT_FALSE(hero_->DbRoot::IsDead());
}

TEST_F(RecordTest, FocusAndEnemyTellTheirWorldObjects) {
    hero_->SetProxy(new FakeProxy("hero"));
    guard_->SetProxy(new FakeProxy("guard"));
    // The hero is hostile to the guard, who stands in his yard.
    hero_->ForcedEnemy = Records({guard_});
    hero_->Location = guard_->Location = Record("LOC_YARD");

    CharacterRecord::SetFocus(*hero_, guard_);
    EXPECT_EQ(hero_->Focus, guard_);
    EXPECT_EQ(hero_->Enemy, guard_);
    EXPECT_EQ(calls,
              std::vector<std::string>({"hero ON Focus $null", "guard ON PlayerFocus $CHA_HERO",
                                        "hero ON Enemy $null"}));

    // The same focus again only looks at the enemy: a dead one is none.
    calls.clear();
    guard_->IsDead = 1;
    CharacterRecord::SetFocus(*hero_, guard_);
    EXPECT_EQ(hero_->Enemy, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>({"hero OFF Enemy $null"}));

    // Out of reach: no focus.
    calls.clear();
    hero_->Location = nullptr;
    CharacterRecord::SetFocus(*hero_, guard_);
    EXPECT_EQ(hero_->Focus, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>(
                         {"guard OFF PlayerFocus $CHA_HERO", "hero OFF Focus $CHA_GUARD"}));
    calls.clear();
    CharacterRecord::SetFocus(*hero_, guard_);
    EXPECT_TRUE(calls.empty());
}

TEST_F(RecordTest, TheQueriesReachTheCharacterOperations) {
    hero_->AbilityNames = Atoms({"SKL_Stealth"});
    hero_->AbilityProfs = FloatArray();
    *hero_->AbilityProfs.AppendOne() = 150.0f;
    CharacterQueryServices& queries = GetCharacterQueryServices();
    EXPECT_EQ(queries.getAbilityLevel(hero_, A("SKL_Stealth")), 2);
    EXPECT_FLOAT_EQ(queries.getProficiencyOverLevel(hero_, A("SKL_Stealth"), 2), 50.0f);

    DbObject* potion = Instance("ITM_Potion");
    hero_->Inventory = Records({potion});
    GetGameServices().removeItemsByName(hero_, Atoms({"ITM_Potion"}));
    EXPECT_EQ(hero_->Inventory.Count(), 0);
    EXPECT_TRUE(potion->IsDead());
}

}  // namespace
