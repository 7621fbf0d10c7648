/*
 * Kills and resurrects characters made from templates and checks what the world is told about it,
 * in order. The world objects, the trigger records and the interface's notify hook all append text
 * lines to gLog; a test compares that log with the lines it expects, then looks at the character's
 * own fields. The fixture builds the registry and four characters anew for each test and puts the
 * global service tables back afterwards. Steps within one test share the log, so it is cleared
 * between them. The last test checks a combat brain instead and does not read the log.
 */
#include "characters/character_death.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "characters/character_magic.h"
#include "characters/character_record.h"
#include "characters/character_services.h"
#include "characters/combat_brain.h"
#include "characters/player_record.h"
#include "characters/tests/event_logging_proxy.h"
#include "database/db_character.h"
#include "database/db_interface_base.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/record_services.h"
#include "database/script_query.h"
#include "rules/game_services.h"
#include "testing/game/records.h"
#include "world/record_proxy.h"

namespace {

using test_support::A;
using test_support::Record;

// What the world objects and the services were told, one line each.
std::vector<std::string> gLog;

using characters_test::Name;

// A character's world object that writes down the events fired at it (with
// the record "$" was set to just before), the variables set, its leaving the
// spot and the poses it is told to play.
class LoggingProxy : public world::RecordProxy<DbCharacter> {
public:
    explicit LoggingProxy(DbObject* record) : world::RecordProxy<DbCharacter>(record) {}
    // Only "$" is remembered; the next fired event hands it to the log line, which is where an
    // ending such as "$=CHA_Guard" comes from.
    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar_ = record;
    }
    bool FireEvent(Atom event, Atom param, float) override {
        characters_test::LogFiredEvent(gLog, record_, dollar_, event, param);
        return true;
    }
    // "$" is left out here so that setting it adds no line of its own to the log.
    void SetVarAtom(Atom name, Atom value) override {
        if (name.IsText("$")) return;
        gLog.push_back(Name(record_) + " var " + AtomTable::Text(name) + "=" +
                       AtomTable::Text(value));
    }
    void LeaveSpot() override { gLog.push_back(Name(record_) + " leaves its spot"); }
    // A pose atom that is not valid is written as "-1" and the speed is cut to a whole number, so
    // "plays pose -1 at -1" in the expected logs means no valid pose at a speed of -1.
    void PlayPose(Atom pose, float speed) override {
        gLog.push_back(Name(record_) + " plays pose " + (pose.IsValid() ? pose.Text() : "-1") +
                       " at " + std::to_string(static_cast<int>(speed)));
    }

private:
    DbObject* dollar_ = nullptr;
};

// A logic record that writes down whom it was fired for.
class FiredTrigger : public DbLogic {
public:
    explicit FiredTrigger(const char* id) { SetId(A(id)); }
    bool FireFor(DbCharacter* character) override {
        gLog.push_back(Name(this) + " fired for " + Name(character));
        return true;
    }
};

// Four characters of three record kinds, each with a logging world object, so any test can pick a
// killer and a victim and see both sides in one log.
class Death : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything is changed: some tests call InstallCharacterServices, which fills
        // global tables that would otherwise carry over into the next test.
        savedQueries_ = GetCharacterQueryServices();
        savedGame_ = GetGameServices();
        savedHooks_ = GetCharacterRecordHooks();
        DbInit();
        DbRegistry::ClearClassList();
        // The templates must exist before the Record calls below, which make the characters by
        // these ids.
        ASSERT_TRUE(test_support::DefineTemplates({
            {"CHA_Hero", "player"},
            {"CHA_Wolf", "monster"},
            {"CHA_Guard", "character"},
            {"CHA_Thief", "character"},
        }));
        hero_ = Record<DbPlayer>("CHA_Hero");
        wolf_ = Record<DbMonster>("CHA_Wolf");
        guard_ = Record<DbCharacter>("CHA_Guard");
        thief_ = Record<DbCharacter>("CHA_Thief");
        ASSERT_TRUE(hero_ && wolf_ && guard_ && thief_);
        for (DbCharacter* c :
             {static_cast<DbCharacter*>(hero_), static_cast<DbCharacter*>(wolf_), guard_, thief_}) {
            c->SetProxy(new LoggingProxy(c));
            // 50 is neither the 0 that death leaves nor the 100 that resurrection gives, so a pool
            // that either one forgot to write would show up in ExpectPools.
            c->Health = c->Concentration = c->Stamina = c->StaminaLimit = 50.0f;
        }
        // Drops whatever the set-up itself has logged, so that each test starts from an empty log.
        gLog.clear();
        savedLinks_ = GetPlayerInterfaceLinks();
        interface_.SetId(A("IFC_Hero"));
        hero_->Interface = &interface_;
        // Only the interface and the event go into the line, as in "IFC_Hero tomeRefresh"; the
        // other two atoms are ignored.
        GetPlayerInterfaceLinks().notify = [](DbObject* interface, Atom, Atom event, Atom) {
            gLog.push_back(Name(interface) + " " + event.Text());
        };
        // Each wears one lasting magic effect, which its death drops.
        for (DbCharacter* c :
             {static_cast<DbCharacter*>(hero_), static_cast<DbCharacter*>(wolf_), guard_, thief_})
            *CharacterMagic::ListsOf(*c).activeEffects.AppendOne() = MagicEffect();
    }
    void TearDown() override {
        // The list may point to watcher_, which is a member of the fixture and not a record made
        // by the registry, so it is emptied before the registry is reset. The null check matters
        // because TearDown also runs when an assertion in SetUp has failed.
        if (guard_) guard_->Dependents() = RecordArray();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetCharacterQueryServices() = savedQueries_;
        GetGameServices() = savedGame_;
        GetCharacterRecordHooks() = savedHooks_;
        GetPlayerInterfaceLinks() = savedLinks_;
    }

    static int32_t ActiveEffects(DbCharacter& c) {
        return CharacterMagic::ListsOf(c).activeEffects.Count();
    }
    // StaminaLimit is checked with the three pools because death and resurrection write it along
    // with them.
    static void ExpectPools(const DbCharacter& c, float value) {
        EXPECT_FLOAT_EQ(c.Health, value);
        EXPECT_FLOAT_EQ(c.Concentration, value);
        EXPECT_FLOAT_EQ(c.Stamina, value);
        EXPECT_FLOAT_EQ(c.StaminaLimit, value);
    }

    CharacterQueryServices savedQueries_;
    GameServices savedGame_;
    CharacterRecordHooks savedHooks_;
    PlayerInterfaceLinks savedLinks_;
    // Outlive every record that refers to them.
    DbInterfaceBase interface_;
    // The tests hang these on the characters: the first two as win and lose events, watcher_ as a
    // dependent that should turn dirty, and rock_ as a killer that is no character.
    FiredTrigger win_{"TRG_Win"};
    FiredTrigger lose_{"TRG_Lose"};
    FiredTrigger watcher_{"CND_GuardDead"};
    FiredTrigger rock_{"TRG_Rock"};
    DbPlayer* hero_ = nullptr;
    DbMonster* wolf_ = nullptr;
    DbCharacter* guard_ = nullptr;
    DbCharacter* thief_ = nullptr;
};

// The guard has a win event and a DamageEnemy, but its brain is not in combat, so neither a Kill
// event nor a trigger line may appear. Comparing the whole log proves their absence as well as the
// order of the rest.
TEST_F(Death, OutOfCombatNobodyIsCreditedButThePoolsEmptyAndDeathIsAnnounced) {
    guard_->PlayerWinEvent = &win_;
    guard_->DamageEnemy = hero_;
    guard_->Enemy = hero_;
    guard_->Focus = hero_;
    // The watcher must start out not dirty, or finding it dirty at the end would say nothing about
    // the death.
    watcher_.Refresh();
    ASSERT_FALSE(watcher_.IsDirty());
    *guard_->Dependents().AppendOne() = &watcher_;

    // With an empty atom the event fired is "Death"; a valid atom replaces that name, as "Slain"
    // does in the next test.
    Die(*guard_, Atom());
    const std::vector<std::string> expected = {
        "CHA_Guard leaves its spot",
        "CHA_Guard var Pose=POSE_DEAD",
        "CHA_Guard ON Death",
        "CHA_Guard plays pose -1 at -1",
    };
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(ActiveEffects(*guard_), 0);
    // The thief still has its effect, so the drop touched the dead character's list alone.
    EXPECT_EQ(ActiveEffects(*thief_), 1);
    ExpectPools(*guard_, 0.0f);
    EXPECT_EQ(guard_->IsDead, 1);
    EXPECT_EQ(guard_->Enemy, nullptr);
    EXPECT_EQ(guard_->Focus, nullptr);
    EXPECT_EQ(guard_->DamageEnemy, hero_);  // only a death in combat clears it
    EXPECT_TRUE(watcher_.IsDirty());
}

TEST_F(Death, InCombatTheKillerIsCreditedAndTheTriggersFire) {
    // A character killed by the player: the player hears of the kill and the
    // character's win event fires for the player.
    guard_->PlayerWinEvent = &win_;
    guard_->DamageEnemy = hero_;
    // This flag is what separates the case from the one before: with it set, the killer in
    // DamageEnemy is credited, and the death then clears both the flag and DamageEnemy.
    GetCombatBrain(*guard_).inCombat = 1;
    Die(*guard_, A("Slain"));
    // The killer's lines come first: the kill is credited before the victim leaves its spot and
    // its own death event fires.
    std::vector<std::string> expected = {
        "CHA_Hero ON Kill $=CHA_Guard", "TRG_Win fired for CHA_Hero",
        "CHA_Guard leaves its spot",    "CHA_Guard var Pose=POSE_DEAD",
        "CHA_Guard ON Slain",           "CHA_Guard plays pose -1 at -1",
    };
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(ActiveEffects(*guard_), 0);
    EXPECT_EQ(guard_->DamageEnemy, nullptr);
    EXPECT_EQ(GetCombatBrain(*guard_).inCombat, 0);

    // The player killed by a character: the killer's lose event fires for the player.
    gLog.clear();
    // The lose event sits on the killer, while the win event above sat on the victim; in both
    // cases the trigger is fired for the player.
    thief_->PlayerLooseEvent = &lose_;
    hero_->DamageEnemy = thief_;
    GetCombatBrain(*hero_).inCombat = 1;
    Die(*hero_, Atom());
    // The player's tome is refreshed once the pools are empty.
    expected = {"CHA_Thief ON Kill $=CHA_Hero", "TRG_Lose fired for CHA_Hero",
                "IFC_Hero tomeRefresh",         "CHA_Hero leaves its spot",
                "CHA_Hero var Pose=POSE_DEAD",  "CHA_Hero ON Death",
                "CHA_Hero plays pose -1 at -1"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(ActiveEffects(*hero_), 0);

    // Resurrected, the player plays its pose again and the tome is refreshed.
    gLog.clear();
    // Resurrection fires the same event as OFF, and here the tome refresh comes last, whereas in
    // death it came before the spot was left.
    Resurrect(*hero_);
    expected = {"CHA_Hero var Pose=DEFAULT", "CHA_Hero OFF Death", "CHA_Hero plays pose -1 at -1",
                "IFC_Hero tomeRefresh"};
    EXPECT_EQ(gLog, expected);
}

TEST_F(Death, AControlledMonstersKillGoesToItsController) {
    // The wolf is the one in DamageEnemy, yet both the Kill event and the win trigger must name
    // the hero, its controller.
    wolf_->Controller = hero_;
    thief_->DamageEnemy = wolf_;
    thief_->PlayerWinEvent = &win_;
    GetCombatBrain(*thief_).inCombat = 1;
    Die(*thief_, Atom());
    // A fatal check, because the two lines below index the log and would read past its end if it
    // were shorter.
    ASSERT_GE(gLog.size(), 2u);
    EXPECT_EQ(gLog[0], "CHA_Hero ON Kill $=CHA_Thief");
    EXPECT_EQ(gLog[1], "TRG_Win fired for CHA_Hero");

    // A killer that is not a character credits nobody; the rest still runs.
    gLog.clear();
    // rock_ is a logic record, so there is nobody to credit even though the guard is in combat and
    // has a win event.
    guard_->DamageEnemy = &rock_;
    guard_->PlayerWinEvent = &win_;
    GetCombatBrain(*guard_).inCombat = 1;
    Die(*guard_, Atom());
    // Credit lines would come ahead of this one, so finding it first shows that there were none.
    EXPECT_EQ(gLog.front(), "CHA_Guard leaves its spot");
    EXPECT_EQ(ActiveEffects(*guard_), 0);
    EXPECT_EQ(guard_->IsDead, 1);
}

TEST_F(Death, ResurrectRefillsEveryPoolWhateverTheMaxima) {
    // A maximum of 10 lies far below the 100 expected after resurrection, so a refill bounded by
    // HealthMax would fail the check.
    guard_->HealthMax = 10.0f;
    *guard_->Dependents().AppendOne() = &watcher_;
    Die(*guard_, Atom());
    // Death has marked the watcher too; refreshing it here makes the final check speak for
    // Resurrect alone.
    watcher_.Refresh();
    gLog.clear();
    Resurrect(*guard_);
    EXPECT_EQ(guard_->IsDead, 0);
    ExpectPools(*guard_, 100.0f);
    const std::vector<std::string> expected = {"CHA_Guard var Pose=DEFAULT", "CHA_Guard OFF Death",
                                               "CHA_Guard plays pose -1 at -1"};
    EXPECT_EQ(gLog, expected);
    EXPECT_TRUE(watcher_.IsDirty());
}

TEST_F(Death, CheckDeathAndTheFrameUpdateKillOnceWhenHealthRunsOut) {
    // Needed before the updateCombatBrain calls further down, which go through the table this
    // fills.
    InstallCharacterServices();
    struct Row {
        float health;
        int32_t dead;
        bool dies;
    };
    // Exactly 0 already kills, as does -3, while 0.5 does not. The last row has -3 with the
    // character already dead, and there no second death may be announced.
    const Row rows[] = {{0.0f, 0, true}, {-3.0f, 0, true}, {0.5f, 0, false}, {-3.0f, 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.health);
        // Both fields are set anew for each row, since a death in the row before has changed them.
        guard_->Health = row.health;
        guard_->IsDead = row.dead;
        gLog.clear();
        CheckDeath(*guard_, A("Bled"));
        EXPECT_EQ(std::find(gLog.begin(), gLog.end(), "CHA_Guard ON Bled") != gLog.end(), row.dies);
    }

    guard_->Health = 0.0f;
    guard_->IsDead = 0;
    gLog.clear();
    // Two updates in a row: the first kills and sets IsDead, and the second must see that and stay
    // quiet, which leaves one death line and not two.
    GetGameServices().updateCombatBrain(guard_);
    GetGameServices().updateCombatBrain(guard_);
    int deaths = 0;
    for (const std::string& line : gLog)
        deaths += line == "CHA_Guard ON Death" ? 1 : 0;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(guard_->IsDead, 1);

    // A living character with health left is untouched.
    gLog.clear();
    CharacterRecord::FrameUpdate(*thief_);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Death, TheBrainStartsWithItsDefaults) {
    CombatBrain& brain = GetCombatBrain(*guard_);
    // A second call must return the very same object, so that what one caller sets on a
    // character's brain is there for the next.
    EXPECT_EQ(&GetCombatBrain(*guard_), &brain);
    EXPECT_EQ(brain.owner, guard_);
    EXPECT_EQ(brain.runningPriority, 0);
    EXPECT_EQ(brain.stance, A("attack"));
    EXPECT_EQ(brain.perception, A("none"));
    EXPECT_EQ(brain.rayChecks, 3);
    EXPECT_FLOAT_EQ(brain.fovLimit, 180.0f);
    EXPECT_FLOAT_EQ(brain.height, 50.0f);
    EXPECT_FLOAT_EQ(brain.eyeHeight, 50.0f);
    EXPECT_TRUE(brain.current.IsEmpty());
    EXPECT_FLOAT_EQ(brain.current.reach, -1.0f);
    EXPECT_EQ(brain.current.key1, Atom());
    EXPECT_FALSE(brain.current.routine.IsSet());
    EXPECT_EQ(brain.strike.Outcome, A("Hit"));
    EXPECT_EQ(brain.strike.WeaponType, A("hand"));
    EXPECT_EQ(brain.strike.Target, nullptr);
    EXPECT_EQ(brain.schools[3].hands[1].movement, A("MOVE"));
    EXPECT_EQ(brain.schools[0].hands[0].guard, Atom());
    // The motion part points back to the brain that holds it, so a brain copied bytewise or moved
    // would leave this pointing at the old one.
    EXPECT_EQ(brain.motion.brain, &brain);
    EXPECT_EQ(brain.motion.behaviour, GetFullBehaviour());
    EXPECT_EQ(brain.motion.stanceCode, 1);
    EXPECT_EQ(brain.motion.lastDirection, 8);
    EXPECT_EQ(brain.motion.seekBands, 5);

    brain.outer = 20.0f;
    brain.UpdateSenseRanges(100.0f);
    // With outer at 20 and a range of 100 the gap is 80. The bands lie 10, 20, 40 and 80 above
    // outer, that is an eighth, a quarter, a half and the whole of the gap.
    const float expected[4] = {30.0f, 40.0f, 60.0f, 100.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(brain.senseRanges[i], expected[i]);
    EXPECT_FLOAT_EQ(brain.senseRange, 100.0f);

    // The statistics read the running priority through the game services.
    InstallCharacterServices();
    brain.runningPriority = kPriorityStrike;
    EXPECT_EQ(GetGameServices().runningPriority(guard_), 4);
    // A null character is allowed and counts as priority 0.
    EXPECT_EQ(GetGameServices().runningPriority(nullptr), 0);
}

}  // namespace
