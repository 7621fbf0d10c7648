// Spells: the checks before a cast, the cast request from its start event to
// its completion, the lithurgic effects and the spells chained to a strike.

#include "characters/spells.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "characters/character_magic.h"
#include "characters/strike_resolution.h"
#include "characters/tests/brain_fixture.h"
#include "database/db_action.h"
#include "database/db_item.h"
#include "rules/magic_table.h"
#include "rules/record_effects.h"
#include "world/record_proxy.h"
#include "world/world_hooks.h"

namespace {

// A character's world object whose script variables hold atoms and whose
// events are written down, each with "$", "BRANCH" and "FOCUS" as they were
// when it fired; a test's script may answer an event.
class ScriptedBody : public world::RecordProxy<DbCharacter> {
public:
    using Script = std::function<void(ScriptedBody& body, const std::string& event)>;

    // The log is held by reference, so the bodies of hero and guard write to one list and their
    // events can be compared in the order they fired. The log has to outlive the body.
    ScriptedBody(DbObject* record, std::vector<std::string>& log)
        : world::RecordProxy<DbCharacter>(record), log_(log) {}

    void SetVarAtom(Atom name, Atom value) override { vars_[name.Value()] = value; }
    // A null record still sets the variable, to an empty atom. In the log that reads "FOCUS=" with
    // nothing after it, while a variable that was never set reads "unset".
    void SetVarReference(Atom name, DbObject* record) override {
        vars_[name.Value()] = record ? record->Id() : Atom();
    }
    TypedValue FindVariable(Atom name) override {
        auto found = vars_.find(name.Value());
        if (found == vars_.end()) return TypedValue();
        // The value is bound to the address of the stored atom. A std::map keeps its entries in
        // place, so variables added later do not move it.
        return TypedValue::BindAtom(&found->second);
    }
    bool FireEvent(Atom event, Atom param, float) override {
        const std::string line = std::string(event.Text()) + " " + param.Text();
        // The line is written before the script runs. It shows the variables as the spell set
        // them, and a script's change can show only in later lines or through Var.
        log_.push_back(line + " $=" + Var("$") + " BRANCH=" + Var("BRANCH") +
                       " FOCUS=" + Var("FOCUS"));
        if (script) script(*this, line);
        return true;
    }
    std::string Var(const char* name) {
        auto found = vars_.find(AtomTable::Intern(name).Value());
        return found == vars_.end() ? "unset" : found->second.Text();
    }
    // Writes to the same map that FindVariable reads, which is how a script's answer gets back to
    // the spell.
    void Set(const char* name, Atom value) { vars_[AtomTable::Intern(name).Value()] = value; }

    // Empty by default, in which case events are logged and the variables stay as they are.
    Script script;

private:
    std::vector<std::string>& log_;
    std::map<int32_t, Atom> vars_;
};

// The effects that landed through the world hooks, by their power (the spell
// gives effect i the power i + 1), before they go on to the character.
struct Landed {
    DbObject* recipient;
    // Worked out from the effect's power, so it is right just for spells filled in by Prepare: a
    // power of 3 is slot 2.
    int slot;
};
std::vector<Landed> gLanded;

class SpellsTest : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        // Copied before applyMagic is replaced, since the hooks are global and TearDown has to put
        // the earlier ones back.
        savedHooks_ = GetWorldHooks();
        MagicTable::Load(nullptr);
        gLanded.clear();
        GetWorldHooks().applyMagic = [](DbObject* record, const MagicEffect* effect) {
            gLanded.push_back({record, static_cast<int>(effect->base) - 1});
            // The cast below is valid for character records alone. Effects on other records are
            // noted in gLanded and go no further.
            if (IsCharacter(record))
                CharacterMagic::ApplyMagic(*static_cast<DbCharacter*>(record), *effect);
        };
        guard_ = Record<DbCharacter>("CHA_GUARD");
        spark_ = Record<DbSpell>("SPE_Spark");
        ASSERT_NE(guard_, nullptr);
        ASSERT_NE(spark_, nullptr);
        Prepare(*spark_, "lithurgic", 1);
        hero_->Persistence = 1.0f;
        // With the StaminaLimitBurn of 6 from Prepare the cost is 2, so one paid cast takes
        // StaminaLimit from 50 to 48. Stamina pays the plain StaminaBurn and goes from 50 to 45.
        hero_->Consistence = 3.0f;  // the cost is StaminaLimitBurn / 3
        hero_->Stamina = 50.0f;
        hero_->StaminaLimit = 50.0f;
        hero_->Level = 4.0f;
        hero_->Intelligence = 50.0f;
        hero_->WFTerran = 25.0f;  // c = 25 on oneself
        hero_->AbilityNames = Atoms({"SPE_Spark", "SPE_Blaze"});
        // One value for each name above, in the same order. Index 0 belongs to SPE_Spark, and a
        // completed cast has to raise it.
        hero_->AbilityProfs = FloatArray(2);
        guard_->Level = 7.0f;
    }
    void TearDown() override {
        GetWorldHooks() = savedHooks_;
        BrainTest::TearDown();
    }

    // Six effects (effect i of power i + 1, each on its own statistic),
    // thresholds 10, 20, 30, StaminaBurn 5, StaminaLimitBurn 6.
    static void Prepare(DbSpell& spell, const char* realm, int32_t aggressive) {
        const char* fields[] = {"Strength",     "Agility", "Willpower",
                                "Intelligence", "Health",  "Stamina"};
        // Pointers to the numbered members let one loop fill all six effects. For i = 2 it writes
        // a macro on Willpower and a power of 3.
        AtomArray* macros[] = {&spell.EffectMacro_0, &spell.EffectMacro_1, &spell.EffectMacro_2,
                               &spell.EffectMacro_3, &spell.EffectMacro_4, &spell.EffectMacro_5};
        float* powers[] = {&spell.EffectPower_0, &spell.EffectPower_1, &spell.EffectPower_2,
                           &spell.EffectPower_3, &spell.EffectPower_4, &spell.EffectPower_5};
        for (int i = 0; i < 6; ++i) {
            *macros[i] = Atoms({"u", "f", "wear", "modulate", "p", "+", fields[i], "X"});
            *powers[i] = static_cast<float>(i + 1);
        }
        spell.Threshold_1 = 10.0f;
        spell.Threshold_2 = 20.0f;
        spell.Threshold_3 = 30.0f;
        spell.Realm = A(realm);
        spell.IsAggressive = aggressive;
        spell.StaminaBurn = 5.0f;
        spell.StaminaLimitBurn = 6.0f;
        // Must come after the writes to the macros and powers, because the effects are built from
        // those fields. A test that changes a macro later has to call it again.
        RebuildSpellEffects(spell);
    }

    // Each call makes a new body with no variables and no script, so a test that calls it for
    // every row carries nothing over from the row before. The log is shared and is not cleared
    // here.
    ScriptedBody* Embody(DbCharacter* character, const Vec3& position = Vec3()) {
        auto* body = new ScriptedBody(character, log_);
        body->position = position;
        character->SetProxy(body);
        return body;
    }

    // Keeps the order in which the effects landed, so comparing the result checks the order as
    // well as the set.
    static std::vector<int> Slots() {
        std::vector<int> out;
        for (const Landed& landed : gLanded)
            out.push_back(landed.slot);
        return out;
    }

    // Sets just the action. The first Perform fills in the target and the visual.
    ActionRequest CastOf(DbSpell* spell) {
        ActionRequest request;
        request.action = spell;
        return request;
    }

    DbCharacter* guard_ = nullptr;
    DbSpell* spark_ = nullptr;
    std::vector<std::string> log_;

private:
    WorldHooks savedHooks_;
};

TEST_F(SpellsTest, WhatACastNeeds) {
    DbItem* cloak = Record<DbItem>("ITM_Cloak");
    // Both limits include the equal case. The cost is 6 / 3 = 2, so a StaminaLimit of 2 passes and
    // 1.99 fails; StaminaBurn is 5, so a Stamina of 5 passes and 4.99 fails. The item row is
    // marked hostile to show that the kind of target decides there.
    const struct {
        const char* what;
        int32_t aggressive;
        DbObject* target;
        bool hostile;
        float persistence, stamina, staminaLimit;
        bool expected;
    } rows[] = {
        {"a self spell needs no target", 0, nullptr, false, 1, 5, 2, true},
        {"a self spell needs no hostility", 0, guard_, false, 1, 5, 2, true},
        {"an aggressive spell on a neutral character", 1, guard_, false, 1, 5, 2, false},
        {"an aggressive spell on an enemy", 1, guard_, true, 1, 5, 2, true},
        {"an aggressive spell on an item", 1, cloak, true, 1, 5, 2, false},
        {"an aggressive spell on nothing", 1, nullptr, true, 1, 5, 2, false},
        {"no Persistence", 0, nullptr, false, 0, 5, 2, false},
        {"a cost equal to StaminaLimit", 0, nullptr, false, 1, 5, 2, true},
        {"a cost above StaminaLimit", 0, nullptr, false, 1, 5, 1.99f, false},
        {"Stamina equal to StaminaBurn", 0, nullptr, false, 1, 5, 2, true},
        {"Stamina below StaminaBurn", 0, nullptr, false, 1, 4.99f, 2, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        spark_->IsAggressive = row.aggressive;
        // Written for every row, so the enemy of one row does not stay an enemy in the next.
        hero_->ForcedEnemy = row.hostile ? Records({guard_}) : RecordArray();
        hero_->Persistence = row.persistence;
        hero_->Stamina = row.stamina;
        hero_->StaminaLimit = row.staminaLimit;
        EXPECT_EQ(Spells::CanCast(*spark_, *hero_, row.target), row.expected);
    }
}

TEST_F(SpellsTest, TheSpellRangeGrowsWithTheWeaponsCastRange) {
    DbWeapon* sword = Record<DbWeapon>("ITM_Sword");
    ASSERT_NE(sword, nullptr);
    brain_->senseRanges[0] = 10.0f;
    brain_->senseRanges[1] = 20.0f;
    brain_->senseRanges[2] = 30.0f;
    brain_->senseRanges[3] = 40.0f;
    hero_->Transistence = 1.5f;  // x SpellRangeFactor 2 = x 3
    // Without a world object the hero has no position to measure from, so even the origin counts
    // as out of range.
    hero_->ReleaseProxy();
    EXPECT_FALSE(Spells::IsInSpellRange(*hero_, Vec3()));  // no world object
    // The body stands at the origin, so the x of a tested point is its distance.
    Embody(hero_);
    // Each limit is a sense range times 3. "near" takes senseRanges[1], 20 x 3 = 60; "medium" and
    // "long" take the next two, for 90 and 120; "far" takes senseRange, 50 x 3 = 150. No weapon
    // and the unknown word "wide" fall back to 60. Index 0 would give 30, which no row expects.
    const struct {
        const char* castRange;  // null: no weapon
        float inRange;          // the farthest point in range
    } rows[] = {
        {nullptr, 60}, {"near", 60}, {"medium", 90}, {"long", 120}, {"far", 150}, {"wide", 60},
    };
    brain_->senseRange = 50.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.castRange ? row.castRange : "no weapon");
        if (row.castRange) {
            sword->CastRange = A(row.castRange);
            hero_->Weapon = sword;
        } else {
            hero_->Weapon = nullptr;
        }
        EXPECT_TRUE(Spells::IsInSpellRange(*hero_, Vec3(row.inRange, 0, 0)));
        // The limit itself is in range and half a unit beyond it is not.
        EXPECT_FALSE(Spells::IsInSpellRange(*hero_, Vec3(row.inRange + 0.5f, 0, 0)));
    }

    // An aggressive spell reaches an enemy in the world only within range.
    hero_->Weapon = nullptr;
    hero_->ForcedEnemy = Records({guard_});
    hero_->Stamina = 50.0f;
    // Without a weapon the limit is 60, so 61 is just outside it and 59, below, just inside.
    Embody(guard_, Vec3(61, 0, 0));
    EXPECT_FALSE(Spells::CanCast(*spark_, *hero_, guard_));
    Embody(guard_, Vec3(59, 0, 0));
    EXPECT_TRUE(Spells::CanCast(*spark_, *hero_, guard_));
}

TEST_F(SpellsTest, ACastAnnouncesItselfPlaysAndLandsOnTheFocus) {
    ScriptedBody* body = Embody(hero_);
    Embody(guard_, Vec3(10, 0, 0));
    brain_->senseRanges[1] = 100.0f;
    hero_->Transistence = 1.0f;
    hero_->ForcedEnemy = Records({guard_});
    hero_->Focus = guard_;
    ActionRequest request = CastOf(spark_);

    // The first call sets the three variables, fires the start event, reads the branch back and
    // queues the animation of that name.
    spark_->Perform(hero_, request);
    ASSERT_EQ(log_.size(), 1u);
    // The event's parameter is the realm with a suffix: "A" for this aggressive spell, "E" in the
    // tests that set IsAggressive to 0.
    EXPECT_EQ(log_[0], "Craft:BEGIN lithurgic:A $=SPE_Spark BRANCH=CAST_ENEMY FOCUS=CHA_GUARD");
    EXPECT_EQ(request.target, guard_);
    ASSERT_NE(request.visual, nullptr);
    EXPECT_EQ(FakeActionQueue::Fake(request.visual)->settings.action, A("CAST_ENEMY"));
    EXPECT_EQ(brain_->runningPriority, kPriorityCast);
    EXPECT_FLOAT_EQ(hero_->Stamina, 50.0f);  // nothing paid yet

    // While it plays nothing happens; the spell follows the Focus.
    hero_->Focus = nullptr;
    // The target is read from the Focus again on each call while the animation plays, so a lost
    // Focus clears it. No second start event may fire.
    spark_->Perform(hero_, request);
    EXPECT_EQ(request.target, nullptr);
    EXPECT_EQ(log_.size(), 1u);
    // Needed before the cast completes, or the effects would have no guard to land on.
    hero_->Focus = guard_;

    // Played to its end: paid, trained, the end event, the effects on the
    // target, which hears the attack.
    FakeNode* node = FakeActionQueue::Fake(request.visual);
    // The completed flag is what marks a full run. Emptying the queue without it counts as an
    // interruption, as a later test shows.
    node->completed = true;
    fake_.queued.clear();
    *brain_->followUps.AppendOne() = A("unknown");
    *brain_->followUps.AppendOne() = A("solar");
    spark_->Perform(hero_, request);
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
    // Progress reaches 100 for failed casts too. This flag tells them apart: 1 after a cast that
    // succeeded, 0 after one that failed or was stopped.
    EXPECT_EQ(request.routineRunning, 1);
    EXPECT_EQ(request.visual, nullptr);
    EXPECT_FLOAT_EQ(hero_->Stamina, 45.0f);
    EXPECT_FLOAT_EQ(hero_->StaminaLimit, 48.0f);
    EXPECT_GT(hero_->AbilityProfs[0], 0.0f);
    EXPECT_EQ(guard_->DamageEnemy, hero_);
    // The player hears its training; the target takes the six effects, then
    // hears the attack.
    const std::string on = "Craft:ON DEFAULT $=unset BRANCH=unset FOCUS=unset";
    // The order matters. Training is told while BRANCH still holds the animation's name, and
    // BRANCH becomes "*" just before the end event. The lines with unset variables come from the
    // guard's body, where none of the spell's variables were set, and the attack is heard after
    // the effects.
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "Craft:BEGIN lithurgic:A $=SPE_Spark BRANCH=CAST_ENEMY FOCUS=CHA_GUARD",
                        "+ Ability $=SPE_Spark BRANCH=CAST_ENEMY FOCUS=CHA_GUARD",
                        "Craft:END lithurgic:A $=SPE_Spark BRANCH=* FOCUS=CHA_GUARD", on, on, on,
                        on, on, on, "ON Attack $=CHA_HERO BRANCH=unset FOCUS=unset"}));
    for (const Landed& landed : gLanded)
        EXPECT_EQ(landed.recipient, guard_);
    EXPECT_FALSE(gLanded.empty());
    EXPECT_EQ(brain_->followUps.Count(), 0);  // the follow-ups ran
    // No script changed the mark, which is the spell's sign to apply the effects itself.
    EXPECT_EQ(body->Var("BRANCH"), "*");
}

TEST_F(SpellsTest, TheStartScriptChoosesOrVetoesTheAnimation) {
    const struct {
        const char* what;
        const char* branch;  // what the script leaves in "BRANCH"; null: none
        float persistence;
        const char* animation;  // null: the cast fails at once
    } rows[] = {
        {"the script leaves the branch", "CAST_SELF", 1, "CAST_SELF"},
        {"the script chooses another animation", "CAST_FIRE", 1, "CAST_FIRE"},
        {"the script clears the branch", nullptr, 1, nullptr},
        {"the cast is not possible", "CAST_SELF", 0, nullptr},
    };
    spark_->IsAggressive = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedBody* body = Embody(hero_);
        const Atom left = row.branch ? A(row.branch) : Atom();
        // The atom is captured by value, so the script does not depend on the loop's local
        // variable. It answers the start event alone.
        body->script = [left](ScriptedBody& self, const std::string& event) {
            if (event == "Craft:BEGIN lithurgic:E") self.Set("BRANCH", left);
        };
        hero_->Persistence = row.persistence;
        log_.clear();
        fake_.nodes.clear();
        fake_.queued.clear();
        // Nodes, queue and priority belong to the fixture and outlast a row. Without these resets
        // a row would begin with the previous cast still counted as running.
        brain_->runningPriority = 0;
        ActionRequest request = CastOf(spark_);
        spark_->Perform(hero_, request);
        ASSERT_EQ(log_.size(), 1u);
        // Every row expects this line, even the one without Persistence, so the start event fires
        // before the cast is found impossible. BRANCH reads CAST_SELF throughout because the line
        // is written before the script changes it.
        EXPECT_EQ(log_[0], "Craft:BEGIN lithurgic:E $=SPE_Spark BRANCH=CAST_SELF FOCUS=");
        if (row.animation) {
            ASSERT_NE(request.visual, nullptr);
            EXPECT_EQ(FakeActionQueue::Fake(request.visual)->settings.action, A(row.animation));
            EXPECT_FLOAT_EQ(request.progress, 0.0f);
            // Gives up the visual before the next row clears the nodes.
            request.Release(hero_);
        } else {
            EXPECT_EQ(request.visual, nullptr);
            EXPECT_TRUE(fake_.queued.empty());
            // A refused cast is finished at once, with nothing queued and the flag at 0, so it
            // cannot be taken for a success.
            EXPECT_FLOAT_EQ(request.progress, 100.0f);
            EXPECT_EQ(request.routineRunning, 0);
        }
        EXPECT_FLOAT_EQ(hero_->Stamina, 50.0f);
        EXPECT_FLOAT_EQ(hero_->StaminaLimit, 50.0f);
    }
}

TEST_F(SpellsTest, AnInterruptedCastCostsNothing) {
    Embody(hero_);
    spark_->IsAggressive = 0;
    ActionRequest request = CastOf(spark_);
    spark_->Perform(hero_, request);
    ASSERT_NE(request.visual, nullptr);
    // The node's completed flag stays unset, which is the one difference from a cast that played
    // to its end.
    fake_.queued.clear();  // stopped before its end
    spark_->Perform(hero_, request);
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
    EXPECT_EQ(request.routineRunning, 0);
    EXPECT_FLOAT_EQ(hero_->Stamina, 50.0f);
    EXPECT_EQ(log_.size(), 1u);  // no end event
    EXPECT_TRUE(gLanded.empty());
}

TEST_F(SpellsTest, TheCompletionPaysTrainsAndLeavesTheEffectsToTheScriptOrTheRealm) {
    // A craft of 25 passes the thresholds 10 and 20 but not 30, and slot 3 is the one effect
    // missing. Effects land if BRANCH still holds "*" and the realm is lithurgic. A changed branch
    // means the script has dealt with them, so the result is true with no slots. An untouched
    // branch in another realm gives false.
    const struct {
        const char* what;
        const char* realm;
        bool embodied;
        const char* endBranch;  // what the end script leaves in "BRANCH"; null: untouched
        bool invalidMacros;
        bool result;
        std::vector<int> slots;
    } rows[] = {
        {"lithurgic without a world object: c = 25 reaches 0, 1, 2, 4, 5",
         "lithurgic",
         false,
         nullptr,
         false,
         true,
         {0, 1, 2, 4, 5}},
        {"lithurgic when the script leaves the branch",
         "lithurgic",
         true,
         "*",
         false,
         true,
         {0, 1, 2, 4, 5}},
        {"another realm without a script pays and fails",
         "profane",
         false,
         nullptr,
         false,
         false,
         {}},
        {"the end script takes care of the effects", "profane", true, "DONE", false, true, {}},
        {"a script that clears the branch takes care too", "lithurgic", true, "", false, true, {}},
        {"six invalid effects still succeed", "lithurgic", false, nullptr, true, true, {}},
    };
    // No training gain, so that the craft stays 25 while the effects land.
    hero_->Level = 0.0f;
    hero_->Intelligence = 0.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Fills in the whole spell again, since an earlier row may have left another realm or
        // broken macros.
        Prepare(*spark_, row.realm, 0);
        if (row.invalidMacros) {
            spark_->EffectMacro_0 = Atoms({"u", "f"});
            spark_->EffectMacro_1 = spark_->EffectMacro_2 = spark_->EffectMacro_3 =
                spark_->EffectMacro_4 = spark_->EffectMacro_5 = AtomArray();
            RebuildSpellEffects(*spark_);
        }
        if (row.embodied) {
            ScriptedBody* body = Embody(hero_);
            if (row.endBranch) {
                const Atom left = A(row.endBranch);
                body->script = [left](ScriptedBody& self, const std::string& event) {
                    // Matches the start of the line, because the rest of it changes with the realm
                    // of the row.
                    if (event.rfind("Craft:END", 0) == 0) self.Set("BRANCH", left);
                };
            }
        } else {
            // Drops the body of an earlier row, whose script would otherwise still answer the end
            // event.
            hero_->ReleaseProxy();
        }
        hero_->Stamina = 50.0f;
        hero_->StaminaLimit = 50.0f;
        gLanded.clear();
        // The target is null, so for this self spell the effects have to land on the caster.
        EXPECT_EQ(Spells::Complete(*spark_, *hero_, nullptr), row.result);
        EXPECT_EQ(Slots(), row.slots);
        for (const Landed& landed : gLanded)
            EXPECT_EQ(landed.recipient, hero_);
        // Checked for every row, including the one that returns false: the price is taken before
        // it is known whether any effect lands.
        EXPECT_FLOAT_EQ(hero_->Stamina, 45.0f);
        EXPECT_FLOAT_EQ(hero_->StaminaLimit, 48.0f);
    }

    // A cast that is no longer possible pays nothing.
    hero_->Stamina = 1.0f;
    // Stamina 1 is below the StaminaBurn of 5, so the possibility check refuses before anything is
    // taken. StaminaLimit stays at the 48 left by the last row.
    EXPECT_FALSE(Spells::Complete(*spark_, *hero_, nullptr));
    EXPECT_FLOAT_EQ(hero_->Stamina, 1.0f);
    EXPECT_FLOAT_EQ(hero_->StaminaLimit, 48.0f);
}

TEST_F(SpellsTest, SpellsChainedToAStrikeLandOnTheFocus) {
    DbSpell* blaze = Record<DbSpell>("SPE_Blaze");
    DbSpell* frost = Record<DbSpell>("SPE_Frost");
    ASSERT_NE(blaze, nullptr);
    ASSERT_NE(frost, nullptr);
    Prepare(*spark_, "lithurgic", 0);
    Prepare(*blaze, "lithurgic", 0);
    Prepare(*frost, "lithurgic", 0);
    // Spark and blaze get the same school and sphere, so one pair fits both and the test can see
    // which of them is chosen.
    for (DbSpell* spell : {spark_, blaze}) {
        spell->School = A("fire");
        spell->Sphere = A("solar");
    }
    // The three burns, 5, 7 and 11, all differ, so the Stamina that is left shows which spells
    // were cast.
    blaze->StaminaBurn = 7.0f;
    frost->School = A("ice");
    frost->Sphere = A("lunar");
    frost->StaminaBurn = 11.0f;
    // The order counts: blaze stands after spark, and the later match is the one cast.
    hero_->Spells = Atoms({"SPE_Spark", "SPE_Blaze", "SPE_Frost"});
    brain_->AddFollowUp(A("fire"), A("solar"));
    // No spell has this school. The pair must be passed over without stopping the ice pair behind
    // it.
    brain_->AddFollowUp(A("water"), A("solar"));
    brain_->AddFollowUp(A("ice"), A("lunar"));
    Spells::RunFollowUpSpells(*brain_);
    // The later fire spell of the two, and the ice spell; the water one is unknown.
    EXPECT_FLOAT_EQ(hero_->Stamina, 50.0f - 7.0f - 11.0f);
    EXPECT_EQ(brain_->followUps.Count(), 0);

    // An odd word at the end is no pair.
    *brain_->followUps.AppendOne() = A("ice");
    // The word fits the school of frost, but without a sphere nothing is cast and Stamina stays at
    // 32. The odd word is still removed, so it cannot pair up with a word added later.
    Spells::RunFollowUpSpells(*brain_);
    EXPECT_FLOAT_EQ(hero_->Stamina, 32.0f);
    EXPECT_EQ(brain_->followUps.Count(), 0);
}

}  // namespace
