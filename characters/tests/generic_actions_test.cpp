// The generic verbs: what they play, what they do when released, and which
// of them walk up to their target first.

#include <cstdint>
#include <string>
#include <vector>

#include "characters/character_abilities.h"
#include "characters/character_belongings.h"
#include "characters/generic_actions.h"
#include "characters/interaction_requests.h"
#include "characters/tests/actor_proxy.h"
#include "characters/tests/brain_fixture.h"
#include "database/db_item.h"
#include "database/db_logic.h"

namespace {

using characters_test::PlaceActor;

// Tests go one of two ways. Run takes a request through Perform and Finish; tests of the release
// alone call Finish on a request whose flagA, flagD or routineRunning they set by hand, in place
// of what offering and performing it would have left there.
class GenericActionsTest : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        // The hooks are one shared object that a test may change. They are saved before the first
        // assertion, so TearDown has a proper copy to put back even when SetUp ends early.
        savedLogic_ = GetLogicRecordHooks();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"BRANCH", "action_generic"},
            {"PLAY", "action_generic"},
            {"PickUp", "action_generic"},
            {"Drop", "action_generic"},
            {"Search", "action_generic"},
            {"Use", "action_generic"},
            {"Goto", "action_generic"},
            {"Talk", "action_generic"},
            {"Equip", "action_generic"},
            {"HarvestRelease", "action_generic"},
            {"HarvestReleased", "action_generic"},
            {"Disable", "action_generic"},
            {"Shatter", "action_generic"},
            {"SKL_Disable", "skill"},
            {"SKL_Shatter", "skill"},
            {"Run", "action_move"},
            {"PRP_Chest", "prop"},
            {"PRP_Door", "prop"},
            {"RWD_Gold", "reward"},
            {"KEY_Iron", "utility"},
        }));
        guard_ = Record<DbCharacter>("CHA_GUARD");
        yard_ = Record<DbLocation>("LOC_YARD");
        // The location matters to several verbs: a dropped item lands there, and releasing a
        // monster looks at whether it is an arena.
        hero_->Location = yard_;
    }
    void TearDown() override {
        GetLogicRecordHooks() = savedLogic_;
        BrainTest::TearDown();
    }

    DbActionGeneric* Verb(const char* id) { return Record<DbActionGeneric>(id); }

    // A new prop of the definition with a world object at the origin (a
    // target without one is never in reach).
    static DbProp* PlacedProp(const char* id) {
        // Each call makes a new instance, so locks opened or containers emptied in one row of a
        // table do not carry over to the next.
        DbProp* prop = Instance<DbProp>(id);
        prop->SetProxy(new world::RecordProxy<DbProp>(prop));
        return prop;
    }

    // The events heard that are not the player's own notifications.
    static std::vector<std::string> Heard(const characters_test::ActorProxy& body) {
        // The notifications are told apart by their first character alone: '+', '-' and '*' mark
        // the player's own.
        std::vector<std::string> heard;
        for (const std::string& event : body.events)
            if (event[0] != '+' && event[0] != '-' && event[0] != '*') heard.push_back(event);
        return heard;
    }

    // A request of the verb on the target, in reach wherever the hero stands.
    ActionRequest On(const char* verb, DbObject* target) {
        ActionRequest request = RequestOf(Verb(verb));
        request.target = target;
        return request;
    }

    // The verb performed once (nothing to play: it succeeds) and finished.
    ActionRequest Run(const char* verb, DbObject* target) {
        ActionRequest request = On(verb, target);
        // Fits only verbs that have nothing to play: one with an animation is still at progress 0
        // after the first Perform. The request is returned as Finish left it, so the caller can
        // check its result.
        Verb(verb)->Perform(hero_, request);
        EXPECT_FLOAT_EQ(request.progress, 100.0f);
        Verb(verb)->Finish(hero_, request);
        return request;
    }

    DbCharacter* guard_ = nullptr;
    DbLocation* yard_ = nullptr;

private:
    LogicRecordHooks savedLogic_;
};

// The branch word is not a place: a BRANCH (or a PLAY with a branch) on a
// character with a world object is in reach by the character's own position,
// where, read as a place, it would wait for ever.
TEST_F(GenericActionsTest, BranchFiresItsEventOnceAndWaitsWhenAsked) {
    for (int32_t wait : {0, 1}) {
        SCOPED_TRACE(wait);
        // A new body for each pass, so the list of events starts empty.
        auto* body = PlaceActor(hero_, Vec3());
        PlaceActor(guard_, Vec3(10, 0, 0));
        ActionRequest request = On("BRANCH", guard_);
        request.key1 = A("ON");
        request.key2 = A("Signal");
        request.param = wait;
        // The event counts as still running from the start. With param 0 the request is complete
        // after one Perform all the same; with param 1 it has to wait for the flag to drop.
        body->pending = true;
        Verb("BRANCH")->Perform(hero_, request);
        EXPECT_EQ(body->events, std::vector<std::string>{"ON Signal $=CHA_GUARD"});
        if (wait == 0) {
            EXPECT_FLOAT_EQ(request.progress, 100.0f);
            EXPECT_EQ(request.routineRunning, 1);
            continue;
        }
        // Waits while the event is pending, without firing it again.
        Verb("BRANCH")->Perform(hero_, request);
        // Fired but still waiting shows as progress 1; a BRANCH that has not fired, as in the next
        // test, stays at 0.
        EXPECT_FLOAT_EQ(request.progress, 1.0f);
        body->pending = false;
        Verb("BRANCH")->Perform(hero_, request);
        EXPECT_FLOAT_EQ(request.progress, 100.0f);
        EXPECT_EQ(request.routineRunning, 1);
        EXPECT_EQ(body->events.size(), 1u);
    }
    // For PLAY key1 is the animation and key2 the branch inside it, which has to arrive in the
    // settings of the queued action.
    ActionRequest play = On("PLAY", guard_);
    play.key1 = A("Wave");
    play.key2 = A("Loop");
    Verb("PLAY")->Perform(hero_, play);
    ASSERT_NE(play.visual, nullptr);
    EXPECT_STREQ(FakeActionQueue::Fake(play.visual)->settings.branch.Text(), "Loop");
    // The request still holds its visual after the fake's queue is emptied; the next Perform turns
    // the completed mark into progress 100.
    FakeActionQueue::Fake(play.visual)->completed = true;
    fake_.queued.clear();
    Verb("PLAY")->Perform(hero_, play);
    EXPECT_FLOAT_EQ(play.progress, 100.0f);
}

// The guard stands 100 away with a reach of 10. Several ticks show that waiting neither fires the
// event nor moves the progress on.
TEST_F(GenericActionsTest, BranchOutOfReachWaitsWithoutFiring) {
    auto* body = PlaceActor(hero_, Vec3());
    PlaceActor(guard_, Vec3(100, 0, 0));
    ActionRequest request = On("BRANCH", guard_);
    request.key1 = A("ON");
    request.reach = 10.0f;
    for (int tick = 0; tick < 3; ++tick)
        Verb("BRANCH")->Perform(hero_, request);
    EXPECT_TRUE(body->events.empty());
    EXPECT_FLOAT_EQ(request.progress, 0.0f);
}

TEST_F(GenericActionsTest, AVerbPlaysItsAnimationWhenTheActorHasOne) {
    // The actor lists only "PickUp", so "Drop" has nothing to play and succeeds on the first
    // Perform. PLAY is not held to this list: it queues "Wave" although the actor does not name
    // it.
    PlaceActor(hero_, Vec3())->actions = Atoms({"PickUp"});
    const struct {
        const char* name;
        const char* verb;
        bool refuse;
        bool played;
        float progress;
        int result;
    } cases[] = {
        {"an animation the actor has", "PickUp", false, true, 0.0f, 0},
        {"refused by the brain", "PickUp", true, false, 100.0f, 0},
        {"no animation: done at once", "Drop", false, false, 100.0f, 1},
        {"PLAY: the request's animation", "PLAY", false, true, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.queued.clear();
        // A refusal also ends the request at once with progress 100, but with result 0, where a
        // verb without an animation gets 1. Progress alone therefore does not tell success.
        fake_.refuseEnqueue = c.refuse;
        ActionRequest request = On(c.verb, nullptr);
        request.flagD = 1;
        request.key1 = A("Wave");
        // For PLAY the points carry settings, not places: point1.x is the speed, point2.x and
        // point2.y are the start and end of the clip, checked below as 2, 0.25 and 0.75.
        request.point1 = Vec3(2, 0, 0);
        request.point2 = Vec3(0.25f, 0.75f, 0);
        Verb(c.verb)->Perform(hero_, request);
        EXPECT_EQ(request.visual != nullptr, c.played);
        EXPECT_FLOAT_EQ(request.progress, c.progress);
        EXPECT_EQ(request.routineRunning, c.result);
        // Everything below reads the visual, which these rows do not have.
        if (!c.played) continue;
        const PipeActionSettings& made = FakeActionQueue::Fake(request.visual)->settings;
        EXPECT_EQ(made.resultOnStop, 1);
        if (std::string(c.verb) == "PLAY") {
            EXPECT_STREQ(made.action.Text(), "Wave");
            EXPECT_FLOAT_EQ(made.speed, 2.0f);
            EXPECT_FLOAT_EQ(made.clipStart, 0.25f);
            EXPECT_FLOAT_EQ(made.clipEnd, 0.75f);
            EXPECT_EQ(made.interruptible, 0);
        } else {
            EXPECT_STREQ(made.action.Text(), c.verb);
            EXPECT_FALSE(made.branch.IsValid());
        }
        // Played to its end: the request finishes with success.
        FakeActionQueue::Fake(request.visual)->completed = true;
        fake_.queued.clear();
        Verb(c.verb)->Perform(hero_, request);
        EXPECT_FLOAT_EQ(request.progress, 100.0f);
        EXPECT_EQ(request.routineRunning, 1);
    }
}

// The lamp changes hands and the 30 in cash is added to the hero's 5, giving 35 and leaving the
// body with 0. The event names the body through "$".
TEST_F(GenericActionsTest, SearchingADeadBodyTakesItsItemsAndCash) {
    DbObject* lamp = Instance("ITM_Lamp");
    guard_->Location = yard_;
    CharacterBelongings::ReceiveItem(*guard_, lamp);
    guard_->InventoryCash = 30;
    guard_->IsDead = 1;
    hero_->InventoryCash = 5;
    auto* body = PlaceActor(hero_, Vec3());
    const ActionRequest request = Run("Search", guard_);
    EXPECT_EQ(static_cast<DbItem*>(lamp)->Location, hero_);
    EXPECT_EQ(hero_->InventoryCash, 35);
    EXPECT_EQ(guard_->InventoryCash, 0);
    EXPECT_EQ(request.routineRunning, 1);  // as Perform left it
    EXPECT_EQ(Heard(*body), std::vector<std::string>{"ON Search $=CHA_GUARD"});

    // A living character gives nothing, but the event is still heard.
    guard_->IsDead = 0;
    guard_->InventoryCash = 10;
    Run("Search", guard_);
    EXPECT_EQ(guard_->InventoryCash, 10);
    // The body's log was not emptied in between, so two entries mean one event for each search.
    EXPECT_EQ(Heard(*body).size(), 2u);
}

TEST_F(GenericActionsTest, AContainerIsEmptiedOnlyByARewardThatPasses) {
    for (bool passes : {false, true}) {
        SCOPED_TRACE(passes);
        // Decides whether the container's reward passes. It is set anew in each pass, and TearDown
        // puts the former hook back.
        GetLogicRecordHooks().rewardTestFor = passes
                                                  ? [](DbReward&, DbCharacter*) { return true; }
                                                  : [](DbReward&, DbCharacter*) { return false; };
        DbProp* chest = PlacedProp("PRP_Chest");
        chest->IsContainer = 1;
        *chest->ContainerReward.AppendOne() = Record("RWD_Gold");
        ActionRequest request = On("Search", chest);
        Verb("Search")->Finish(hero_, request);  // not performed: nothing
        EXPECT_EQ(chest->IsEmpty, 0);
        request = Run("Search", chest);
        // The search itself succeeds either way; only a reward that passes marks the chest as
        // empty.
        EXPECT_EQ(request.routineRunning, 1);
        EXPECT_EQ(chest->IsEmpty, passes ? 1 : 0);
    }
}

// The prop must be locked and the instrument must agree with its key. No instrument agrees with no
// key, so such a lock opens, while a key does not open a lock that names none.
TEST_F(GenericActionsTest, UseOpensALockWhoseKeyIsTheInstrument) {
    DbObject* key = Instance("KEY_Iron");
    const struct {
        const char* name;
        const char* lockKey;  // null: the prop names no key
        bool locked;
        DbObject* instrument;
        bool opened;
    } cases[] = {
        {"the matching key", "KEY_Iron", true, key, true},
        {"no instrument on a lock without key", nullptr, true, nullptr, true},
        {"no instrument on a keyed lock", "KEY_Iron", true, nullptr, false},
        {"a key on a lock that names none", nullptr, true, key, false},
        {"the matching key on an open prop", "KEY_Iron", false, key, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DbProp* door = PlacedProp("PRP_Door");
        door->Key = c.lockKey ? A(c.lockKey) : Atom();
        door->IsLocked = c.locked ? 1 : 0;
        ActionRequest request = On("Use", door);
        request.secondTarget = c.instrument;
        request.flagD = 1;  // the effect is tried without a played animation
        Verb("Use")->Finish(hero_, request);
        // The || binds before the ?:, so the lock is expected to be 0 when it was opened or was
        // open from the start, and 1 otherwise.
        EXPECT_EQ(door->IsLocked, c.opened || !c.locked ? 0 : 1);
        // Using the matching key on a prop that is already open changes nothing and is no success.
        EXPECT_EQ(request.routineRunning, c.opened ? 1 : 0);
    }
}

// The cost grows with the lock's level but stays between 1 and ClipBurglary: level 0 costs 1 turn,
// and level 1e30 costs 6 with a clip of 6 and 3 with a clip of 3. Without the skill, or on a
// request that was not available, the lock stays and no turns are charged.
TEST_F(GenericActionsTest, PickingALockCostsTheBurglaryTurns) {
    const struct {
        const char* name;
        bool knowsSkill;
        uint8_t available;  // flagA
        float lockLevel;
        int32_t clip;
        int32_t turns;  // -1: the lock stays
    } cases[] = {
        {"an easy lock takes one turn", true, 1, 0.0f, 6, 1},
        {"a very hard lock takes ClipBurglary turns", true, 1, 1e30f, 6, 6},
        {"with a lower clip", true, 1, 1e30f, 3, 3},
        {"without the skill", false, 1, 0.0f, 6, -1},
        {"a request that was not available", true, 0, 0.0f, 6, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new thief for each row: his penalty starts at 0 and he does not keep the skill learned
        // in an earlier row.
        DbCharacter* thief = Instance<DbCharacter>("CHA_GUARD");
        thief->Intelligence = 50.0f;
        thief->Agility = 50.0f;
        if (c.knowsSkill) CharacterAbilities::LearnAbility(*thief, A("SKL_Disable"));
        TheRulesConstants.ClipBurglary = c.clip;
        DbProp* chest = PlacedProp("PRP_Chest");
        chest->IsLocked = 1;
        chest->LockLevel = c.lockLevel;
        ActionRequest request = On("Disable", chest);
        request.flagA = c.available;
        // Perform is not called here, so its success is entered by hand; the row with flagA 0
        // shows that success alone does not open the lock.
        request.routineRunning = 1;
        Verb("Disable")->Finish(thief, request);
        EXPECT_EQ(chest->IsLocked, c.turns < 0 ? 1 : 0);
        EXPECT_EQ(thief->PenaltyTurns, c.turns < 0 ? 0 : c.turns);
        EXPECT_EQ(chest->IsBroken, 0);
    }
    // Breaking it open also breaks it.
    CharacterAbilities::LearnAbility(*hero_, A("SKL_Shatter"));
    DbProp* door = PlacedProp("PRP_Door");
    door->IsLocked = 1;
    // Toughness is to Shatter what LockLevel is to Disable: a huge value drives the cost up to the
    // clip.
    door->Toughness = 1e30f;
    ActionRequest request = On("Shatter", door);
    request.flagA = 1;
    request.routineRunning = 1;
    Verb("Shatter")->Finish(hero_, request);
    EXPECT_EQ(door->IsLocked, 0);
    EXPECT_EQ(door->IsBroken, 1);
    EXPECT_EQ(hero_->PenaltyTurns, TheRulesConstants.ClipBurglary);

    // A count already near the largest stays there instead of wrapping round.
    hero_->PenaltyTurns = INT32_MAX - 1;
    door->IsLocked = 1;
    request = On("Shatter", door);
    request.flagA = 1;
    request.routineRunning = 1;
    Verb("Shatter")->Finish(hero_, request);
    EXPECT_EQ(door->IsLocked, 0);
    EXPECT_EQ(hero_->PenaltyTurns, INT32_MAX);
}

// The chest leads nowhere, so the hero stays in the yard; what the verb does change is the
// travelling mark, which it clears.
TEST_F(GenericActionsTest, GotoOnAPropThatIsNoDoorOnlyStopsTravelling) {
    DbProp* chest = PlacedProp("PRP_Chest");
    chest->Location = yard_;
    brain_->travelling = 1;
    const ActionRequest request = Run("Goto", chest);
    EXPECT_EQ(brain_->travelling, 0);
    EXPECT_EQ(request.routineRunning, 1);  // from Perform; Goto adds nothing
    EXPECT_EQ(hero_->Location, yard_);
}

TEST_F(GenericActionsTest, ReleasingAMonsterCostsAlignmentOutsideAnArena) {
    DbLocation* arena = Record<DbLocation>("LOC_ARENA");
    arena->IsArena = 1;
    const struct {
        const char* name;
        DbObject* location;
        float alignment;
    } cases[] = {
        {"in an arena", arena, 0.0f},
        {"elsewhere", yard_, -10.0f},
        {"in no location", nullptr, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, so the 10 points lost in one do not show up in another.
        hero_->Alignment = 0.0f;
        hero_->Location = c.location;
        // A new wolf each time, so the request taken from its queue below can only come from this
        // release.
        DbMonster* wolf = Instance<DbMonster>("CHA_WOLF");
        wolf->Trapped = 1;
        ActionRequest request = On("HarvestRelease", wolf);
        request.routineRunning = 1;
        Verb("HarvestRelease")->Finish(hero_, request);
        EXPECT_EQ(wolf->Trapped, 0);
        EXPECT_FLOAT_EQ(hero_->Alignment, c.alignment);
        // The monster's own side follows as its next request.
        ActionRequest next;
        ASSERT_TRUE(CharacterActionQueue::TakeQueuedRequest(*wolf, next));
        EXPECT_EQ(next.action, Record("HarvestReleased"));
        EXPECT_EQ(next.target, hero_);
    }
}

TEST_F(GenericActionsTest, ACancelledDropThatAcceptsInterruptionStillDrops) {
    DbObject* lamp = Instance("ITM_Lamp");
    CharacterBelongings::ReceiveItem(*hero_, lamp);
    // The refused case has to come first: once the lamp is dropped the hero no longer has it. In
    // the first pass it stays with him, in the second it lands in his location, the yard.
    for (uint8_t acceptInterrupted : {0, 1}) {
        SCOPED_TRACE(acceptInterrupted);
        ActionRequest request = On("Drop", lamp);
        // The request goes into the queue without having been performed, so this flag is what lets
        // the cancelled Drop still take effect.
        request.flagD = acceptInterrupted;
        *brain_->queue.AppendOne() = request;
        brain_->CancelActions(true);
        EXPECT_EQ(static_cast<DbItem*>(lamp)->Location,
                  acceptInterrupted ? static_cast<DbObject*>(yard_) : hero_);
    }
}

// The guard is 500 away and the reach is 50, so a verb that needs to be near him has to walk.
TEST_F(GenericActionsTest, OnlyTheVerbsThatNeedReachWalkFirst) {
    PlaceActor(hero_, Vec3());
    PlaceActor(guard_, Vec3(500, 0, 0));
    for (const char* verb :
         {"PickUp", "Talk", "Search", "Use", "Goto", "Drop", "Equip", "BRANCH", "HarvestRelease"}) {
        SCOPED_TRACE(verb);
        const std::string name = verb;
        const bool walks = name == "PickUp" || name == "Talk" || name == "Search" ||
                           name == "Use" || name == "Goto";
        ActionRequest copy = On(verb, guard_);
        copy.reach = 50.0f;
        // The request is both input and answer: it goes in holding the verb and comes out holding
        // the action to do first, or no action when nothing has to come before.
        Verb(verb)->GetPrerequisite(hero_, copy);
        EXPECT_EQ(copy.action, walks ? Record("Run") : nullptr);
        if (walks) {
            EXPECT_EQ(copy.count, 3);
        }
    }
}

}  // namespace
