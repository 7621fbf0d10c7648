/*
 * Exercises monster capture through live records: a hero holds a scythe, gems are set in the
 * scythe, and a monster sits in a gem once captured. The fixture builds the hero, wolves, gems and
 * crowds, and the tests then call Capture, the per-frame gem pass or CaptureOnLeaving and read the
 * records back. A held monster is tied in both directions, gem to Monster and monster to Home,
 * while Trapped tells whether it is inside (1) or out (-1 or 0). Gems pile up on the one shared
 * scythe in the order they are made, and that order is the order of the frame pass. The last two
 * tests cover neighbouring rules: lock difficulty by world level, and travel into a generated
 * arena. The random state and WorldLevel are global, so the fixture puts both back after a test.
 */
#include "characters/capture.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "characters/character_abilities.h"
#include "characters/character_death.h"
#include "characters/character_travel.h"
#include "characters/tests/character_fixture.h"
#include "database/db_generator.h"
#include "database/db_item.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "rules/game_episode.h"
#include "rules/rules_constants.h"
#include "rules/skill_formulas.h"
#include "world/record_proxy.h"

namespace {

// A world object that only keeps whether it is shown.
class ShownProxy : public world::RecordProxy<DbCharacter> {
public:
    explicit ShownProxy(DbCharacter* record) : world::RecordProxy<DbCharacter>(record) {}
    // The flag is stored inverted, so a new proxy counts as shown until something hides it.
    void SetShown(bool shown) override { hidden_ = !shown; }
    bool IsHidden() override { return hidden_; }

private:
    bool hidden_ = false;
};

// A random state whose next draws give the wanted indices, each draw a
// (choices, index) pair as RandomInt(0, choices - 1) draws; choices 0 stands
// for a draw whose value does not matter.
uint32_t StateDrawing(std::initializer_list<std::pair<int32_t, int32_t>> draws) {
    for (uint32_t state = 1;; ++state) {
        SetRandomState(state);
        bool all = true;
        for (const auto& [choices, index] : draws) {
            // With choices 0 the comma expression still consumes one draw, keeping later draws in
            // step, but yields index itself so that the comparison holds.
            const int32_t drawn = choices > 0 ? RandomInt(0, choices - 1) : (Random(), index);
            all = all && drawn == index;
        }
        if (all) return state;
    }
}

class CaptureTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // Taken before a test can reseed the generator, so that TearDown can hand later tests the
        // state they would otherwise have had.
        savedState_ = RandomState();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"SKL_Harvesting", "skill"},
            {"CRW_PACK", "crowd"},
        }));
        hero_ = Record<DbPlayer>("CHA_HERO");
        scythe_ = Record<DbRosetteWeapon>("ITM_SharpnessOfScythe");
        lingo_ = Record<DbLocation>("LINGO");
        yard_ = Record<DbLocation>("LOC_YARD");
        ASSERT_TRUE(hero_ && scythe_ && lingo_ && yard_);
        hero_->Weapon = scythe_;
        hero_->Level = 5.0f;
        // Harvesting is learned here so that the tests can compare its proficiency before and
        // after a capture.
        CharacterAbilities::LearnAbility(*hero_, A("SKL_Harvesting"));
    }
    void TearDown() override {
        SetRandomState(savedState_);
        // WorldLevel is a global that the lock test leaves at 2, which would otherwise leak into
        // later tests.
        WorldLevel = 0.0f;
        CharacterTest::TearDown();
    }

    // A new wolf of level 2 in the yard and on show, all four pools full.
    DbMonster* Wolf() {
        auto* wolf = Instance<DbMonster>("CHA_WOLF");
        wolf->Level = 2.0f;
        // The pools run on a scale up to 100, while HealthMax and ConcentrationMax are separate
        // figures that the gem's healing is divided by. That is why a full pool of 100 stands
        // beside a maximum of 50.
        wolf->Health = wolf->Concentration = wolf->Stamina = wolf->StaminaLimit = 100.0f;
        wolf->HealthMax = wolf->ConcentrationMax = 50.0f;
        wolf->Location = yard_;
        // A proxy is needed for the wolf to count as shown or hidden, which the frame pass looks
        // at when deciding to take a monster back.
        wolf->SetProxy(new ShownProxy(wolf));
        return wolf;
    }
    // A new gem that takes any monster, set into the hero's scythe.
    DbGem* Gem(DbMonster* monster = nullptr, int32_t trapped = 1) {
        auto* gem = Instance<DbGem>("ITM_Gem");
        gem->Brilliance = 95.0f;
        gem->Purity = 100.0f;
        scythe_->RosetteGems.MakeUnique();
        *scythe_->RosetteGems.AppendOne() = gem;
        if (monster) {
            gem->Monster = monster;
            monster->Home = gem;
            monster->Controller = hero_;
            monster->Trapped = trapped;
        }
        return gem;
    }
    // Links members in both directions but leaves Leader unset, so a test that cares about the
    // leader assigns it afterwards.
    DbCrowd* Crowd(std::initializer_list<DbMonster*> members) {
        auto* crowd = Instance<DbCrowd>("CRW_PACK");
        for (DbMonster* member : members) {
            *crowd->Members.AppendOne() = member;
            member->Crowd = crowd;
        }
        return crowd;
    }
    float Harvesting() const {
        return CharacterAbilities::GetProficiency(*hero_, A("SKL_Harvesting"));
    }
    void Frame() { MonsterCapture::UpdateGemMonsters(*hero_); }

    DbPlayer* hero_ = nullptr;
    DbRosetteWeapon* scythe_ = nullptr;
    DbLocation* lingo_ = nullptr;
    DbLocation* yard_ = nullptr;

private:
    uint32_t savedState_ = 0;
};

TEST_F(CaptureTest, ACaptureMakesTheMonsterTheHarvestersServant) {
    DbMonster* wolf = Wolf();
    DbMonster* other = Wolf();
    DbCrowd* pack = Crowd({wolf, other});
    pack->Leader = other;
    // From here to the interactions the wolf is given quest, role and dialog data with non-empty
    // values, so that the checks after the capture prove they were cleared. The pack and the hero
    // merely serve as records to fill the lists.
    wolf->WayptLocations = Atoms({"LOC_YARD"});
    wolf->WayptRoles = Atoms({"guard"});
    wolf->RoleInQuest = A("hunter");
    wolf->RoleInLocation = A("guard");
    wolf->Dialogs = Records({pack});
    wolf->ForcedEnemy = Records({hero_});
    wolf->PlayerWinEvent = pack;
    wolf->Interactions = Records({pack});
    DbGem* gem = Gem();
    const float before = Harvesting();

    ASSERT_TRUE(MonsterCapture::Capture(*wolf, *hero_, gem));
    EXPECT_EQ(wolf->Controller, hero_);
    EXPECT_EQ(wolf->Home, gem);
    EXPECT_EQ(wolf->Trapped, 1);
    EXPECT_EQ(gem->Monster, wolf);
    // A harvester without proficiency above level 3 rolls exactly 0.5.
    EXPECT_FLOAT_EQ(wolf->Health, 50.0f);
    EXPECT_EQ(pack->Members.IndexOf(wolf), -1);
    // The wolf was a plain member, so its removal must not trigger the choice of a new leader.
    EXPECT_EQ(pack->Leader, other);
    EXPECT_EQ(wolf->Crowd, nullptr);
    EXPECT_EQ(wolf->Role, A("slave"));
    // Counts cannot be negative, so a sum of 0 proves that both lists are empty.
    EXPECT_EQ(wolf->WayptLocations.Count() + wolf->WayptRoles.Count(), 0);
    EXPECT_EQ(wolf->RoleInQuest, Atom());
    EXPECT_EQ(wolf->RoleInLocation, Atom());
    EXPECT_EQ(wolf->Dialogs.Count() + wolf->ForcedEnemy.Count() + wolf->Interactions.Count(), 0);
    EXPECT_EQ(wolf->PlayerWinEvent, nullptr);
    EXPECT_TRUE(wolf->IsGenerated());
    EXPECT_GT(Harvesting(), before);
}

TEST_F(CaptureTest, ACaptureThatFailsLeavesTheMonsterUntouched) {
    enum class Fault { kTooSmallForUnique, kDead, kNoGem };
    for (Fault fault : {Fault::kTooSmallForUnique, Fault::kDead, Fault::kNoGem}) {
        SCOPED_TRACE(static_cast<int>(fault));
        DbMonster* wolf = Wolf();
        DbMonster* other = Wolf();
        DbCrowd* pack = Crowd({wolf, other});
        // The wolf leads the pack here, so a refusal that came too late would show up in the
        // member list and in the leader as well.
        pack->Leader = wolf;
        wolf->Role = A("hunter");
        wolf->WayptLocations = Atoms({"LOC_YARD"});
        DbGem* gem = Gem();
        DbObject* target = gem;
        if (fault == Fault::kTooSmallForUnique) {
            // Gem() gives a Brilliance of 95, which is enough for any monster; 92 is refused once
            // the wolf is of class unique.
            gem->Brilliance = 92.0f;
            wolf->Class = A("unique");
        } else if (fault == Fault::kDead) {
            wolf->IsDead = 1;
        } else {
            target = yard_;
        }
        const float before = Harvesting();

        EXPECT_FALSE(MonsterCapture::Capture(*wolf, *hero_, target));
        EXPECT_EQ(wolf->Controller, nullptr);
        EXPECT_EQ(wolf->Home, nullptr);
        EXPECT_EQ(wolf->Trapped, 0);
        EXPECT_EQ(gem->Monster, nullptr);
        // Full health shows that the refusal comes before the harvest roll takes its share, which
        // would have left 50.
        EXPECT_FLOAT_EQ(wolf->Health, 100.0f);
        EXPECT_EQ(wolf->Crowd, pack);
        EXPECT_EQ(pack->Members.Count(), 2);
        EXPECT_EQ(pack->Leader, wolf);
        EXPECT_EQ(wolf->Role, A("hunter"));
        EXPECT_EQ(wolf->WayptLocations.Count(), 1);
        EXPECT_FALSE(wolf->IsGenerated());
        EXPECT_FLOAT_EQ(Harvesting(), before);
    }
}

TEST_F(CaptureTest, AGemHoldsOneMonsterAndAMonsterSitsInOneGem) {
    enum class Taken { kGemHoldsAnother, kMonsterInAnotherGem, kMonsterInThisGem };
    for (Taken taken :
         {Taken::kGemHoldsAnother, Taken::kMonsterInAnotherGem, Taken::kMonsterInThisGem}) {
        SCOPED_TRACE(static_cast<int>(taken));
        DbMonster* wolf = Wolf();
        DbMonster* held = Wolf();
        DbGem* heldGem = Gem(held);
        // The victim and the target depend on the case: the free wolf into the occupied gem, the
        // held wolf into a fresh gem, or the held wolf into the gem it is already in. The third
        // case makes a spare gem here and then switches back to heldGem.
        DbGem* target = taken == Taken::kGemHoldsAnother ? heldGem : Gem();
        DbMonster* victim = taken == Taken::kGemHoldsAnother ? wolf : held;
        if (taken == Taken::kMonsterInThisGem) target = heldGem;
        const float before = Harvesting();

        EXPECT_FALSE(MonsterCapture::Capture(*victim, *hero_, target));
        // The held monster stays in its gem; the other gem stays as it was.
        EXPECT_EQ(heldGem->Monster, held);
        EXPECT_EQ(held->Home, heldGem);
        EXPECT_EQ(held->Trapped, 1);
        EXPECT_FLOAT_EQ(held->Health, 100.0f);
        if (target != heldGem) {
            EXPECT_EQ(target->Monster, nullptr);
        }
        EXPECT_EQ(wolf->Controller, nullptr);
        EXPECT_EQ(wolf->Home, nullptr);
        EXPECT_FLOAT_EQ(Harvesting(), before);
    }
}

TEST_F(CaptureTest, CapturingTheLeaderDrawsTheNextLeaderAtRandom) {
    for (int32_t drawn : {0, 1}) {
        SCOPED_TRACE(drawn);
        DbMonster* leader = Wolf();
        DbMonster* second = Wolf();
        DbMonster* third = Wolf();
        DbCrowd* pack = Crowd({leader, second, third});
        pack->Leader = leader;
        // The harvest roll draws first, then the new leader among the two left.
        SetRandomState(StateDrawing({{0, 0}, {2, drawn}}));
        ASSERT_TRUE(MonsterCapture::Capture(*leader, *hero_, Gem()));
        EXPECT_EQ(pack->Members.Count(), 2);
        EXPECT_EQ(pack->Leader, drawn == 0 ? second : third);
    }

    DbMonster* last = Wolf();
    DbCrowd* alone = Crowd({last});
    alone->Leader = last;
    ASSERT_TRUE(MonsterCapture::Capture(*last, *hero_, Gem()));
    EXPECT_EQ(alone->Members.Count(), 0);
    EXPECT_EQ(alone->Leader, nullptr);
    // A crowd with no members left counts as entirely dead, although its last member was captured
    // and not killed.
    EXPECT_TRUE(alone->AreAllMembersDead());
}

TEST_F(CaptureTest, AHeldDeadMonsterComesBackOnTheFrameItsCountRunsOut) {
    DbMonster* wolf = Wolf();
    Gem(wolf);
    wolf->Health = 0.0f;
    Die(*wolf, Atom());
    ASSERT_NE(wolf->IsDead, 0);
    // Set after Die, so the countdown starts at 3 whatever Die itself does to the field. The
    // frames take it to 2, 1 and 0, and the wolf revives on the one that reaches 0.
    wolf->Resurrection = 3;

    Frame();
    Frame();
    EXPECT_NE(wolf->IsDead, 0);
    EXPECT_EQ(wolf->Resurrection, 1);
    Frame();
    EXPECT_EQ(wolf->IsDead, 0);
    EXPECT_EQ(wolf->Resurrection, 0);
    // Exactly 1 also shows that the reviving frame adds no healing on top: this gem's 0.4 against
    // a maximum of 50 would have given another 0.8.
    EXPECT_FLOAT_EQ(wolf->Health, 1.0f);
    EXPECT_FLOAT_EQ(wolf->Concentration, 100.0f);
    EXPECT_FLOAT_EQ(wolf->Stamina, 100.0f);
    EXPECT_FLOAT_EQ(wolf->StaminaLimit, 100.0f);
}

TEST_F(CaptureTest, GemHealingRaisesThePoolsUpTo100AndNeedsAMaximum) {
    struct Row {
        const char* what;
        float health, healthMax, purity;
        float expected;
    };
    // The healing is PurityHealingFactor (0.004) x Purity, against HealthMax.
    const Row rows[] = {
        {"a tenth of the maximum", 50.0f, 40.0f, 1000.0f, 60.0f},
        {"never above 100", 95.0f, 40.0f, 1000.0f, 100.0f},
        {"no maximum", 50.0f, 0.0f, 1000.0f, 50.0f},
        {"no maximum and no healing", 50.0f, 0.0f, 0.0f, 50.0f},
        {"no maximum and a negative purity", 50.0f, 0.0f, -1000.0f, 50.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Empties the scythe so that this row's gem is the only one the frame pass meets.
        scythe_->RosetteGems = RecordArray();
        DbMonster* wolf = Wolf();
        Gem(wolf)->Purity = row.purity;
        wolf->Health = row.health;
        wolf->HealthMax = row.healthMax;
        wolf->Concentration = row.health;
        wolf->ConcentrationMax = row.healthMax;
        Frame();
        EXPECT_TRUE(std::isfinite(wolf->Health));
        EXPECT_FLOAT_EQ(wolf->Health, row.expected);
        EXPECT_FLOAT_EQ(wolf->Concentration, row.expected);
    }
}

TEST_F(CaptureTest, AMonsterNotYetPutAwayEndsTheFramePass) {
    for (const bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "dies" : "is hidden");
        scythe_->RosetteGems = RecordArray();
        DbMonster* first = Wolf();
        DbMonster* second = Wolf();
        DbMonster* held = Wolf();
        // The order matters: the two monsters that are out come before the held one, so a pass
        // that stops at either of them does not get as far as healing it.
        Gem(first, -1);
        Gem(second, -1);
        Gem(held, 1);
        // Below full, so that healing would be visible: a single visit by the pass would raise it
        // to 50.8.
        held->Health = 50.0f;

        // Both out, alive and shown: nothing is taken back, and the held one
        // waits.
        Frame();
        EXPECT_EQ(first->Trapped, -1);
        EXPECT_EQ(second->Trapped, -1);
        EXPECT_FLOAT_EQ(held->Health, 50.0f);

        // The first one dies or is hidden: the gem takes it back, out of the
        // world; the second stops the pass from then on.
        if (dies) {
            first->IsDead = 1;
        } else {
            first->ShowProxy(false);
        }
        // The pass takes the first monster back and moves on, then stops at the second, which is
        // still alive and shown. The held one therefore gets no healing in this frame or the next.
        Frame();
        EXPECT_EQ(first->Trapped, 1);
        EXPECT_EQ(first->Location, lingo_);
        EXPECT_EQ(second->Trapped, -1);
        Frame();
        EXPECT_EQ(second->Trapped, -1);
        EXPECT_FLOAT_EQ(held->Health, 50.0f);
    }
}

TEST_F(CaptureTest, LeavingALocationTakesBackEveryMonsterThatIsOut) {
    DbMonster* captured = Wolf();
    DbMonster* released = Wolf();
    DbMonster* held = Wolf();
    Gem(captured, -1);
    Gem(released, 0);
    Gem(held, 1);
    // The held wolf is given a location other than LINGO on purpose. Still finding it in the yard
    // afterwards shows that a monster already inside its gem is not moved.
    held->Location = yard_;

    // Unlike the frame pass, this does not stop at a monster with Trapped -1, and it takes
    // monsters back though they are alive and shown.
    MonsterCapture::CaptureOnLeaving(*hero_);
    for (DbMonster* monster : {captured, released, held})
        EXPECT_EQ(monster->Trapped, 1);
    EXPECT_EQ(captured->Location, lingo_);
    EXPECT_EQ(released->Location, lingo_);
    EXPECT_EQ(held->Location, yard_);

    // Without the scythe in hand its gems are not asked.
    DbMonster* out = Wolf();
    Gem(out, 0);
    // The gem stays set in the scythe; the hero merely no longer wields it, so its monster is left
    // behind where it stands.
    hero_->Weapon = nullptr;
    MonsterCapture::CaptureOnLeaving(*hero_);
    EXPECT_EQ(out->Trapped, 0);
    EXPECT_EQ(out->Location, yard_);
}

TEST_F(CaptureTest, LocksGetHarderWithTheWorldLevel) {
    DbProp door;
    door.Toughness = 10.0f;
    door.LockLevel = 5.0f;
    // Level 0 gives the door's own figures, 10 and 5. Level 2 adds 60 to the first and 80 to the
    // second, giving 70 and 85.
    for (float level : {0.0f, 2.0f}) {
        WorldLevel = level;
        EXPECT_FLOAT_EQ(PropDifficulty::GetShatterDifficulty(door), 10.0f + 30.0f * level);
        EXPECT_FLOAT_EQ(PropDifficulty::GetDisableDifficulty(door), 5.0f + 40.0f * level);
    }
}

}  // namespace

namespace {

// Through an exit into an arena: the character enters the location built from
// the template, and so do the arena's creatures; the way back leads on to the
// exit's own destination.
TEST_F(CaptureTest, AnArenaExitLeadsIntoTheBuiltArenaWithItsCreatures) {
    DbGenericGenerator pit;
    pit.SetId(A("ARN_PIT"));
    pit.Type = A("arena");
    // The three lists run in parallel: entry i names a property, its count and its value. All
    // three crowds hold one wolf, so the result does not depend on which one is used, and the
    // single wolf found later shows that they are not all created.
    pit.LAtomPropertyName = Atoms({"Crowd1", "Crowd2", "Crowd3"});
    for (int32_t i = 0; i < 3; ++i)
        *pit.LAtomPropertyCount.AppendOne() = 1;
    pit.LAtomPropertyValues = Atoms({"CHA_WOLF", "CHA_WOLF", "CHA_WOLF"});
    ASSERT_TRUE(test_support::DefineRecords({&pit}));
    ASSERT_TRUE(test_support::DefineTemplates(
        {{"ARENA_ruins", "location"}, {"EXIT", "exit"}, {"EXT_GATE", "exit"}}));
    InstallCharacterTravel();
    auto* gate = Record<DbExit>("EXT_GATE");
    ASSERT_NE(gate, nullptr);
    gate->Arena = A("ARN_PIT");
    // With Arena set the hero does not go straight to the yard; the yard becomes the destination
    // of the exit inside the arena.
    gate->Destination = yard_;
    gate->DestinationExit = A("EXT_BACK");
    gate->TimeFlags = 15;

    CharacterTravel::UseExit(*hero_, gate);
    // Checked before the cast below, which would be invalid if the hero's location were a record
    // of another kind.
    ASSERT_TRUE(ObjectPtr(hero_->Location).IsKind(A("location")));
    auto* built = static_cast<DbLocation*>(hero_->Location);
    EXPECT_EQ(built->Id(), A("ARENA_ruins"));
    EXPECT_EQ(built->IsArena, 1);
    const RecordArray wolves = DbInstancesOf(A("CHA_WOLF"), false);
    ASSERT_EQ(wolves.Count(), 1);
    EXPECT_EQ(static_cast<DbCharacter*>(wolves[0])->Location, built);
    ASSERT_EQ(built->Exits.Count(), 1);
    EXPECT_EQ(static_cast<DbExit*>(built->Exits[0])->Destination, yard_);
    // The generator leaves no instance of its own behind once the arena has been built.
    EXPECT_EQ(DbInstancesOf(A("ARN_PIT"), false).Count(), 0);
}

}  // namespace
