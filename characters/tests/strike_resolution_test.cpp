/*
 * Checks how a character's strike is started and then resolved step by step against a target, from
 * the up-front roll to dodge, defend, damage, training and rest. The code under test talks to a
 * fake StrikeActions and to logging proxies on the characters, which append to one shared text
 * log, and the tests compare that log along with the brain's strike record, health and stamina.
 * The answers of the fakes sit in file-level variables, so SetUp must reset them before each test.
 * A strike begins with a request that has no visual; later steps carry a visual and the marks the
 * animation has reached. FixedDraws supplies the random numbers, which makes each roll repeatable
 * and lets a test count the draws taken.
 */
#include "characters/strike_resolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "characters/tests/character_fixture.h"
#include "database/db_action.h"
#include "database/record_services.h"
#include "rules/magic_table.h"
#include "rules/tests/fixed_draws.h"
#include "world/record_proxy.h"
#include "world/world_hooks.h"

namespace {

using test_support::FixedDraws;

// What the fakes were told, one line each.
std::vector<std::string> gLog;
// What the fakes answer.
SchoolMove gEntry;
bool gHasEntry = true;
SchoolHand gHand;
AtomArray gMarks;
// When this is false, RequestStrike still writes its log line and then answers null, so a test can
// tell a refused strike from one that was not requested. gDefendAccepted works the same way for a
// defend.
bool gStrikeAccepted = true;
bool gDefendAccepted = true;
bool gAnimationStopped = false;
// The record the attacker's brain was asked to strike with.
HitOutcome gRequested;
// Stands for the action queue's node of the strike animation.
char gVisualNode;

// The pointer is an identity to hand around and compare. It points at a single char, so nothing
// may read a PipeAction through it; the fakes below ignore the pointer they are given.
PipeAction* Visual() {
    return reinterpret_cast<PipeAction*>(&gVisualNode);
}

std::string Name(const DbObject* record) {
    return record ? AtomTable::Text(record->Id()) : "null";
}

std::string Owner(const CombatBrain& brain) {
    return Name(brain.owner);
}

// Two fixed decimals make a speed or a training gain comparable as text: 1.0 becomes "1.00",
// whatever small rounding the float carries.
std::string Speed(float speed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", speed);
    return text;
}

// A world object that writes down the events fired at it; the crafting
// visual's events only by their word.
class LoggingProxy : public world::RecordProxy<DbCharacter> {
public:
    explicit LoggingProxy(DbCharacter* record)
        : world::RecordProxy<DbCharacter>(record), record_(record) {}
    // The "$" reference arrives in a separate call before the event it belongs to. It is kept here
    // until the next FireEvent adds it to its line, as in "CHA_WOLF ON Attack $=CHA_GUARD"; other
    // variable names are dropped.
    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar_ = record;
    }
    bool FireEvent(Atom event, Atom param, float) override {
        std::string line = Name(record_) + " " + AtomTable::Text(event);
        if (!std::string(AtomTable::Text(event)).starts_with("Craft")) {
            line += std::string(" ") + AtomTable::Text(param);
        }
        if (dollar_) line += " $=" + Name(dollar_);
        // Cleared after one event, so that a later event without a reference of its own does not
        // show a stale one.
        dollar_ = nullptr;
        gLog.push_back(line);
        return true;
    }

private:
    DbObject* record_;
    DbObject* dollar_ = nullptr;
};

// What the strike asks of the brains and the action queue, written to the log
// and answered from the test's settings.
class LoggedStrikeActions : public StrikeActions {
public:
    // Whichever brain asks gets the same entry, and the same hand below, so attacker and defender
    // share one setup. The pointer leads to the global itself, so changes a test makes to gEntry
    // show up at the next call.
    const SchoolMove* CurrentMove(CombatBrain&) override { return gHasEntry ? &gEntry : nullptr; }
    const SchoolHand* CurrentHand(CombatBrain&) override { return &gHand; }
    // The outcome is copied at the moment of the request. That lets a test compare what the brain
    // was asked with the record as it stands after the roll, which is held in the brain's own
    // strike.
    PipeAction* RequestStrike(CombatBrain& brain, const HitOutcome& hit) override {
        gRequested = hit;
        gLog.push_back(Owner(brain) + " strikes");
        return gStrikeAccepted ? Visual() : nullptr;
    }
    PipeAction* RequestDodge(CombatBrain& brain, Atom action, float speed) override {
        gLog.push_back(Owner(brain) + " dodges " + action.Text() + " at " + Speed(speed));
        return Visual();
    }
    PipeAction* RequestDefend(CombatBrain& brain, Atom action, float speed) override {
        gLog.push_back(Owner(brain) + " defends " + action.Text() + " at " + Speed(speed));
        return gDefendAccepted ? Visual() : nullptr;
    }
    PipeAction* RequestRecovery(CombatBrain& brain, Atom reaction) override {
        gLog.push_back(Owner(brain) + " recovers " + reaction.Text());
        return Visual();
    }
    bool EndDefence(CombatBrain& brain) override {
        gLog.push_back(Owner(brain) + " ends its defence");
        return true;
    }
    void RunFollowUpSpells(CombatBrain& brain) override {
        gLog.push_back(Owner(brain) + " runs its follow-ups");
    }
    void ApplyPlayerCommands(CombatBrain& brain) override {
        gLog.push_back(Owner(brain) + " applies the player's commands");
    }
    void RetainVisual(CombatBrain&, PipeAction*) override { gLog.push_back("the visual is held"); }
    // Marks are handed out as a copy and emptied by ClearVisualMarks. A second step without new
    // marks therefore has nothing left to resolve.
    AtomArray VisualMarks(PipeAction*) override { return gMarks; }
    void ClearVisualMarks(PipeAction*) override { gMarks = AtomArray(); }
    // While the animation runs the request stays untouched and the answer is false. Once a test
    // sets gAnimationStopped, the request is closed: progress 100, no visual, and routineRunning
    // 1, which a failed start leaves at 0.
    bool FinishVisual(DbCharacter&, ActionRequest& request) override {
        if (!gAnimationStopped) return false;
        request.progress = 100.0f;
        request.routineRunning = 1;
        request.visual = nullptr;
        return true;
    }
};

class Strikes : public CharacterTest {
protected:
    void SetUp() override {
        // Both tables are saved before the base fixture sets itself up and written back after its
        // TearDown, so whatever the fixture or a test changes in them is undone for the next test.
        savedHooks_ = GetWorldHooks();
        savedServices_ = GetRecordServices();
        CharacterTest::SetUp();
        MagicTable::Load(nullptr);
        gLog.clear();
        gMarks = AtomArray();
        gHasEntry = true;
        gStrikeAccepted = true;
        gDefendAccepted = true;
        gAnimationStopped = false;
        gRequested = HitOutcome();

        gEntry = SchoolMove();
        gEntry.name = A("OH:Slash");
        gEntry.enabled = 1;
        gEntry.StaminaBurn = 20.0f;
        gEntry.Dodges = Atoms({"Duck"});
        gEntry.Defends = Atoms({"Parry"});
        gEntry.Recoveries = Atoms({"Stagger"});
        gHand = SchoolHand();
        // Names and actions are matched by position: a name in dodges at index i stands for
        // dodgeActions at index i. The entry lists bare names such as "Duck", and the hand turns
        // them into the action "OH:Duck", so the two arrays must stay the same length and order.
        gHand.dodges = Atoms({"Duck"});
        gHand.dodgeActions = Atoms({"OH:Duck"});
        gHand.defends = Atoms({"Parry"});
        gHand.defendActions = Atoms({"OH:Parry"});

        strike_ = Record<DbStrike>("STR_Slash");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        wolf_ = Record<DbCharacter>("CHA_WOLF");
        hero_ = Record<DbCharacter>("CHA_HERO");
        // A fatal failure here leaves SetUp, and GoogleTest then skips the test body, so neither
        // the loop below nor a test works on a missing record.
        ASSERT_TRUE(strike_ && guard_ && wolf_ && hero_);
        for (DbCharacter* c : {guard_, wolf_, hero_}) {
            c->SetProxy(new LoggingProxy(c));
            c->Health = 50.0f;
            c->HealthMax = 100.0f;
            c->Stamina = c->StaminaLimit = 100.0f;
            c->SpeedStrike = 1.0f;
            // Traits and armour start at zero so that the expected numbers follow from what a test
            // sets itself. A piercing of 6, for example, can be expected to cost exactly 3 health.
            c->Agility = c->Perception = c->Intelligence = c->Concentration = 0.0f;
            c->Strength = c->Willpower = 0.0f;
            c->ACPiercingMin = c->ACPiercingMax = c->ACBashingMin = c->ACBashingMax = 0.0f;
        }
    }
    void TearDown() override {
        CharacterTest::TearDown();
        GetWorldHooks() = savedHooks_;
        GetRecordServices() = savedServices_;
        gEntry = SchoolMove();
        gHand = SchoolHand();
        gMarks = AtomArray();
    }

    // The request has no visual yet, so passing it to Perform starts a strike. Deliver adds the
    // visual, which turns the same call into a step of a strike under way.
    ActionRequest Request(DbObject* target) {
        ActionRequest request;
        request.action = strike_;
        request.target = target;
        return request;
    }
    // The attacker's brain record of a strike under way against the wolf.
    HitOutcome& Exchange(DbCharacter* attacker, float fraction, float piercing = 0.0f) {
        // This is a reference to the brain's own record, not a copy: a test can adjust it before
        // the step and read the result from it afterwards. The record is wiped first, so
        // adjustments must come after this call.
        HitOutcome& hit = GetCombatBrain(*attacker).strike;
        hit = HitOutcome();
        hit.Target = wolf_;
        hit.HitFraction = fraction;
        hit.Piercing = piercing;
        hit.Bashing = 0.0f;
        hit.StaminaBurn = 20.0f;
        return hit;
    }
    // One step of the attacker's request with the marks that arrived since the
    // last one.
    void Deliver(DbCharacter* attacker, ActionRequest& request,
                 std::initializer_list<const char*> marks, FixedDraws& draws) {
        // Marks and visual must both be in place before Perform, which gets the marks through
        // VisualMarks. They are listed in the reverse of the order in which they take effect:
        // "defend", "dodge" means the dodge is settled first.
        gMarks = Atoms(marks);
        request.visual = Visual();
        StrikeResolution::Perform(*strike_, *attacker, request, draws, actions_);
    }
    void Deliver(std::initializer_list<const char*> marks, FixedDraws& draws) {
        ActionRequest request = Request(wolf_);
        Deliver(guard_, request, marks, draws);
    }

    LoggedStrikeActions actions_;
    WorldHooks savedHooks_;
    RecordServices savedServices_;
    DbStrike* strike_ = nullptr;
    DbCharacter* guard_ = nullptr;
    DbCharacter* wolf_ = nullptr;
    DbCharacter* hero_ = nullptr;
};

TEST_F(Strikes, TheStartFailsWithoutEntryStaminaOrAnimation) {
    struct Row {
        const char* what;
        bool entry, accepted;
        float stamina;
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {"no selected move entry", false, true, 100.0f, {}},
        {"less stamina than the entry burns", true, true, 19.0f, {}},
        {"the brain refuses the animation", true, false, 100.0f, {"CHA_GUARD strikes"}},
    };
    // The first two rows expect an empty log because those starts fail before the brain is asked;
    // the third fails on the brain's answer and so leaves one line. None of them reaches the roll,
    // hence no draw is taken.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gLog.clear();
        gHasEntry = row.entry;
        gStrikeAccepted = row.accepted;
        guard_->Stamina = row.stamina;
        ActionRequest request = Request(wolf_);
        FixedDraws draws;
        StrikeResolution::Perform(*strike_, *guard_, request, draws, actions_);
        EXPECT_FLOAT_EQ(request.progress, 100.0f);
        EXPECT_EQ(request.routineRunning, 0);
        EXPECT_EQ(request.visual, nullptr);
        EXPECT_FLOAT_EQ(guard_->Stamina, row.stamina);  // paid only when the blow lands
        EXPECT_EQ(gLog, row.log);
        EXPECT_EQ(draws.Taken(), 0u);
    }

    // A target that is not a character: nothing at all.
    gHasEntry = true;
    gStrikeAccepted = true;
    gLog.clear();
    ActionRequest request = Request(strike_);
    StrikeResolution::Perform(*strike_, *guard_, request, GameDraws(), actions_);
    // Unlike the failed starts above, which finish the request at 100, this one leaves progress at
    // 0.
    EXPECT_FLOAT_EQ(request.progress, 0.0f);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Strikes, TheStartRollsTheBlowUpFront) {
    // A bare-handed guard of proficiency 100 in the strike: the entry's pairs
    // are weighed half and half.
    *guard_->AbilityNames.AppendOne() = A("STR_Slash");
    *guard_->AbilityProfs.AppendOne() = 100.0f;
    guard_->Agility = 100.0f;  // Attack 0.5
    guard_->Strength = 12.0f;  // Bashing 2
    gEntry.Bashing[0] = 1.0f;
    gEntry.Bashing[1] = 3.0f;
    gEntry.Probability[0] = 0.5f;
    gEntry.Probability[1] = 1.5f;
    // The wolf dodges with 100 x 0.005 x 0.85 = 0.425: the blow lands unless
    // it was slowed.
    wolf_->Agility = 100.0f;

    ActionRequest request = Request(wolf_);
    FixedDraws draws{FixedDraws::Of(0.9)};
    StrikeResolution::Perform(*strike_, *guard_, request, draws, actions_);
    const std::vector<std::string> expected = {"CHA_GUARD strikes", "the visual is held"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(request.visual, Visual());
    EXPECT_FLOAT_EQ(request.progress, 0.0f);
    EXPECT_FLOAT_EQ(guard_->Stamina, 100.0f);

    EXPECT_EQ(gRequested.Target, wolf_);
    EXPECT_EQ(gRequested.Surprise, 1);  // the wolf was not engaged with the guard
    EXPECT_EQ(gRequested.Neutral, 0);   // a free monster is hostile
    // Half of 1 plus half of 3 gives 2 from the entry, and the guard's Strength adds 2, which
    // makes 4.
    EXPECT_FLOAT_EQ(gRequested.Bashing, 4.0f);
    EXPECT_FLOAT_EQ(gRequested.Attack, 0.5f);
    EXPECT_FLOAT_EQ(gRequested.StaminaBurn, 20.0f);

    // The reference stays bound to the guard's record, so the checks after the second and third
    // strike read their fresh results through it.
    const HitOutcome& hit = GetCombatBrain(*guard_).strike;
    EXPECT_EQ(hit.Target, wolf_);
    EXPECT_FLOAT_EQ(hit.Speed, 1.0f);
    EXPECT_FLOAT_EQ(hit.TopSpeed, 1.0f);
    EXPECT_FLOAT_EQ(hit.HitFraction, 1.1f);
    EXPECT_EQ(hit.Blocked, 0);  // the wolf's block speed 0.9 stays below 1.0
    EXPECT_TRUE(hit.Outcome.IsText("Hit"));
    EXPECT_EQ(draws.Taken(), 1u);

    // Engaged with the guard: no surprise. Slowed below the slowest strike
    // speed (0.5 of 0.7): only the rolled copy is weakened, and the same draw
    // now dodges.
    wolf_->Enemy = guard_;
    guard_->SpeedStrike = 0.5f;
    ActionRequest slow = Request(wolf_);
    FixedDraws again{FixedDraws::Of(0.9)};
    StrikeResolution::Perform(*strike_, *guard_, slow, again, actions_);
    EXPECT_EQ(gRequested.Surprise, 0);
    EXPECT_FLOAT_EQ(hit.Speed, 0.5f);
    EXPECT_FLOAT_EQ(hit.TopSpeed, 0.5f);
    EXPECT_FLOAT_EQ(hit.Attack, 0.5f);
    EXPECT_FLOAT_EQ(hit.HitFraction, 0.0f);

    // Without a slowest strike speed nothing is weakened, even a strike of a
    // negative speed: the roll stays a number.
    SpeedMinAbsoluteStrike = 0.0f;
    guard_->SpeedStrike = -1.0f;
    ActionRequest odd = Request(wolf_);
    FixedDraws third{FixedDraws::Of(0.9)};
    StrikeResolution::Perform(*strike_, *guard_, odd, third, actions_);
    EXPECT_FLOAT_EQ(hit.HitFraction, 1.1f);
}

// One case of the "dodge" mark, starting from a hit fraction of 0, which means the dodge roll
// succeeded. Priority and speed decide whether the wolf may dodge; entry and handDodges decide
// whether it finds a dodge to play.
struct DodgeRow {
    const char* what;
    int32_t priority;  // the wolf's running priority
    float speed;
    bool entry;
    bool handDodges;
    const char* outcome;
    float fraction;
    std::vector<std::string> log;
};

// A successful roll counts as a miss both when the wolf plays a dodge and when it is not allowed
// to try one. If it may dodge but no dodge can be chosen, the miss turns into a hit at half
// strength: the fraction goes from 0 to 0.5. A speed of exactly 0.7, the slowest strike speed,
// still belongs to the cases where no dodge is tried.
TEST_F(Strikes, ASuccessfulDodgeRollMissesUnlessTheDefenderMayDodgeButFindsNone) {
    const DodgeRow rows[] = {
        {"the wolf cannot dodge while it strikes", 4, 1.0f, true, true, "HitMissed", 0.0f, {}},
        {"a strike exactly at the slowest speed", 0, 0.7f, true, true, "HitMissed", 0.0f, {}},
        {"no move entry any more", 0, 1.0f, false, true, "HitMissed", 0.0f, {}},
        {"the wolf dodges",
         0,
         1.0f,
         true,
         true,
         "HitMissed",
         0.0f,
         {"CHA_WOLF dodges OH:Duck at 1.00"}},
        {"the wolf may dodge but has no usable dodge", 0, 1.0f, true, false, "Hit", 0.5f, {}},
        {"a defending wolf finds no dodge", 7, 1.0f, true, true, "Hit", 0.5f, {}},
    };
    for (const DodgeRow& row : rows) {
        SCOPED_TRACE(row.what);
        gLog.clear();
        GetCombatBrain(*wolf_).runningPriority = row.priority;
        gHasEntry = row.entry;
        gHand.dodges = row.handDodges ? Atoms({"Duck"}) : AtomArray();
        HitOutcome& hit = Exchange(guard_, 0.0f);
        // Set after Exchange, which would otherwise reset it.
        hit.Speed = row.speed;
        FixedDraws draws;
        Deliver({"dodge"}, draws);
        EXPECT_TRUE(hit.Outcome.IsText(row.outcome));
        EXPECT_FLOAT_EQ(hit.HitFraction, row.fraction);
        EXPECT_EQ(gLog, row.log);
    }

    // A blow whose dodge roll failed is not touched by the mark.
    gLog.clear();
    GetCombatBrain(*wolf_).runningPriority = 0;
    HitOutcome& hit = Exchange(guard_, 0.8f);
    FixedDraws draws;
    Deliver({"dodge"}, draws);
    EXPECT_TRUE(hit.Outcome.IsText("Hit"));
    EXPECT_TRUE(gLog.empty());
}

// With no dodge available the fraction rises from 0 to 0.5, which is above the 0.2 a block needs
// to exceed, so the defend mark can still turn the hit into a block. That also takes a blow marked
// Blocked, a wolf engaged with the attacker, a wolf not advancing, and a brain that accepts the
// defend. A refusal is logged but leaves the hit standing.
TEST_F(Strikes, ABlowThatFindsNoDodgeCanStillBeBlocked) {
    struct Row {
        const char* what;
        float fraction;  // 0: the dodge roll succeeded
        bool engaged, accepted;
        int32_t mode;
        const char* outcome;
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {"no dodge, then a defend",
         0.0f,
         true,
         true,
         0,
         "HitBlocked",
         {"CHA_WOLF defends OH:Parry at 1.00"}},
        {"not engaged with the attacker", 0.0f, false, true, 0, "Hit", {}},
        {"the defend is refused",
         0.0f,
         true,
         false,
         0,
         "Hit",
         {"CHA_WOLF defends OH:Parry at 1.00"}},
        {"the wolf advances to attack", 0.0f, true, true, 1, "Hit", {}},
        {"a hit of exactly 0.2 is not blockable", 0.2f, true, true, 0, "Hit", {}},
    };
    gHand.dodges = AtomArray();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gLog.clear();
        gDefendAccepted = row.accepted;
        wolf_->Enemy = row.engaged ? guard_ : nullptr;
        GetCombatBrain(*wolf_).motion.mode = row.mode;
        HitOutcome& hit = Exchange(guard_, row.fraction);
        hit.Blocked = 1;
        FixedDraws draws;
        Deliver({"defend", "dodge"}, draws);
        EXPECT_TRUE(hit.Outcome.IsText(row.outcome));
        EXPECT_EQ(gLog, row.log);
    }
}

struct BlowRow {
    const char* what;
    float piercing;  // dealt at fraction 1 and DamageModifier 0.5
    const char* brainOutcome;
    std::vector<std::string> log;
    float wolfHealth, guardHealth;
    bool effects;
};

// Piercing is halved, so 2, 6 and 10 become blows of 1, 3 and 5. At 1 the effects stay out and the
// wolf drops to 49. Above it the strike effect adds 2, giving 50 - 3 - 2 = 45 and 50 - 5 - 2 = 43,
// and the back-fire costs the guard 1. The middle blow reports "Hit" as its event although the
// brain's record says "HitSoaked", and a recovery follows only when that record says "Hit".
TEST_F(Strikes, LightBlowsAreSoakedAndHeavierOnesCarryTheEffects) {
    // The guard's strike effect takes 2 more, its back-fire effect 1 of its own.
    MagicEffect strikeEffect;
    strikeEffect.operation = kEffectDamage;
    strikeEffect.delivery = kDeliveryStrike;
    strikeEffect.magnitude = 2.0f;
    MagicEffect backfire = strikeEffect;
    backfire.delivery = kDeliveryBfire;
    backfire.magnitude = 1.0f;
    CharacterMagicLists& lists = CharacterMagic::ListsOf(*guard_);
    *lists.strikeEffects.AppendOne() = strikeEffect;
    *lists.bfireEffects.AppendOne() = backfire;

    const BlowRow rows[] = {
        {"a blow of exactly 1.0",
         2.0f,
         "HitSoaked",
         {"CHA_WOLF Craft:IN", "CHA_GUARD ON HitSoaked", "CHA_WOLF ON Attack $=CHA_GUARD",
          "CHA_GUARD runs its follow-ups"},
         49.0f,
         50.0f,
         false},
        {"a blow of 3.0 below the soak limit",
         6.0f,
         "HitSoaked",
         {"CHA_WOLF Craft:IN", "CHA_WOLF Craft:IN", "CHA_GUARD Craft:IN", "CHA_GUARD ON Hit",
          "CHA_WOLF ON Attack $=CHA_GUARD", "CHA_GUARD runs its follow-ups"},
         45.0f,
         49.0f,
         true},
        {"a blow at the soak limit",
         10.0f,
         "Hit",
         {"CHA_WOLF Craft:IN", "CHA_WOLF Craft:IN", "CHA_GUARD Craft:IN", "CHA_GUARD ON Hit",
          "CHA_WOLF ON Attack $=CHA_GUARD", "CHA_GUARD runs its follow-ups",
          "CHA_WOLF recovers Stagger"},
         43.0f,
         49.0f,
         true},
    };
    for (const BlowRow& row : rows) {
        SCOPED_TRACE(row.what);
        gLog.clear();
        // Health, stamina and the damage enemy carry over from row to row, so each is put back
        // before the next blow.
        wolf_->Health = guard_->Health = 50.0f;
        wolf_->DamageEnemy = nullptr;
        guard_->Stamina = 100.0f;
        HitOutcome& hit = Exchange(guard_, 1.0f, row.piercing);
        FixedDraws draws;
        Deliver({"strike"}, draws);
        EXPECT_TRUE(hit.Outcome.IsText(row.brainOutcome));
        EXPECT_EQ(gLog, row.log);
        EXPECT_NEAR(wolf_->Health, row.wolfHealth, 1e-4f);
        EXPECT_NEAR(guard_->Health, row.guardHealth, 1e-4f);
        EXPECT_EQ(wolf_->DamageEnemy, row.effects ? guard_ : nullptr);
        EXPECT_FLOAT_EQ(guard_->Stamina, 80.0f);
        EXPECT_EQ(wolf_->IsDead, 0);
    }
}

TEST_F(Strikes, ADefendersTrapsStrikeBackAndARunningDefenceEnds) {
    MagicEffect trap;
    trap.operation = kEffectDamage;
    trap.delivery = kDeliveryTrap;
    trap.magnitude = 4.0f;
    *CharacterMagic::ListsOf(*wolf_).trapEffects.AppendOne() = trap;
    wolf_->Enemy = guard_;
    // 7 is the priority of a running defence. The strike must end it before anything else is
    // logged, which the check of the first line relies on.
    GetCombatBrain(*wolf_).runningPriority = 7;
    Exchange(guard_, 1.0f, 12.0f);
    FixedDraws draws;
    Deliver({"strike"}, draws);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.front(), "CHA_WOLF ends its defence");
    EXPECT_EQ(guard_->DamageEnemy, wolf_);
    EXPECT_EQ(wolf_->DamageEnemy, guard_);
    // The trap takes 4 from the guard, 50 - 4 = 46, while its own blow of 12 x 0.5 = 6 brings the
    // wolf to 44.
    EXPECT_NEAR(guard_->Health, 46.0f, 1e-4f);
    EXPECT_NEAR(wolf_->Health, 44.0f, 1e-4f);
}

// The blow deals 2 x 0.5 = 1, light enough to be soaked but more than the 0.5 health left. Soaking
// shapes the outcome word and does not spare the wolf.
TEST_F(Strikes, ABlowThatEmptiesHealthKillsWithDeathHitEvenWhenSoaked) {
    wolf_->Health = 0.5f;
    HitOutcome& hit = Exchange(guard_, 1.0f, 2.0f);
    FixedDraws draws;
    Deliver({"strike"}, draws);
    EXPECT_TRUE(hit.Outcome.IsText("HitSoaked"));
    EXPECT_EQ(wolf_->IsDead, 1);
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "CHA_WOLF ON DeathHit"), gLog.end());
}

TEST_F(Strikes, PlayerSideAttackersTrainByTheOutcome) {
    // Static so that the lambda below can reach it without a capture; it is cleared by hand
    // because it outlives the test.
    static std::vector<std::string> trained;
    trained.clear();
    GetCharacterQueryServices().improveAbility = [](DbCharacter*, Atom ability, float amount) {
        trained.push_back(std::string(ability.Text()) + " " + Speed(amount));
    };
    GetCharacterQueryServices().improveStat = [](DbCharacter*, Atom, float) {};
    wolf_->Level = 4.0f;
    struct Row {
        const char* outcome;
        float piercing;
        const char* reported;
        const char* gain;  // DistributeCombatSchool 0.5 x factor x Level 4
    };
    // With 0.5 and Level 4 fixed, the factors are 0.25 for a miss, 0.5 for a block and 1 for a
    // hit: 0.5 x 0.25 x 4 = 0.50, then 1.00 and 2.00.
    const Row rows[] = {
        {"HitMissed", 0.0f, "CHA_HERO ON HitMissed", "STR_Slash 0.50"},
        {"HitBlocked", 0.0f, "CHA_HERO ON HitBlocked", "STR_Slash 1.00"},
        {"Hit", 6.0f, "CHA_HERO ON Hit", "STR_Slash 2.00"},  // soaked, trained in full
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.outcome);
        gLog.clear();
        trained.clear();
        wolf_->Health = 50.0f;
        HitOutcome& hit = Exchange(hero_, 1.0f, row.piercing);
        hit.Outcome = A(row.outcome);
        ActionRequest request = Request(wolf_);
        FixedDraws draws;
        Deliver(hero_, request, {"strike"}, draws);
        EXPECT_EQ(trained, std::vector<std::string>{row.gain});
        EXPECT_NE(std::find(gLog.begin(), gLog.end(), row.reported), gLog.end());
    }
    // A character that is not on the player's side does not train.
    trained.clear();
    Exchange(guard_, 1.0f, 0.0f).Outcome = A("HitMissed");
    FixedDraws draws;
    Deliver({"strike"}, draws);
    EXPECT_TRUE(trained.empty());
}

TEST_F(Strikes, TheAttackerRestsByTheOutcomeAndItsLastClip) {
    struct Row {
        const char* what;
        const char* outcome;
        int draw;
        uint32_t commands;
        bool rests;
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {"a miss at clip 0.3 always rests (1.2)", "HitMissed", 32767, 0, true, {}},
        {"a hit at clip 0.3 rests below 0.7", "Hit", FixedDraws::Of(0.69), 0, true, {}},
        {"a hit at clip 0.3 goes on above 0.7", "Hit", FixedDraws::Of(0.71), 0, false, {}},
        {"a blocked blow rests below 0.8", "HitBlocked", FixedDraws::Of(0.79), 0, true, {}},
        {"going on with a target switch pending",
         "Hit",
         32767,
         8,
         false,
         {"CHA_GUARD applies the player's commands"}},
        {"a rest leaves the switch pending", "HitMissed", 32767, 8, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gLog.clear();
        CombatBrain& brain = GetCombatBrain(*guard_);
        brain.runningPriority = 4;
        brain.lastClip = 0.3f;
        brain.commandFlags = row.commands;
        HitOutcome& hit = Exchange(guard_, 1.0f);
        hit.Outcome = A(row.outcome);
        FixedDraws draws{row.draw};
        Deliver({"rest"}, draws);
        // A rest moves the priority from 4 to 5 and drops the target. Going on keeps both, and
        // only then are pending player commands applied.
        EXPECT_EQ(brain.runningPriority, row.rests ? 5 : 4);
        EXPECT_EQ(hit.Target, row.rests ? nullptr : wolf_);
        EXPECT_EQ(gLog, row.log);
    }
}

TEST_F(Strikes, EachStepResolvesTheMarksThatArrivedInOrderThenTheAnimationEnds) {
    // The wolf may dodge but finds no dodge; its defend then blocks the blow,
    // which lands as a blocked blow: no damage, the attacker rests.
    gHand.dodges = AtomArray();
    wolf_->Enemy = guard_;
    GetCombatBrain(*guard_).lastClip = 0.0f;
    HitOutcome& hit = Exchange(guard_, 0.0f, 10.0f);
    hit.Blocked = 1;
    ActionRequest request = Request(wolf_);
    // The draws are used in order: the 0 picks the parry, the 0.5 decides the rest. The failed
    // search for a dodge takes none; if it did, the later rolls would shift by one.
    FixedDraws draws{0, FixedDraws::Of(0.5)};
    Deliver(guard_, request, {"rest", "strike", "defend", "dodge"}, draws);
    const std::vector<std::string> expected = {
        "CHA_WOLF defends OH:Parry at 1.00",
        "CHA_GUARD ON HitBlocked",
        "CHA_WOLF ON Attack $=CHA_GUARD",
        "CHA_GUARD runs its follow-ups",
    };
    EXPECT_EQ(gLog, expected);
    EXPECT_FLOAT_EQ(wolf_->Health, 50.0f);
    EXPECT_EQ(hit.Target, nullptr);  // rested: 0.5 is below 1.1 - 0
    EXPECT_EQ(gMarks.Count(), 0);
    EXPECT_FLOAT_EQ(request.progress, 0.0f);
    EXPECT_EQ(request.visual, Visual());

    // A step without marks resolves nothing again; once the animation has
    // stopped, the request is finished.
    gLog.clear();
    // Perform is called directly here because Deliver would set new marks and a new visual, hiding
    // what the previous step left in the request.
    StrikeResolution::Perform(*strike_, *guard_, request, draws, actions_);
    EXPECT_TRUE(gLog.empty());
    EXPECT_FLOAT_EQ(request.progress, 0.0f);
    gAnimationStopped = true;
    StrikeResolution::Perform(*strike_, *guard_, request, draws, actions_);
    EXPECT_TRUE(gLog.empty());
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
    EXPECT_EQ(request.routineRunning, 1);
}

TEST_F(Strikes, TheDefendersChoiceDrawsAmongTheNamesItsHandTableKnows) {
    CombatBrain& wolf = GetCombatBrain(*wolf_);
    gHand.dodges = Atoms({"Duck", "Roll", "Leap"});
    gHand.dodgeActions = Atoms({"OH:Duck", "OH:Roll", "OH:Leap"});
    // "Spin" is unknown to the hand and falls out, while the repeated "Leap" stays in twice and so
    // is twice as likely to be drawn as "Duck".
    gEntry.Dodges = Atoms({"Leap", "Spin", "Duck", "Leap"});
    // Candidates Leap, Duck, Leap: index (r x 2 + 16383) / 32767.
    struct Row {
        int draw;
        const char* choice;
    };
    // Integer division gives 16383 / 32767 = 0 for the lowest draw, (32766 + 16383) / 32767 = 1
    // for the middle one and (65534 + 16383) / 32767 = 2 for the highest, so the index stays
    // within the three candidates.
    for (const Row& row : {Row{0, "OH:Leap"}, Row{16383, "OH:Duck"}, Row{32767, "OH:Leap"}}) {
        FixedDraws draws{row.draw};
        EXPECT_TRUE(StrikeResolution::ChooseDodge(wolf, gEntry, draws, actions_).IsText(row.choice))
            << row.draw;
    }
    // Busy, or knowing none of the names: no choice and no draw.
    for (int32_t busy : {4, 6, 7, 8, 9, 10}) {
        wolf.runningPriority = busy;
        FixedDraws draws;
        EXPECT_FALSE(StrikeResolution::ChooseDodge(wolf, gEntry, draws, actions_).IsValid())
            << busy;
        EXPECT_EQ(draws.Taken(), 0u);
    }
    // 2 is not one of the busy priorities, so the empty choice below comes from "Block" being
    // unknown to the hand.
    wolf.runningPriority = 2;
    gEntry.Defends = Atoms({"Block"});
    FixedDraws draws;
    EXPECT_FALSE(StrikeResolution::ChooseDefend(wolf, gEntry, draws, actions_).IsValid());
    EXPECT_EQ(draws.Taken(), 0u);
    // Many candidates need no fixed room.
    gEntry.Defends = AtomArray();
    for (int i = 0; i < 600; ++i)
        *gEntry.Defends.AppendOne() = A("Parry");
    // The highest draw reaches the last of the 600 candidates: (32767 x 599 + 16383) / 32767 =
    // 599.
    FixedDraws last{32767};
    EXPECT_TRUE(StrikeResolution::ChooseDefend(wolf, gEntry, last, actions_).IsText("OH:Parry"));
}

TEST_F(Strikes, TheStrikeRecordRunsItsBlowThroughTheRecordServices) {
    gHasEntry = false;
    ActionRequest request = Request(wolf_);
    // The record's own Perform is given neither draws nor actions_, so this call goes past the
    // fakes handed over in the other tests. A request starts at progress 0, so reaching 100 shows
    // that the record passed the call on and the start ended as a failed one.
    strike_->Perform(guard_, request);
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
}

}  // namespace
