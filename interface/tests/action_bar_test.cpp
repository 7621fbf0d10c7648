// The action bar: the target slots filled from a request list, strike
// states, hour labels, the school slots and the requests the slot keys use.

#include "database/db_action.h"
#include "database/db_logic.h"
#include "database/record_body.h"
#include "interface/hud_panels.h"
#include "interface/tests/player_fixture.h"

namespace {

using interface_test::PlayerTest;

// The tests fill the bar through FillActionBar or UpdateActionBar and read the result back from
// the live document. Its lists run in parallel: index i of actNames, actIcons, actDesc and
// actState describes the same slot. Of the twelve slots, 0 to 3 hold the target requests, 4 to 7
// the aggressive schools and 8 to 11 the passive ones.
class ActionBarTest : public PlayerTest {
protected:
    UiDocument& Bar() { return interface_.Live(DbInterface::kLiveAction); }

    // With usable 0 a request needs another reason to get a slot, such as a time lock or a failing
    // condition; the tests add that to the returned copy or to the action's record.
    static ActionRequest RequestOf(DbObject* action, uint8_t usable = 1) {
        ActionRequest request;
        request.action = action;
        request.flagA = usable;
        return request;
    }
    // The entries are copies in the order given, so a test may change its own request afterwards
    // and fill again without touching an earlier list.
    static ActionRequestArray ListOf(std::initializer_list<ActionRequest> requests) {
        ActionRequestArray list;
        for (const ActionRequest& request : requests)
            *list.AppendOne() = request;
        return list;
    }
    // Reads the document anew on each call, so it shows the latest fill.
    std::vector<int32_t> States() { return Ints(Bar(), "actState"); }
};

TEST_F(ActionBarTest, TargetSlotsTakeTheFirstFourPlacedRequests) {
    // Six usable requests compete for four slots. INT_5 and INT_6 are dropped both from the
    // document and from the requests kept for the keys.
    ActionRequestArray six;
    for (const char* id : {"INT_1", "INT_2", "INT_3", "INT_4", "INT_5", "INT_6"})
        *six.AppendOne() = RequestOf(Record(id));
    interface_.FillActionBar(six);
    EXPECT_EQ(interface_.GetActionBarRequests().Count(), 4);
    EXPECT_EQ(Strings(Bar(), "actNames"),
              (std::vector<std::string>{"INT_1", "INT_2", "INT_3", "INT_4", "", "", "", "", "", "",
                                        "", ""}));
    EXPECT_EQ(States(), (std::vector<int32_t>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Strikes: the selected fighting-school slot is marked; a "DUMMY" entry
    // is disabled and empty. An entry without an action takes no slot.
    brain_->schoolSlot = 2;
    DbObject* slash = Record("STR_Slash");
    interface_.FillActionBar(
        ListOf({RequestOf(slash), RequestOf(slash), RequestOf(slash), RequestOf(slash)}));
    // A strike is 256, and the slot whose index equals schoolSlot adds 1: with schoolSlot 2 the
    // third entry becomes 257.
    EXPECT_EQ(States(), (std::vector<int32_t>{256, 256, 257, 256, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The request without an action is passed over, so "DUMMY" moves up to slot 0. It shows
    // nothing but still counts as a kept request.
    interface_.FillActionBar(ListOf({ActionRequest(), RequestOf(Record("DUMMY"))}));
    EXPECT_EQ(States()[0], 2048);
    EXPECT_EQ(Strings(Bar(), "actIcons")[0], "");
    EXPECT_EQ(Strings(Bar(), "actNames")[0], "");
    EXPECT_EQ(interface_.GetActionBarRequests().Count(), 1);

    // An interaction neither usable, time-locked nor greyed takes no slot.
    interface_.FillActionBar(ListOf({RequestOf(Record("INT_1"), 0), RequestOf(Record("INT_2"))}));
    // The slots close up: INT_1 is left out and INT_2 stands in slot 0, with no gap before it.
    EXPECT_EQ(Strings(Bar(), "actNames")[0], "INT_2");
}

TEST_F(ActionBarTest, HoursAndTimeLocksShowInTheDescription) {
    // The 0 in a text is replaced by the number. Hour 8 has a text of its own; hour 20 has none
    // and falls back to "HOUR:X".
    SetTexts({{"HOUR:8", "at 0"},
              {"HOUR:6", "at 0"},
              {"HOUR:X", "late 0"},
              {"TimeLocked", "not now"},
              {"TimeLockedGame", "never"}});
    EXPECT_STREQ(FormatHour(8).CStr(), "at 8");
    EXPECT_STREQ(FormatHour(20).CStr(), "late 20");

    ActionRequest hours = RequestOf(Record("INT_1"));
    hours.word1 = 8;
    hours.word2 = 20;
    // Equal hours are written once, so this reads "at 6", while 8 and 20 above give "at 8 (late
    // 20)".
    ActionRequest same = RequestOf(Record("INT_2"));
    same.word1 = 6;
    same.word2 = 6;
    ActionRequest locked = RequestOf(Record("INT_3"), 0);
    // A first hour of -1 marks the time lock. It earns the request a slot although it is not
    // usable, with state 2048.
    locked.word1 = -1;
    interface_.FillActionBar(ListOf({hours, same, locked}));
    const std::vector<std::string> descriptions = Strings(Bar(), "actDesc");
    EXPECT_EQ(descriptions[0], "at 8 (late 20)");
    EXPECT_EQ(descriptions[1], "at 6");
    EXPECT_EQ(descriptions[2], "not now");
    EXPECT_EQ(States()[2], 2048);

    // A nonzero LockTime changes the text from "TimeLocked" to "TimeLockedGame" for the same
    // request.
    game_->LockTime = 1;
    interface_.FillActionBar(ListOf({locked}));
    EXPECT_EQ(Strings(Bar(), "actDesc")[0], "never");
}

// A usable interaction seen under a trigger is state 2; a greyed one 2048,
// or 2050 under a trigger, with its greyed description, else its greyed
// image and no description; a usable "Use" 1024, an unusable one no slot.
TEST_F(ActionBarTest, GreyedConditionedAndUseSlots) {
    ASSERT_TRUE(test_support::DefineTemplates(
        {{"CND_Shut", "condition"}, {"TRG_Seen", "trigger"}, {"Use", "action_generic"}}));
    // The hooks are shared by the whole process, so a copy is kept and put back at the end. The
    // checks in between are EXPECTs, which let the test run on to that line even when they fail.
    const LogicRecordHooks savedLogic = GetLogicRecordHooks();
    // Each tested condition now fails, so a record is greyed by having a Condition at all.
    GetLogicRecordHooks().conditionTestFor = [](DbCondition&, DbCharacter*) { return false; };
    SetTexts({{"DSC_Open", "open it"}, {"DSC_Shut", "it is shut"}});
    DbObject* shut = Record("CND_Shut");
    DbObject* seen = Record("TRG_Seen");
    auto* open = Record<DbInteraction>("INT_1");
    open->ConditionVisibility = seen;
    open->STR_Desc = A("DSC_Open");
    open->PRE_Image = A("ico_open");
    // This one has a greyed description but no greyed image, so the slot keeps the normal icon.
    // Its state is 2048 for greyed plus 2 for the trigger, 2050.
    auto* barred = Record<DbInteraction>("INT_2");
    barred->Condition = shut;
    barred->ConditionVisibility = seen;
    barred->STR_Desc_Grayed = A("DSC_Shut");
    barred->PRE_Image = A("ico_barred");
    // The opposite case: a greyed image and no greyed description, so the icon changes and the
    // description stays empty.
    auto* dim = Record<DbInteraction>("INT_3");
    dim->Condition = shut;
    dim->PRE_Image = A("ico_dim");
    dim->PRE_Image_Grayed = A("ico_grey");
    ActionRequest use = RequestOf(Record("Use"));
    use.secondTarget = Record("ITM_Potion");
    interface_.FillActionBar(
        ListOf({RequestOf(open), RequestOf(barred, 0), RequestOf(dim, 0), use}));
    EXPECT_EQ(States(), (std::vector<int32_t>{2, 2050, 2048, 1024, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<std::string> descriptions = Strings(Bar(), "actDesc");
    const std::vector<std::string> icons = Strings(Bar(), "actIcons");
    EXPECT_EQ(std::vector<std::string>(descriptions.begin(), descriptions.begin() + 3),
              (std::vector<std::string>{"open it", "it is shut", ""}));
    EXPECT_EQ(std::vector<std::string>(icons.begin(), icons.begin() + 3),
              (std::vector<std::string>{"ico_open", "ico_barred", "ico_grey"}));

    use.flagA = 0;
    interface_.FillActionBar(ListOf({use, RequestOf(Record("INT_4"))}));
    EXPECT_EQ(Strings(Bar(), "actNames")[0], "INT_4");
    EXPECT_EQ(interface_.GetActionBarRequests().Count(), 1);
    GetLogicRecordHooks() = savedLogic;
}

TEST_F(ActionBarTest, SchoolSlotsShowTheSelectedSchools) {
    for (const char* school : {"SCH_Fire", "SCH_Ice", "SCH_Storm"})
        *hero_->AggressiveSchools.AppendOne() = A(school);
    *hero_->SpellSchools.AppendOne() = A("SCH_Mend");
    // The lists hold three schools and one, so 5 and -3 lie outside either. The fill sets both
    // selections to 0, which is why SCH_Fire and SCH_Mend show.
    interface_.SetThirdSelection(5);
    interface_.SetSecondSelection(-3);
    interface_.FillActionBar(ActionRequestArray());
    EXPECT_EQ(interface_.GetThirdSelection(), 0);
    EXPECT_EQ(interface_.GetSecondSelection(), 0);
    const std::vector<std::string> icons = Strings(Bar(), "actIcons");
    EXPECT_EQ(std::vector<std::string>(icons.begin() + 4, icons.end()),
              (std::vector<std::string>{"SCH_Fire", "SPH_Terran", "SPH_Lunar", "SPH_Solar",
                                        "SCH_Mend", "SPH_Terran", "SPH_Lunar", "SPH_Solar"}));
    // Index 5 is the second aggressive slot and 9 the second passive one: the first of each four
    // shows the selected school, the other three the spheres.
    EXPECT_EQ(Strings(Bar(), "actNames")[5], "CastShriekTerran");
    EXPECT_EQ(Strings(Bar(), "actNames")[9], "CastHarmonyTerran");
    // No enemy: the aggressive slots are out of reach; passive ones never are.
    EXPECT_EQ(States(), (std::vector<int32_t>{0, 0, 0, 0, 512, 512, 512, 512, 513, 513, 513, 513}));
    // An enemy without a world object counts as within reach.
    hero_->Enemy = Record("CHA_WOLF");
    // Reach is worked out during the fill, so the new enemy shows only after another one; 512 then
    // gains 1.
    interface_.FillActionBar(ActionRequestArray());
    EXPECT_EQ(States()[4], 513);
}

TEST_F(ActionBarTest, AForgottenRecordTakesItsRequestOffTheBar) {
    DbObject* first = Record("INT_1");
    DbObject* second = Record("INT_2");
    ActionRequest aimed = RequestOf(second);
    // The record forgotten below is this request's target, not its action; that is enough to take
    // the request away.
    aimed.target = Record("ITM_Potion");
    interface_.FillActionBar(ListOf({RequestOf(first), aimed}));
    interface_.ForgetRecord(Record("ITM_Potion"));
    // Key 10 stands for slot 0 and key 11 for slot 1, so this presses the slot whose request has
    // gone.
    interface_.OnActionKey(11, 0);
    EXPECT_EQ(brain_->actionQueue.Count(), 0);
    // The other slot keeps its key.
    interface_.OnActionKey(10, 0);
    ASSERT_EQ(brain_->actionQueue.Count(), 1);
    EXPECT_EQ(brain_->actionQueue[0].action, first);

    RecordSet going;
    going.insert(first);
    interface_.ForgetRecords(going);
    // The earlier key press left its request in the queue; without this the last count would be 1
    // whatever the key did.
    CharacterActionQueue::ClearActionQueue(*hero_);
    interface_.OnActionKey(10, 0);
    EXPECT_EQ(brain_->actionQueue.Count(), 0);
}

TEST_F(ActionBarTest, TheUpdateChoosesByTheRelationToTheFocus) {
    // An enemy in focus: the four strike slots.
    auto* wolf = Record<DbMonster>("CHA_WOLF");
    hero_->Focus = wolf;
    interface_.UpdateActionBar();
    EXPECT_EQ(interface_.GetActionBarRequests().Count(), 4);
    // A lower bound rather than 256, since the selected strike slot carries 257.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_GE(States()[i], 256);
    // The player itself: nothing.
    hero_->Focus = hero_;
    interface_.UpdateActionBar();
    EXPECT_EQ(interface_.GetActionBarRequests().Count(), 0);
}

}  // namespace
