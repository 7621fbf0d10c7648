/*
 * Checks how requests are built and offered for the hero and how they pass through a character's
 * queue. The first tests build single requests and ask GetInteractionsFor what an item, character,
 * door, chest or location offers, while the tests vary combat, locks, keys, skills and conditions;
 * the later ones queue, take, clear and cancel requests, from code and from script commands. Small
 * actions and conditions with fixed answers make the effects countable. Hero, guard and yard are
 * shared records that keep pointers to objects of the fixture, so TearDown unlinks these before
 * the base class cleans up.
 */
#include "characters/interaction_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/combat_brain.h"
#include "characters/equipment.h"
#include "characters/item_record.h"
#include "characters/tests/character_fixture.h"
#include "database/db_action.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "rules/location_rules.h"
#include "script/script_object.h"

namespace {

// The action ids of a request list, in order.
std::vector<std::string> Actions(const ActionRequestArray& list) {
    // A request without an action becomes "-", so the result has as many entries as the list and
    // the indices agree.
    std::vector<std::string> ids;
    for (const ActionRequest& request : list)
        ids.push_back(request.action ? request.action->Id().Text() : "-");
    return ids;
}

// A world object whose only script variable is "RANGE".
class RangedProxy : public RecordProxy {
public:
    explicit RangedProxy(float range) : range_(range) {}
    TypedValue FindVariable(Atom name) override {
        // The variable is handed out by the address of range_, a member, so it is there as long as
        // the proxy. Any other name gets an empty value.
        return name.IsText("RANGE") ? TypedValue::BindFloat(&range_) : TypedValue();
    }

private:
    float range_;
};

// An action that counts how often a request of it was released.
class CountedAction : public DbActionGeneric {
public:
    explicit CountedAction(const char* id) { SetId(test_support::A(id)); }
    // Leaves the request untouched and only counts, which lets a test tell a request that was
    // released from one that was merely taken out of the queue.
    void Finish(DbCharacter*, ActionRequest&) override { ++finished; }
    int finished = 0;
};

// A condition whose test answers as set.
class FixedCondition : public DbCondition {
public:
    FixedCondition(const char* id, bool holds) : holds_(holds) { SetId(test_support::A(id)); }
    // Ignores the character, so the outcome depends on nothing but the value given at
    // construction.
    bool TestFor(DbCharacter*) override { return holds_; }

private:
    bool holds_;
};

// The hero and the guard stand in the same yard, out of combat, which is where most tests start.
// The interactions and the two counted actions are members, so they still exist when TearDown
// empties the lists and the queue that may point at them.
class InteractionRequestsTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // Both sets of hooks are shared by the whole program and are copied before
        // InstallLocationRules runs, so TearDown can bring back the state from before the test.
        savedPlaces_ = GetPlaceRecordHooks();
        savedScripts_ = GetObjectCommandServices();
        InstallLocationRules();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"PickUp", "action_generic"},
            {"Drop", "action_generic"},
            {"Search", "action_generic"},
            {"Talk", "action_generic"},
            {"Goto", "action_generic"},
            {"Shatter", "action_generic"},
            {"Disable", "action_generic"},
            {"Trade", "action_generic"},
            {"Use", "action_generic"},
            {"DUMMY", "action_generic"},
            {"PRP_Chest", "prop"},
            {"PRP_Door", "prop"},
            {"EXT_Gate", "exit"},
            {"ITM_Key", "note"},
            {"SKL_Shatter", "skill"},
            {"SKL_Disable", "skill"},
        }));
        yard_ = Record<DbLocation>("LOC_YARD");
        hero_ = Record<DbPlayer>("CHA_HERO");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        ASSERT_TRUE(yard_ && hero_ && guard_);
        hero_->Location = yard_;
        guard_->Location = yard_;
        // Each reach expected below contains this 10. "Search" adds it to 100 and gets 110,
        // "PickUp" to 50 and gets 60, "Talk" and "Goto" to 200 and get 210.
        GetCombatBrain(*hero_).outer = 10.0f;  // the default reach
        read_.SetId(A("INT_Read"));
        pry_.SetId(A("INT_Pry"));
        // The word makes this an interaction for props. Having one of each kind lets the tests see
        // which kind a target offers; read_ is the plain one.
        pry_.PropInteraction = A("lock");
    }
    void TearDown() override {
        for (DbObject* record : {static_cast<DbObject*>(hero_), static_cast<DbObject*>(guard_)}) {
            auto* character = static_cast<DbCharacter*>(record);
            // The lists are emptied by hand because they hold bare pointers to the fixture's
            // members and to items made for one test.
            character->Interactions = RecordArray();
            character->Inventory = RecordArray();
            character->Weapon = nullptr;
            // Clearing calls Finish on the action of each request still waiting. A test that
            // queues actions living in its own body must therefore empty the queue before it
            // returns.
            CharacterActionQueue::ClearActionQueue(*character);
            // The current request is overwritten, not cancelled, so no Finish is called for it
            // here.
            GetCombatBrain(*character).current = ActionRequest();
        }
        yard_->Interactions = RecordArray();
        GetPlaceRecordHooks() = savedPlaces_;
        GetObjectCommandServices() = savedScripts_;
        CharacterTest::TearDown();
    }

    // Sets both sides of carrying: the item's Location names the hero, and his Inventory lists the
    // item.
    DbItem* Carried(const char* id) {
        auto* item = Instance<DbItem>(id);
        item->Location = hero_;
        *hero_->Inventory.AppendOne() = item;
        return item;
    }
    void SetInCombat(bool on) { GetCombatBrain(*hero_).inCombat = on ? 1 : 0; }

    PlaceRecordHooks savedPlaces_;
    ObjectCommandServices savedScripts_;
    // Outlive every record that lists them.
    DbInteraction read_;
    DbInteraction pry_;
    CountedAction wait_{"ACT_Wait"};
    CountedAction fetch_{"ACT_Fetch"};
    DbLocation* yard_ = nullptr;
    DbPlayer* hero_ = nullptr;
    DbCharacter* guard_ = nullptr;
};

// Without a target, or without the variable, the word's own distance counts: "Talk" gives 200 + 10
// = 210. With a target and RANGE 30 the word no longer matters, and "Talk" and "Search" both give
// 30 + 10 = 40.
TEST_F(InteractionRequestsTest, ReachComesFromTheRangeVariableOrTheWordPlusTheDefaultReach) {
    struct Row {
        const char* word;
        bool withTarget;
        bool ranged;
        float reach;
    } rows[] = {
        {"PickUp", false, false, 60.0f}, {"Talk", false, false, 210.0f},
        {"Goto", true, false, 210.0f},   {"Search", true, false, 110.0f},
        {"Talk", true, true, 40.0f},     {"Search", true, true, 40.0f},
        {"PickUp", false, true, 60.0f},  // no target: the word decides
    };
    for (const Row& row : rows) {
        // The variable sits on the actor's world object, not on the target's, although it is used
        // only when there is a target.
        hero_->SetProxy(row.ranged ? new RangedProxy(30.0f) : nullptr);
        const ActionRequest request = InteractionRequests::MakeActionRequest(
            *hero_, A(row.word), row.withTarget ? guard_ : nullptr);
        ASSERT_NE(request.action, nullptr) << row.word;
        EXPECT_FLOAT_EQ(request.reach, row.reach) << row.word << " " << row.ranged;
        // A request built this way starts out as usable; the code that offers it may clear the
        // flag later.
        EXPECT_EQ(request.flagA, 1);
        EXPECT_EQ(request.target, row.withTarget ? guard_ : nullptr);
    }
    hero_->SetProxy(nullptr);
    // A word without a record, or one naming a record that is no action.
    EXPECT_EQ(InteractionRequests::MakeActionRequest(*hero_, A("Juggle"), guard_).action, nullptr);
    EXPECT_EQ(InteractionRequests::MakeActionRequest(*hero_, A("CHA_GUARD"), guard_).action,
              nullptr);
    EXPECT_EQ(InteractionRequests::MakeActionRequest(*hero_, Atom(), guard_).action, nullptr);
}

TEST_F(InteractionRequestsTest, DirectedAndFocusRequestsAimAtTheFocus) {
    // None of the calls below names a target: each takes it from the hero's focus.
    hero_->Focus = guard_;
    const ActionRequest focus = InteractionRequests::MakeFocusRequest(*hero_, A("Talk"));
    EXPECT_EQ(focus.target, guard_);
    const ActionRequest run = InteractionRequests::MakeDirectedRequest(
        *hero_, A("Search"), Vec3(1.0f, 2.0f, 3.0f), Vec3(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(run.target, guard_);
    EXPECT_FLOAT_EQ(run.point1.z, 3.0f);
    EXPECT_FLOAT_EQ(run.point2.y, 90.0f);
    // The points are set even on an empty request.
    const ActionRequest none = InteractionRequests::MakeDirectedRequest(
        *hero_, A("Juggle"), Vec3(1.0f, 2.0f, 3.0f), Vec3(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(none.action, nullptr);
    EXPECT_FLOAT_EQ(none.point1.x, 1.0f);
    hero_->Focus = nullptr;
}

// Three conditions decide on a carried item. Combat removes its interaction, being equipped
// removes "Drop", and so does the rule MayDropItems when off. An equipped sword in combat thus
// offers nothing, while one merely carried can still be dropped there.
TEST_F(InteractionRequestsTest, AnItemOffersPickUpWhereItLiesAndItsInteractionWhenCarried) {
    auto* lying = Instance<DbItem>("ITM_Potion");
    lying->Location = yard_;
    EXPECT_EQ(Actions(InteractionRequests::GetInteractionsFor(*hero_, lying)),
              std::vector<std::string>{"PickUp"});

    DbItem* sword = Carried("ITM_Sword");
    sword->Interaction = &read_;
    hero_->Weapon = sword;
    struct Row {
        bool equipped;
        bool inCombat;
        bool mayDrop;
        std::vector<std::string> expected;
    } rows[] = {
        {true, false, true, {"INT_Read"}},   {true, true, true, {}},
        {false, false, false, {"INT_Read"}}, {false, false, true, {"INT_Read", "Drop"}},
        {false, true, true, {"Drop"}},
    };
    for (const Row& row : rows) {
        // All three conditions are set for each row, so no row depends on the one before it.
        hero_->Weapon = row.equipped ? sword : nullptr;
        SetInCombat(row.inCombat);
        TheRulesConstants.MayDropItems = row.mayDrop;
        EXPECT_EQ(Actions(InteractionRequests::GetInteractionsFor(*hero_, sword)), row.expected)
            << row.equipped << row.inCombat << row.mayDrop;
    }
    SetInCombat(false);
    // Neither lying here nor carried: nothing.
    auto* elsewhere = Instance<DbItem>("ITM_Cloak");
    // The cloak is with the guard, so it neither lies in the hero's location nor is carried by
    // him.
    elsewhere->Location = guard_;
    EXPECT_TRUE(InteractionRequests::GetInteractionsFor(*hero_, elsewhere).Count() == 0);
}

// The living guard offers only the prop-type interaction, and only when he is friendly and the
// hero is not fighting. Dead, he offers the plain one instead, preceded by "Search" if he carries
// something. Combat takes away the interaction of a body but not the search, and the guard's own
// lock of 2 takes away both.
TEST_F(InteractionRequestsTest, ACharacterOffersByLifeHostilityAndLocks) {
    guard_->Interactions = Records({&read_, &pry_});
    struct Row {
        const char* name;
        int32_t dead;
        bool carries;
        bool hostile;
        bool inCombat;
        int32_t lock;
        std::vector<std::string> expected;
    } rows[] = {
        // Alive: the interactions made for a living character (with PropInteraction).
        {"friendly", 0, false, false, false, 0, {"INT_Pry"}},
        {"hostile", 0, false, true, false, 0, {}},
        {"friendly, actor in combat", 0, false, false, true, 0, {}},
        // Dead: "Search" when it carries something, the plain interactions.
        {"dead, empty", 1, false, false, false, 0, {"INT_Read"}},
        {"dead, carrying", 1, true, false, false, 0, {"Search", "INT_Read"}},
        {"dead, actor in combat", 1, true, false, true, 0, {"Search"}},
        {"locked against interaction", 1, true, false, false, 2, {}},
    };
    DbObject* coin = Instance("ITM_Potion");
    for (const Row& row : rows) {
        guard_->IsDead = row.dead;
        guard_->Inventory = row.carries ? Records({coin}) : RecordArray();
        // Naming the hero as a forced enemy is enough to make the guard hostile; an empty list
        // makes him friendly again.
        guard_->ForcedEnemy = row.hostile ? Records({hero_}) : RecordArray();
        guard_->LockInteraction = row.lock;
        SetInCombat(row.inCombat);
        EXPECT_EQ(Actions(InteractionRequests::GetInteractionsFor(*hero_, guard_)), row.expected)
            << row.name;
    }
    SetInCombat(false);
    // The last row left the guard dead and locked. That is undone first, so the empty list below
    // can only come from the hero's own lock.
    guard_->IsDead = 0;
    guard_->LockInteraction = 0;
    guard_->ForcedEnemy = RecordArray();
    // Bit 0 of the actor's own lock empties every list.
    hero_->LockInteraction = 1;
    EXPECT_EQ(InteractionRequests::GetInteractionsFor(*hero_, guard_).Count(), 0);
    hero_->LockInteraction = 0;
}

// The door stands for the exit that names it as its Prop and that the yard lists among its exits.
// Asked about the door, the code offers the exit's "Goto".
TEST_F(InteractionRequestsTest, TheDoorOfABlockedExitOffersAnUnusableGotoEvenInCombat) {
    auto* door = Record<DbProp>("PRP_Door");
    auto* gate = Record<DbExit>("EXT_Gate");
    door->MoveTo(yard_);
    gate->Prop = door;
    gate->TimeFlags = 15;  // open at every part of the day
    yard_->Exits = Records({gate});
    door->IsLocked = 1;  // a locked door without a condition closes its exit
    for (bool inCombat : {false, true}) {
        SetInCombat(inCombat);
        const ActionRequestArray list = InteractionRequests::GetInteractionsFor(*hero_, door);
        ASSERT_EQ(Actions(list), std::vector<std::string>{"Goto"}) << inCombat;
        // A blocked exit is still shown, but flagA 0 marks the request as not usable; its target
        // is the door, not the exit.
        EXPECT_EQ(list[0].flagA, 0);
        EXPECT_EQ(list[0].target, door);
    }
    SetInCombat(false);
    door->IsLocked = 0;
    ActionRequestArray list = InteractionRequests::GetInteractionsFor(*hero_, door);
    ASSERT_EQ(Actions(list), std::vector<std::string>{"Goto"});
    EXPECT_EQ(list[0].flagA, 1);
    // The exit itself.
    list = InteractionRequests::GetInteractionsFor(*hero_, gate);
    ASSERT_EQ(Actions(list), std::vector<std::string>{"Goto"});
    EXPECT_EQ(list[0].flagA, 1);
    yard_->Exits = RecordArray();
}

// While the chest is locked the list deals with the lock: the burglary verbs for which the skill
// is known, then "Use" for the key, then the prop-type interaction. Once it is open, "Search" and
// the plain interaction take their place.
TEST_F(InteractionRequestsTest, ALockedChestOffersItsBurglaryAndTheKeyThenItsContents) {
    auto* chest = Record<DbProp>("PRP_Chest");
    chest->MoveTo(yard_);
    chest->IsLocked = 1;
    chest->IsBreakable = 1;
    chest->IsLockable = 1;
    chest->IsContainer = 1;
    chest->Key = A("ITM_Key");
    chest->Interactions = Records({&read_, &pry_});
    hero_->Focus = chest;
    // Without the skills neither burglary verb is offered.
    EXPECT_EQ(Actions(InteractionRequests::GetInteractionsFor(*hero_, chest)),
              (std::vector<std::string>{"Use", "INT_Pry"}));
    // Names and proficiencies are matched by index, so the two skills need two numbers.
    hero_->AbilityNames = Atoms({"SKL_Shatter", "SKL_Disable"});
    *hero_->AbilityProfs.AppendOne() = 50.0f;
    *hero_->AbilityProfs.AppendOne() = 50.0f;
    ActionRequestArray list = InteractionRequests::GetInteractionsFor(*hero_, chest);
    ASSERT_EQ(Actions(list), (std::vector<std::string>{"Shatter", "Disable", "Use", "INT_Pry"}));
    EXPECT_EQ(list[0].target, chest);
    EXPECT_EQ(list[2].flagA, 0) << "the key is not carried";
    for (int i : {0, 1}) {
        // word1 is the time the verb would take, at least 1 and at most ClipBurglary, and word2
        // starts as the same number. "Use" and an interaction without events take none and hold 0.
        EXPECT_GE(list[i].word1, 1);
        EXPECT_LE(list[i].word1, TheRulesConstants.ClipBurglary);
        EXPECT_EQ(list[i].word2, list[i].word1);
        EXPECT_EQ(list[i].flagA, 1);
    }
    EXPECT_EQ(list[2].word1, 0);
    // A game whose time is locked leaves no time for a verb that takes some.
    auto* game = Record<DbGame>("GAME");
    // The lock on time only matters on the game the code looks at, so the test first makes sure
    // that this record is the current one.
    ASSERT_EQ(CurrentGame(), game);
    game->LockTime = 1;
    list = InteractionRequests::GetInteractionsFor(*hero_, chest);
    ASSERT_EQ(list.Count(), 4);
    // No time to spare turns the cost into -1 and makes the verb unusable, but it stays in the
    // list. Entries that cost nothing keep their 0.
    EXPECT_EQ(list[0].word1, -1);
    EXPECT_EQ(list[0].flagA, 0);
    EXPECT_EQ(list[3].word1, 0) << "the interaction has no events";
    game->LockTime = 0;
    // In combat a locked chest offers nothing.
    SetInCombat(true);
    // Unlike the door of an exit, which offers its "Goto" in combat too.
    EXPECT_EQ(InteractionRequests::GetInteractionsFor(*hero_, chest).Count(), 0);
    SetInCombat(false);
    // Unlocked: its contents, then the plain interactions.
    chest->IsLocked = 0;
    EXPECT_EQ(Actions(InteractionRequests::GetInteractionsFor(*hero_, chest)),
              (std::vector<std::string>{"Search", "INT_Read"}));
    // An emptied container has nothing left to search, so only the plain interaction remains.
    chest->IsEmpty = 1;
    EXPECT_EQ(Actions(InteractionRequests::GetInteractionsFor(*hero_, chest)),
              (std::vector<std::string>{"INT_Read"}));
    chest->Interactions = RecordArray();
    hero_->Focus = nullptr;
}

// The request is built with its action even when the key is missing, so the verb can be shown;
// flagA then stays 0 and there is no instrument.
TEST_F(InteractionRequestsTest, AUseRequestNeedsTheKeyCarried) {
    auto* chest = Record<DbProp>("PRP_Chest");
    ActionRequest request = InteractionRequests::MakeUseRequest(*hero_, chest, A("ITM_Key"));
    ASSERT_EQ(request.action, ObjectPtr(A("Use"), 0).Get());
    EXPECT_EQ(request.secondTarget, nullptr);
    EXPECT_EQ(request.flagA, 0);
    DbItem* key = Carried("ITM_Key");
    // The key is looked up when the request is made, so a new request is needed after the hero has
    // received it.
    request = InteractionRequests::MakeUseRequest(*hero_, chest, A("ITM_Key"));
    EXPECT_EQ(request.secondTarget, key);
    EXPECT_EQ(request.flagA, 1);
}

// A null target asks about the actor's own location. Of its two interactions only the plain one is
// offered, because pry_ belongs to props, and its reach is 100 + 10 = 110.
TEST_F(InteractionRequestsTest, TheLocationOffersItsPlainInteractionsOutOfCombat) {
    yard_->Interactions = Records({&read_, &pry_});
    const ActionRequestArray list = InteractionRequests::GetInteractionsFor(*hero_, nullptr);
    ASSERT_EQ(Actions(list), std::vector<std::string>{"INT_Read"});
    EXPECT_EQ(list[0].target, nullptr);
    EXPECT_FLOAT_EQ(list[0].reach, 110.0f);
    EXPECT_EQ(list[0].word1, 0);
    SetInCombat(true);
    EXPECT_EQ(InteractionRequests::GetInteractionsFor(*hero_, nullptr).Count(), 0);
    SetInCombat(false);
}

// A hidden interaction is left out; one whose condition fails is shown but
// not usable.
TEST_F(InteractionRequestsTest, InteractionsAreShownByVisibilityAndMarkedByAvailability) {
    FixedCondition fails("CND_Fails", false);
    DbInteraction hidden;
    hidden.SetId(A("INT_Hidden"));
    hidden.ConditionVisibility = &fails;
    DbInteraction barred;
    barred.SetId(A("INT_Barred"));
    barred.Condition = &fails;
    yard_->Interactions = Records({&hidden, &read_, &barred});
    const ActionRequestArray list = InteractionRequests::GetInteractionsFor(*hero_, nullptr);
    // The list keeps the order of the yard's interactions, with the hidden one left out: the
    // barred one moves from index 2 to 1.
    ASSERT_EQ(Actions(list), (std::vector<std::string>{"INT_Read", "INT_Barred"}));
    EXPECT_EQ(list[0].flagA, 1);
    EXPECT_EQ(list[1].flagA, 0);
    // The two extra interactions live in this function and are gone when it returns, which is
    // before TearDown, so the yard must let go of them here.
    yard_->Interactions = RecordArray();
}

// The list has one entry for each of the four slots, so an index in it is a slot number. For hand
// 0, slots 0 and 2 hold a strike, slot 1 holds a spell and slot 3 holds nothing, so slots 1 and 3
// become DUMMY.
TEST_F(InteractionRequestsTest, StrikeActionsFillEmptySlotsWithDummy) {
    CombatBrain& brain = GetCombatBrain(*hero_);
    brain.schools[0].hands[0].ability = A("STR_Slash");
    brain.schools[2].hands[0].ability = A("STR_Slash");
    brain.schools[1].hands[0].ability = A("SPE_Spark");  // not a strike
    brain.schools[3].hands[1].ability = A("STR_Slash");  // the other hand
    ActionRequestArray list = InteractionRequests::GetStrikeActions(*hero_);
    EXPECT_EQ(Actions(list),
              (std::vector<std::string>{"STR_Slash", "DUMMY", "STR_Slash", "DUMMY"}));
    for (const ActionRequest& request : list) {
        EXPECT_EQ(request.target, nullptr);
        EXPECT_FLOAT_EQ(request.reach, -1.0f);
        EXPECT_EQ(request.flagA, 1);
    }
    // Only the hand selected in the brain is read. For hand 1 the strike in slot 3 is the single
    // one.
    brain.schoolHand = 1;
    list = InteractionRequests::GetStrikeActions(*hero_);
    EXPECT_EQ(Actions(list), (std::vector<std::string>{"DUMMY", "DUMMY", "DUMMY", "STR_Slash"}));
}

// Both words must match. "fire" and "solar" fit SPE_Spark at index 0 and SPE_Ember at index 2, and
// the later one wins; SPE_Blaze comes after them but has another sphere.
TEST_F(InteractionRequestsTest, AnAbilityRequestTakesTheLastMatchingSpell) {
    struct Spell {
        const char* id;
        const char* school;
        const char* sphere;
    } spells[] = {{"SPE_Spark", "fire", "solar"},
                  {"SPE_Frost", "ice", "solar"},
                  {"SPE_Ember", "fire", "solar"},
                  {"SPE_Blaze", "fire", "lunar"}};
    for (const Spell& spell : spells) {
        auto* record = Record<DbSpell>(spell.id);
        record->School = A(spell.school);
        record->Sphere = A(spell.sphere);
        *hero_->Spells.AppendOne() = A(spell.id);
    }
    hero_->Focus = guard_;
    const ActionRequest request =
        InteractionRequests::MakeAbilityRequest(*hero_, A("fire"), A("solar"));
    EXPECT_EQ(request.action, Record("SPE_Ember"));
    EXPECT_EQ(request.target, guard_);
    EXPECT_FLOAT_EQ(request.reach, -1.0f);
    EXPECT_EQ(InteractionRequests::MakeAbilityRequest(*hero_, A("ice"), A("lunar")).action,
              nullptr);

    // The brain's QueueAbility queues it; nothing when no spell matches.
    GetCombatBrain(*hero_).QueueAbility(A("fire"), A("lunar"));
    // No spell is both ice and lunar, so this adds nothing: below, the first take succeeds and the
    // second finds the queue empty.
    GetCombatBrain(*hero_).QueueAbility(A("ice"), A("lunar"));
    ActionRequest queued;
    ASSERT_TRUE(CharacterActionQueue::TakeQueuedRequest(*hero_, queued));
    EXPECT_EQ(queued.action, Record("SPE_Blaze"));
    EXPECT_FALSE(CharacterActionQueue::TakeQueuedRequest(*hero_, queued));
    hero_->Focus = nullptr;
}

// After two requests in order, the script's goes in front of both, and the next ordinary one goes
// to the end. An empty request is refused by both calls, and so is any request while LockQueue is
// set.
TEST_F(InteractionRequestsTest, ScriptRequestsGoInFrontAndOthersBehindUnlessLocked) {
    auto request = [](DbObject* action) {
        ActionRequest made;
        made.Init(action, nullptr, nullptr);
        return made;
    };
    CountedAction first("ACT_First");
    CountedAction second("ACT_Second");
    CountedAction script("ACT_Script");
    CountedAction last("ACT_Last");
    EXPECT_TRUE(CharacterActionQueue::QueueAction(*hero_, request(&first)));
    // The last argument ends up in flagC of the queued copy, checked below at index 2, where
    // ACT_Second stands once the script's request is in front.
    EXPECT_TRUE(CharacterActionQueue::QueueAction(*hero_, request(&second), 1));
    EXPECT_TRUE(CharacterActionQueue::QueueScriptAction(*hero_, request(&script)));
    EXPECT_TRUE(CharacterActionQueue::QueueAction(*hero_, request(&last)));
    EXPECT_FALSE(CharacterActionQueue::QueueAction(*hero_, ActionRequest()));
    EXPECT_FALSE(CharacterActionQueue::QueueScriptAction(*hero_, ActionRequest()));
    hero_->LockQueue = 1;
    EXPECT_FALSE(CharacterActionQueue::QueueAction(*hero_, request(&first)));
    EXPECT_FALSE(CharacterActionQueue::QueueScriptAction(*hero_, request(&first)));
    hero_->LockQueue = 0;
    EXPECT_EQ(Actions(GetCombatBrain(*hero_).actionQueue),
              (std::vector<std::string>{"ACT_Script", "ACT_First", "ACT_Second", "ACT_Last"}));
    EXPECT_EQ(GetCombatBrain(*hero_).actionQueue[2].flagC, 1);
    // The queued copy leaves the visual to the request it was made from, so
    // releasing the copy cannot drop a reference it never held. A queue with
    // room takes the front request in its own storage, not in a new copy of
    // the whole queue.
    ActionRequest shown = request(&fetch_);
    // Static storage is zeroed and outlives the request. The test needs no more than a visual that
    // is not null and whose memory stays valid.
    alignas(8) static char node[64];
    shown.visual = reinterpret_cast<PipeAction*>(node);
    // Spare room has to be there first: a full array would have to grow, and its storage could
    // then change for good reason.
    ASSERT_LT(CharacterActionQueue::Count(*hero_), GetCombatBrain(*hero_).actionQueue.Capacity());
    const ActionRequest* storage = GetCombatBrain(*hero_).actionQueue.Data();
    EXPECT_TRUE(CharacterActionQueue::QueueScriptAction(*hero_, shown));
    EXPECT_EQ(GetCombatBrain(*hero_).actionQueue.Data(), storage);
    EXPECT_EQ(GetCombatBrain(*hero_).actionQueue[0].visual, nullptr);
    EXPECT_EQ(Actions(GetCombatBrain(*hero_).actionQueue),
              (std::vector<std::string>{"ACT_Fetch", "ACT_Script", "ACT_First", "ACT_Second",
                                        "ACT_Last"}));
    // A queued request put in front again: its copy, the rest in order.
    EXPECT_TRUE(
        CharacterActionQueue::QueueScriptAction(*hero_, GetCombatBrain(*hero_).actionQueue[4]));
    // The argument was a reference into the very array being shifted. ACT_Last stood at index 4;
    // it has to arrive whole at the front and also remain, now at index 5.
    EXPECT_EQ(Actions(GetCombatBrain(*hero_).actionQueue),
              (std::vector<std::string>{"ACT_Last", "ACT_Fetch", "ACT_Script", "ACT_First",
                                        "ACT_Second", "ACT_Last"}));
    ActionRequest again;
    ASSERT_TRUE(CharacterActionQueue::TakeQueuedRequest(*hero_, again));
    EXPECT_EQ(again.action, &last);
    ActionRequest dropped;
    ASSERT_TRUE(CharacterActionQueue::TakeQueuedRequest(*hero_, dropped));
    EXPECT_EQ(dropped.action, &fetch_);

    // Taken from the front through the brain's link.
    ActionRequest taken;
    ASSERT_TRUE(CharacterActionQueue::TakeQueuedRequest(*hero_, taken));
    EXPECT_EQ(taken.action, &script);
    // Clearing releases each waiting request once; the brain is left alone.
    GetCombatBrain(*hero_).current = request(&wait_);
    CharacterActionQueue::ClearActionQueue(*hero_);
    EXPECT_EQ(CharacterActionQueue::Count(*hero_), 0);
    // Three requests were taken out before this, the copy of ACT_Last, then ACT_Fetch and
    // ACT_Script, which leaves ACT_First, ACT_Second and ACT_Last to be released once each. Taking
    // a request does not call Finish, hence the 0 for the script's action.
    EXPECT_EQ(first.finished + second.finished + last.finished, 3);
    EXPECT_EQ(script.finished, 0);
    EXPECT_EQ(GetCombatBrain(*hero_).current.action, &wait_);
    // Cancelling everything also ends the brain's current request.
    CharacterActionQueue::QueueAction(*hero_, request(&fetch_));
    CharacterActionQueue::CancelAllActions(*hero_);
    EXPECT_EQ(CharacterActionQueue::Count(*hero_), 0);
    // The earlier ACT_Fetch was taken and not released, so this 1 comes from the cancelling alone.
    // The same holds for wait_, which clearing the queue had left as the current request.
    EXPECT_EQ(fetch_.finished, 1);
    EXPECT_EQ(wait_.finished, 1);
    EXPECT_EQ(GetCombatBrain(*hero_).current.action, nullptr);
}

// A utility used from the belt queues its interaction on its user, the
// utility the target, and starts its recharge; an interaction that belongs to
// props only is not offered and queues nothing.
TEST_F(InteractionRequestsTest, AUsedUtilityQueuesItsInteractionOnItsUser) {
    auto* lamp = static_cast<DbUtility*>(Carried("ITM_Lamp"));
    lamp->UtilityType = A("defensive");
    // Recharging starts at ten times this duration: 2.0 gives the 20 expected in the first row.
    lamp->RechargingDuration = 2.0f;
    struct Row {
        const char* what;
        DbInteraction* interaction;
        int32_t queued;
        int32_t recharging;
    };
    const Row rows[] = {
        {"a plain interaction", &read_, 1, 20},
        {"a prop's interaction", &pry_, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both rows use the same lamp and queue, so each starts with an empty queue and a lamp
        // that is not recharging.
        CharacterActionQueue::ClearActionQueue(*hero_);
        lamp->Recharging = 0;
        lamp->Interaction = row.interaction;
        ItemRecords::UseFromBelt(*lamp, *hero_);
        ASSERT_EQ(CharacterActionQueue::Count(*hero_), row.queued);
        // In the second row nothing was queued, and the recharge is not spent either.
        EXPECT_EQ(lamp->Recharging, row.recharging);
        if (row.queued == 0) continue;
        const ActionRequest& queued = GetCombatBrain(*hero_).actionQueue[0];
        EXPECT_EQ(queued.action, row.interaction);
        EXPECT_EQ(queued.target, lamp);
        EXPECT_EQ(queued.flagA, 1);
        EXPECT_FLOAT_EQ(queued.reach, 110.0f);
    }
    lamp->Interaction = nullptr;
}

// A change of weapon makes the brain load its fighting schools again.
TEST_F(InteractionRequestsTest, AChangeOfWeaponMakesTheBrainLoadItsSchoolsAgain) {
    DbItem* sword = Carried("ITM_Sword");
    hero_->Weapon = sword;
    // The key is set by hand as if the schools of the sword were loaded. Equipping the weapon
    // already held takes it off, and that has to empty the key, because RebuildSchools reloads
    // only when the key differs from the weapon type.
    GetCombatBrain(*hero_).schoolKey = A("sword");
    Equipment::Equip(*hero_, sword);  // off again
    ASSERT_EQ(hero_->Weapon, nullptr);
    EXPECT_EQ(GetCombatBrain(*hero_).schoolKey, Atom());
}

// A target counts as in reach while it shares the hero's location, so moving the guard to the
// arena makes the request invalid. A second target is fine when the hero carries it.
TEST_F(InteractionRequestsTest, ARequestIsValidWhileItsTargetsAreInReach) {
    ActionRequest request;
    request.Init(&wait_, guard_, nullptr);
    EXPECT_TRUE(CharacterActionQueue::IsRequestValid(*hero_, request));
    guard_->Location = Record("LOC_ARENA");
    EXPECT_FALSE(CharacterActionQueue::IsRequestValid(*hero_, request));
    // With the first target removed, the answers below depend on the second target alone.
    request.target = nullptr;
    request.secondTarget = Carried("ITM_Key");
    EXPECT_TRUE(CharacterActionQueue::IsRequestValid(*hero_, request));
    request.secondTarget = Instance("ITM_Cloak");
    EXPECT_FALSE(CharacterActionQueue::IsRequestValid(*hero_, request));
}

// A script's Queue command reaches the character's own queue through the
// services the characters fill.
TEST_F(InteractionRequestsTest, TheScriptQueueCommandQueuesOnTheCharacter) {
    // Turns the words into script values one by one, so each call below reads like the command's
    // own arguments.
    auto values = [](std::initializer_list<const char*> words) {
        ScriptValueList list;
        for (const char* word : words)
            *list.AppendOne() = ScriptValue::FromAtom(test_support::A(word));
        return list;
    };
    // "FOCUS" takes the word after it as the target. In the next command "BEGIN" puts the request
    // in front of this one and "FORCE" leaves flagA at 0, so the queue reads "Talk", "Search". The
    // unknown word adds nothing.
    RunQueueCommand(hero_, values({"Search", "FOCUS", "CHA_GUARD"}), nullptr);
    RunQueueCommand(hero_, values({"Talk", "BEGIN", "FORCE"}), nullptr);
    RunQueueCommand(hero_, values({"Juggle"}), nullptr);  // no such action
    // A reference to the live queue: the later checks through it see what further commands have
    // added.
    const ActionRequestArray& queue = GetCombatBrain(*hero_).actionQueue;
    ASSERT_EQ(Actions(queue), (std::vector<std::string>{"Talk", "Search"}));
    EXPECT_EQ(queue[1].target, guard_);
    EXPECT_FLOAT_EQ(queue[1].reach, 110.0f);
    EXPECT_EQ(queue[1].flagA, 1);
    EXPECT_EQ(queue[0].flagA, 0);  // forced
    // "RANGE 0" asks for the brain's default reach; an index below it
    // reads no perception band but the default reach too.
    ScriptValueList ranged = values({"Search", "RANGE"});
    *ranged.AppendOne() = ScriptValue::Integer(0);
    RunQueueCommand(hero_, ranged, nullptr);
    ASSERT_EQ(CharacterActionQueue::Count(*hero_), 3);
    // Without "RANGE" the same verb got 100 + 10 = 110; here the word's distance is left out and
    // only the default 10 remains.
    EXPECT_FLOAT_EQ(queue[2].reach, 10.0f);
    EXPECT_FLOAT_EQ(GetCombatBrain(*hero_).GetReach(-2), 10.0f);
    // "BEGIN" without an action queues nothing but empties the whole queue.
    RunQueueCommand(hero_, values({"BEGIN"}), nullptr);
    EXPECT_EQ(CharacterActionQueue::Count(*hero_), 0);
}

// Every field a script's request carries reaches the queued request, and a
// built request reaches the script's.
TEST_F(InteractionRequestsTest, AScriptRequestCarriesEveryFieldBothWays) {
    // The two types name the same things differently: focus becomes target, selected secondTarget,
    // word1 and word2 become key1 and key2, word3 param, the vectors the points, flags count and
    // unforced flagA. Each field gets a value of its own or is checked by name, so a mix-up of two
    // shows.
    ScriptActionRequest script;
    script.action = Record("Search");
    script.focus = guard_;
    script.selected = yard_;
    script.word1 = A("socket");
    script.word2 = A("seat");
    script.word3 = 3;
    script.vector1 = Vec3(1, 2, 3);
    script.vector2 = Vec3(4, 5, 6);
    script.flags = 2;
    script.reach = 75.0f;
    script.unforced = 1;
    ASSERT_TRUE(GetObjectCommandServices().queueAction(hero_, script, false));
    const ActionRequest& queued = GetCombatBrain(*hero_).actionQueue[0];
    EXPECT_EQ(queued.action, script.action);
    EXPECT_EQ(queued.target, guard_);
    EXPECT_EQ(queued.secondTarget, yard_);
    EXPECT_EQ(queued.key1, A("socket"));
    EXPECT_EQ(queued.key2, A("seat"));
    EXPECT_EQ(queued.param, 3);
    EXPECT_FLOAT_EQ(queued.point1.z, 3.0f);
    EXPECT_FLOAT_EQ(queued.point2.x, 4.0f);
    EXPECT_EQ(queued.count, 2);
    EXPECT_FLOAT_EQ(queued.reach, 75.0f);
    EXPECT_EQ(queued.flagA, 1);

    // The way back: the service builds a request for the word and fills the script's form of it.
    // With one target given, selected and word1 stay empty, and the reach is the usual 200 + 10
    // for "Talk".
    ScriptActionRequest built;
    GetObjectCommandServices().makeActionRequest(hero_, A("Talk"), guard_, built);
    EXPECT_EQ(built.action, Record("Talk"));
    EXPECT_EQ(built.focus, guard_);
    EXPECT_EQ(built.selected, nullptr);
    EXPECT_FALSE(built.word1.IsValid());
    EXPECT_FLOAT_EQ(built.reach, 210.0f);
    EXPECT_EQ(built.unforced, 1);
}

}  // namespace
