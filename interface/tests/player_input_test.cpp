// The player's input: stance and action keys, picks and touches, the shop
// slot, run orders, and movement and turning by keys.

#include <cmath>
#include <limits>

#include "database/record_body.h"
#include "interface/tests/player_fixture.h"

namespace {

using interface_test::LoggingProxy;
using interface_test::PlayerTest;

class PlayerInputTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        wolf_ = Record<DbMonster>("CHA_WOLF");
        wolfProxy_ = Place<DbCharacter>(wolf_);
    }
    // The action bar with one usable request of the action.
    void BarOf(DbObject* action) {
        ActionRequest request;
        request.action = action;
        request.flagA = 1;
        ActionRequestArray list;
        *list.AppendOne() = request;
        interface_.FillActionBar(list);
    }
    // The keys of the text messages sent (an interface event's key is its
    // event word).
    std::vector<std::string> Notices() {
        std::vector<std::string> found;
        for (const test_support::DataChunk& blob : engine_.Blobs()) {
            if (blob.kind != kDataTextMessage || blob.bytes.size() < 5) continue;
            found.emplace_back(reinterpret_cast<const char*>(blob.bytes.data() + 4));
        }
        return found;
    }

    DbMonster* wolf_ = nullptr;
    LoggingProxy<DbCharacter>* wolfProxy_ = nullptr;
};

TEST_F(PlayerInputTest, StanceKeysClearTheQueueAndTheStrafesCancelTheBrain) {
    // The stance and the action-key flag themselves: DbInterfaceTest.
    BarOf(Record("INT_1"));
    interface_.OnActionKey(10, 0);
    ASSERT_EQ(brain_->actionQueue.Count(), 1);
    moves_.stops.clear();
    interface_.OnActionKey(150, 1);
    interface_.OnActionKey(150, 0);
    EXPECT_EQ(brain_->actionQueue.Count(), 0);
    // The strafe and retreat keys cancel the brain with force, on both key
    // states; attack and defend only clear the queue.
    EXPECT_EQ(moves_.stops, (std::vector<bool>{true, true}));
    interface_.OnActionKey(10, 0);
    moves_.stops.clear();
    interface_.OnActionKey(152, 1);
    EXPECT_EQ(brain_->actionQueue.Count(), 0);
    EXPECT_TRUE(moves_.stops.empty());
    interface_.OnActionKey(153, 0);
    EXPECT_EQ(moves_.stops, std::vector<bool>{true});
    interface_.OnActionKey(154, 0);  // leaves everything alone
    EXPECT_EQ(interface_.GetStance(), A("retreat"));
}

TEST_F(PlayerInputTest, SlotKeysActOnReleaseAndTheTradeSlotOpensTheShop) {
    BarOf(Record("INT_1"));
    interface_.OnActionKey(10, 1);
    EXPECT_EQ(brain_->actionQueue.Count(), 0);
    interface_.OnActionKey(10, 0);
    ASSERT_EQ(brain_->actionQueue.Count(), 1);
    EXPECT_EQ(brain_->actionQueue[0].action, Record("INT_1"));
    // A slot without a request does nothing.
    interface_.OnActionKey(13, 0);
    EXPECT_EQ(brain_->actionQueue.Count(), 1);

    DbObject* shop = Record("SHP_Yard");
    DbObject* episode = Record("EPI_Test");
    *GetProperty(shop, A("Location")).AsReference() = yard_;
    GetProperty(episode, A("Shops")).AsReferences()->Resize(1);
    (*GetProperty(episode, A("Shops")).AsReferences())[0] = shop;
    game_->CurrentEpisode = episode;
    BarOf(Record("Trade"));
    engine_.ClearSent();
    interface_.OnActionKey(10, 0);
    EXPECT_EQ(interface_.GetOpenShop(), shop);
    EXPECT_EQ(Notices(), std::vector<std::string>{"shop_on"});
    EXPECT_EQ(events_.back(), "ON ShopEnter $=SHP_Yard");
    interface_.OnActionKey(10, 0);
    EXPECT_EQ(interface_.GetOpenShop(), nullptr);
    EXPECT_EQ(Notices(), (std::vector<std::string>{"shop_on", "shop_off"}));

    // Without a location the hero is at no shop, not even at one whose
    // Location is unset.
    *GetProperty(shop, A("Location")).AsReference() = nullptr;
    hero_->Location = nullptr;
    engine_.ClearSent();
    interface_.OnActionKey(10, 0);
    EXPECT_EQ(interface_.GetOpenShop(), nullptr);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(PlayerInputTest, AStanceKeyStopsARunToAClickedPoint) {
    // A run under way (the brain travels): the strafe key cancels it, and the
    // held key then steps.
    brain_->travelling = 1;
    brain_->path.Resize(2);
    interface_.OnActionKey(150, 1);
    EXPECT_EQ(brain_->travelling, 0);
    moves_.moves.clear();
    interface_.UpdateMovement();
    EXPECT_EQ(moves_.moves, std::vector<std::string>{"MOVE:L_K"});
    // A run ordered while the key is held goes on; the step waits for it.
    brain_->travelling = 1;
    moves_.moves.clear();
    interface_.UpdateMovement();
    EXPECT_TRUE(moves_.moves.empty());
}

TEST_F(PlayerInputTest, PicksFocusThenActAndTheAttackLockFollows) {
    interface_.PickTarget(wolfProxy_);
    EXPECT_EQ(hero_->Focus, wolf_);
    EXPECT_FALSE(interface_.GetAttackLock());
    interface_.PickTarget(wolfProxy_);
    EXPECT_TRUE(interface_.GetAttackLock());
    game_->Tick = 1;
    interface_.UpdateHud();
    EXPECT_EQ(brain_->stance, A("attack"));

    interface_.PickTarget(nullptr);
    EXPECT_FALSE(interface_.GetAttackLock());
    EXPECT_EQ(hero_->Focus, nullptr);

    // The menu key with a focus and an idle brain drops the focus; pressed
    // again it opens the game menu.
    interface_.PickTarget(wolfProxy_);
    engine_.ClearSent();
    interface_.OnActionKey(9, 0);
    EXPECT_EQ(hero_->Focus, nullptr);
    EXPECT_TRUE(Notices().empty());
    interface_.OnActionKey(9, 0);
    EXPECT_EQ(Notices(), std::vector<std::string>{"tomeGame"});
}

TEST_F(PlayerInputTest, TouchesFireOnceAndAnswerWhatAClickWouldDo) {
    auto* potion = Record("ITM_Potion");
    auto* potionProxy = Place<DbItem>(potion);
    events_.clear();
    interface_.Touch(potionProxy);
    interface_.Touch(potionProxy);
    EXPECT_EQ(events_, std::vector<std::string>{"ON PlayerTouch $=CHA_HERO"});
    EXPECT_EQ(interface_.GetGoToTarget(), ObjectHandle(potion));
    EXPECT_EQ(interface_.Touch(wolfProxy_), A("COMBAT").Value());
    EXPECT_EQ(events_,
              (std::vector<std::string>{"ON PlayerTouch $=CHA_HERO", "OFF PlayerTouch $=CHA_HERO",
                                        "ON PlayerTouch $=CHA_HERO"}));
    events_.clear();
    EXPECT_EQ(interface_.OnGoTo(1.0f, 2.0f, 3.0f), A("GoTo").Value());
    EXPECT_EQ(events_, std::vector<std::string>{"OFF PlayerTouch $=CHA_HERO"});
    EXPECT_EQ(interface_.Touch(nullptr), -1);
    EXPECT_EQ(events_.size(), 1u);

    // The script value "FOCUS" of the hero reads the go-to position.
    const Vec3 focus = GetPlayerFocusPosition(heroProxy_);
    EXPECT_EQ(focus.x, 1.0f);
    EXPECT_EQ(focus.z, 3.0f);
    EXPECT_EQ(GetPlayerFocusPosition(wolfProxy_).y, 0.0f);

    // A point that is not finite changes nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(interface_.OnGoTo(nan, 0.0f, 0.0f), -1);
    EXPECT_EQ(GetPlayerFocusPosition(heroProxy_).x, 1.0f);
}

TEST_F(PlayerInputTest, RunOrdersRunOrEscapeToThePoint) {
    hero_->Focus = wolf_;
    interface_.MoveToPoint(0.0f, 0.0f, 100.0f);
    ASSERT_EQ(brain_->actionQueue.Count(), 1);
    const ActionRequest run = brain_->actionQueue[0];
    EXPECT_EQ(run.action, Record("Run"));
    EXPECT_EQ(run.target, nullptr);
    EXPECT_EQ(run.point1.z, 100.0f);
    EXPECT_EQ(run.count, 3);
    EXPECT_EQ(run.reach, 1.5f * brain_->GetReach(-1));

    // In combat the retreat stance escapes; any other stance runs.
    brain_->inCombat = 1;
    interface_.OnActionKey(153, 1);
    interface_.MoveToPoint(5.0f, 0.0f, 5.0f);
    ASSERT_EQ(brain_->actionQueue.Count(), 1);
    EXPECT_EQ(brain_->actionQueue[0].action, Record("Escape"));
    interface_.OnActionKey(156, 1);
    interface_.MoveToPoint(5.0f, 0.0f, 5.0f);
    EXPECT_EQ(brain_->actionQueue[0].action, Record("Run"));

    CharacterActionQueue::ClearActionQueue(*hero_);
    interface_.MoveToPoint(std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
    EXPECT_EQ(brain_->actionQueue.Count(), 0);
}

// A run to a clicked point ends at a click on another object, with or
// without a focus; a request aimed at a third record goes on.
TEST_F(PlayerInputTest, AClickOnAnotherObjectEndsTheRun) {
    DbObject* potion = Record("ITM_Potion");
    for (DbObject* focus : {static_cast<DbObject*>(nullptr), potion}) {
        hero_->Focus = focus;
        interface_.MoveToPoint(5.0f, 0.0f, 5.0f);
        ASSERT_EQ(brain_->actionQueue.Count(), 1);
        brain_->current = brain_->actionQueue[0];  // under way
        interface_.PickTarget(wolfProxy_);
        EXPECT_TRUE(brain_->current.IsEmpty()) << (focus ? "with" : "without") << " a focus";
        EXPECT_EQ(brain_->actionQueue.Count(), 0);
        EXPECT_EQ(hero_->Focus, wolf_);
    }
    hero_->Focus = nullptr;
    ActionRequest fetch;
    fetch.action = Record("Run");
    fetch.target = potion;
    brain_->current = fetch;
    interface_.PickTarget(wolfProxy_);
    EXPECT_EQ(brain_->current.target, potion);
    brain_->current = ActionRequest();
}

TEST_F(PlayerInputTest, HeldStancesStepEveryFrame) {
    interface_.OnActionKey(150, 1);
    moves_.moves.clear();
    interface_.UpdateMovement();
    interface_.UpdateMovement();
    EXPECT_EQ(moves_.moves, (std::vector<std::string>{"MOVE:L_K", "MOVE:L_K"}));

    // With an enemy, in a dialog or while bit 0 of LockInteraction is set:
    // nothing.
    moves_.moves.clear();
    hero_->Enemy = wolf_;
    interface_.UpdateMovement();
    hero_->Enemy = nullptr;
    hero_->LockInteraction = 1;
    interface_.UpdateMovement();
    EXPECT_TRUE(moves_.moves.empty());
    hero_->LockInteraction = 2;
    interface_.UpdateMovement();
    EXPECT_EQ(moves_.moves, std::vector<std::string>{"MOVE:L_K"});

    // The run word: "Key" where the location locks running, else "KeyRun";
    // the retreat steps back without a word.
    auto* yard = Place<DbLocation>(yard_);
    yard->intName = A("lockRunning");
    interface_.OnActionKey(152, 1);
    struct Case {
        int32_t lockRunning;
        const char* move;
    };
    for (const Case c : {Case{1, "MOVE:F_K"}, Case{0, "MOVE:FF_K"}}) {
        yard->intValue = c.lockRunning;
        moves_.moves.clear();
        interface_.UpdateMovement();
        EXPECT_EQ(moves_.moves, std::vector<std::string>{c.move});
    }
    interface_.OnActionKey(153, 1);
    moves_.moves.clear();
    interface_.UpdateMovement();
    EXPECT_EQ(moves_.moves, std::vector<std::string>{"MOVE:B"});
    interface_.OnActionKey(156, 1);  // "defend" does not move
    moves_.moves.clear();
    interface_.UpdateMovement();
    EXPECT_TRUE(moves_.moves.empty());
}

TEST_F(PlayerInputTest, TurnsSetTheYawAndAnimateLargeTurns) {
    struct Case {
        float from;
        float to;
        const char* animation;
    };
    const Case cases[] = {
        {10.0f, 350.0f, "MOVE:TR_K"}, {350.0f, 10.0f, "MOVE:TL_K"}, {0.0f, 15.0f, ""}};
    for (const Case& c : cases) {
        heroProxy_->orientation.y = c.from;
        brain_->runningPriority = 0;
        moves_.moves.clear();
        interface_.OnTurnKey(c.to);
        EXPECT_EQ(heroProxy_->orientation.y, c.to);
        EXPECT_EQ(moves_.moves.empty() ? "" : moves_.moves[0], std::string(c.animation));
    }
    // During a strike the yaw is set without an animation.
    brain_->runningPriority = kPriorityStrike;
    moves_.moves.clear();
    const int placements = heroProxy_->placements;
    interface_.OnTurnKey(200.0f);
    EXPECT_EQ(heroProxy_->orientation.y, 200.0f);
    EXPECT_EQ(heroProxy_->placements, placements + 1);
    EXPECT_TRUE(moves_.moves.empty());

    // Locked, or given a yaw that is not finite: nothing changes.
    brain_->runningPriority = 0;
    hero_->LockInteraction = 1;
    interface_.OnTurnKey(90.0f);
    hero_->LockInteraction = 0;
    interface_.OnTurnKey(std::numeric_limits<float>::quiet_NaN());
    interface_.OnTurnKey(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(heroProxy_->orientation.y, 200.0f);
    hero_->LockInteraction = 2;
    interface_.OnTurnKey(90.0f);
    EXPECT_EQ(heroProxy_->orientation.y, 90.0f);
}

}  // namespace

namespace {

TEST_F(PlayerInputTest, SchoolCastAndCommandKeysActOnTheBrain) {
    // Cycling: past the end of the list, or with no list, back to 0.
    for (const char* school : {"SCH_Fire", "SCH_Ice", "SCH_Storm"})
        *hero_->AggressiveSchools.AppendOne() = A(school);
    interface_.SetThirdSelection(2);
    interface_.OnActionKey(14, 0);
    EXPECT_EQ(interface_.GetThirdSelection(), 0);
    interface_.OnActionKey(14, 0);
    EXPECT_EQ(interface_.GetThirdSelection(), 1);
    interface_.OnActionKey(18, 0);
    EXPECT_EQ(interface_.GetSecondSelection(), 0);

    // A cast key while a strike runs that may chain: a follow-up; the
    // passive list is empty, so its keys cast nothing.
    brain_->runningPriority = kPriorityStrike;
    hero_->SpeedCast = 3.5f;
    interface_.OnActionKey(16, 0);
    ASSERT_EQ(brain_->followUps.Count(), 2);
    EXPECT_EQ(brain_->followUps[0], A("SCH_Ice").Value());
    EXPECT_EQ(brain_->followUps[1], A("lunar").Value());
    interface_.OnActionKey(19, 0);
    EXPECT_EQ(brain_->followUps.Count(), 2);

    // The player commands: swap sets and next target toggle, the other
    // variant is set.
    brain_->commandFlags = 0;
    interface_.OnActionKey(31, 0);
    interface_.OnActionKey(33, 0);
    interface_.OnActionKey(33, 0);
    interface_.OnActionKey(32, 0);
    EXPECT_EQ(brain_->commandFlags, 16u | 2u);
    EXPECT_EQ(brain_->requestedHand, 1);

    // Skipping a teleport puts the hero at its destination.
    brain_->travelling = 1;
    brain_->travelTarget = Vec3(5.0f, 0.0f, 7.0f);
    interface_.OnActionKey(8, 0);
    EXPECT_EQ(heroProxy_->position.z, 7.0f);
    EXPECT_EQ(heroProxy_->placements, 1);
}

}  // namespace

namespace {

TEST_F(PlayerInputTest, WithoutAPlayerCharacterEveryInputDoesNothing) {
    // No player, or a player record that is not a character (a client may
    // send before the record is set up): nothing happens, nothing breaks.
    for (DbObject* player : {static_cast<DbObject*>(nullptr), Record("ITM_Potion")}) {
        interface_.Player = player;
        engine_.ClearSent();
        for (int32_t code : {8, 9, 10, 14, 15, 18, 19, 31, 32, 33, 150, 157})
            for (int32_t state : {1, 0})
                interface_.OnActionKey(code, state);
        interface_.PickTarget(wolfProxy_);
        interface_.PickTarget(nullptr);
        interface_.MoveToPoint(1.0f, 0.0f, 1.0f);
        interface_.OnTurnKey(90.0f);
        interface_.UpdateMovement();
        interface_.UseTradeSlot();
        interface_.UpdateActionBar();
        for (int32_t tick = 0; tick < 10; ++tick) {
            game_->Tick = tick;
            interface_.UpdateHud();
        }
        EXPECT_EQ(interface_.GetOpenShop(), nullptr);
        EXPECT_TRUE(SentTags().empty());
    }
    EXPECT_EQ(brain_->actionQueue.Count(), 0);
}

}  // namespace
