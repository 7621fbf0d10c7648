// Interactions: when they are shown, greyed and offered, what performing one
// fires, and when the performer must walk to the target first.

#include <map>
#include <string>
#include <vector>

#include "characters/interaction_requests.h"
#include "characters/interactions.h"
#include "characters/tests/actor_proxy.h"
#include "characters/tests/brain_fixture.h"
#include "database/db_logic.h"

namespace {

using characters_test::PlaceActor;

// Which logic records hold, and the order in which they were fired.
std::map<std::string, bool> holds;
std::vector<std::string> fired;

// A record missing from the map counts as holding, so a test names only what should fail. With
// holds = {{"CND_Able", false}}, CND_Seen and EVT_Ring still pass.
bool Holds(DbObject& record) {
    auto found = holds.find(AtomTable::Text(record.Id()));
    return found == holds.end() || found->second;
}

// Fixture that swaps the shared logic hooks for ones that answer from holds and append to fired,
// so a test can set each outcome and read back the firing order.
class InteractionsTest : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        // Saved ahead of the ASSERT below: TearDown runs even when SetUp fails there, and it must
        // have the real hooks to put back.
        savedLogic_ = GetLogicRecordHooks();
        // Both containers live at namespace scope and outlast a single test, so leftovers from the
        // previous one would change the results.
        holds.clear();
        fired.clear();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"INT_Open", "interaction"},
            {"Run", "action_move"},
            {"CND_Seen", "condition"},
            {"CND_Able", "condition"},
            {"EVT_Ring", "event"},
            {"PRP_Chest", "prop"},
        }));
        LogicRecordHooks& logic = GetLogicRecordHooks();
        logic.conditionTestFor = [](DbCondition& record, DbCharacter*) { return Holds(record); };
        logic.eventTestFor = [](DbEvent& record, DbCharacter*) { return Holds(record); };
        // The fire hooks don't consult holds. A record absent from fired was therefore stopped
        // before firing, not by the hook itself.
        logic.conditionFire = [](DbCondition& record, DbCharacter*) {
            fired.push_back(AtomTable::Text(record.Id()));
            return true;
        };
        logic.eventFire = [](DbEvent& record, DbCharacter*) {
            fired.push_back(AtomTable::Text(record.Id()));
            return true;
        };
        // Every test starts with both conditions set and no event added, so a successful Perform
        // fires two records.
        open_ = Record<DbInteraction>("INT_Open");
        open_->ConditionVisibility = Record("CND_Seen");
        open_->Condition = Record("CND_Able");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        yard_ = Record("LOC_YARD");
        hero_->Location = yard_;
        PlaceActor(hero_, Vec3());
        // At 500 the guard lies far beyond the reach of 50 that the walking test uses.
        PlaceActor(guard_, Vec3(500, 0, 0));
    }
    void TearDown() override {
        GetLogicRecordHooks() = savedLogic_;
        BrainTest::TearDown();
    }

    // Builds a fresh request for each call, because Perform writes progress into the one it is
    // given. Tests where distance should not matter pass a reach of -1; even the guard at 500 is
    // then acted on.
    ActionRequest On(DbObject* target, float reach) {
        ActionRequest request = RequestOf(open_);
        request.target = target;
        request.reach = reach;
        return request;
    }

    DbInteraction* open_ = nullptr;
    DbCharacter* guard_ = nullptr;
    DbObject* yard_ = nullptr;

private:
    LogicRecordHooks savedLogic_;
};

TEST_F(InteractionsTest, VisibleGreyedAndAvailableFollowTheLogicRecords) {
    // The three answers are separate. A hidden interaction still counts as available, a failing
    // Condition both greys it and makes it unavailable, and a failing event makes it unavailable
    // without greying it.
    const struct {
        const char* name;
        bool seen, able, ring;
        bool visible, grayed, available;
    } cases[] = {
        {"all hold", true, true, true, true, false, true},
        {"hidden", false, true, true, false, false, true},
        {"greyed", true, false, true, true, true, false},
        {"an event that fails", true, true, false, true, false, false},
    };
    *open_->Events.AppendOne() = Record("EVT_Ring");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assignment replaces the whole map, so no case inherits a value from the one before.
        holds = {{"CND_Seen", c.seen}, {"CND_Able", c.able}, {"EVT_Ring", c.ring}};
        EXPECT_EQ(InteractionRecord::IsVisible(*open_, hero_), c.visible);
        EXPECT_EQ(InteractionRecord::IsGrayed(*open_, hero_), c.grayed);
        EXPECT_EQ(InteractionRecord::IsAvailable(*open_, hero_), c.available);
    }
    // References that are no logic records count as absent.
    holds = {{"CND_Seen", false}, {"CND_Able", false}};
    // A prop stands in for the visibility condition and for the event. The false entries in holds
    // would hide and grey the interaction if the two conditions were still consulted.
    open_->ConditionVisibility = Record("PRP_Chest");
    open_->Condition = nullptr;
    open_->Events = Records({Record("PRP_Chest")});
    EXPECT_TRUE(InteractionRecord::IsVisible(*open_, hero_));
    EXPECT_FALSE(InteractionRecord::IsGrayed(*open_, hero_));
    EXPECT_TRUE(InteractionRecord::IsAvailable(*open_, hero_));
    EXPECT_EQ(InteractionRecord::MaxEventCost(*open_, hero_), 0);
    EXPECT_FALSE(InteractionRecord::IsAnyEventOutOfTime(*open_, hero_));
}

TEST_F(InteractionsTest, PerformingFiresTheConditionsAndOneEvent) {
    // With no events the two conditions still fire, in order.
    ActionRequest request = On(nullptr, -1.0f);
    open_->Perform(hero_, request);
    // Condition fires before ConditionVisibility; comparing the whole vector also rules out extra
    // firings.
    EXPECT_EQ(fired, (std::vector<std::string>{"CND_Able", "CND_Seen"}));
    // Progress of 100 with no routine running means that the interaction finished within a single
    // call.
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
    EXPECT_EQ(request.routineRunning, 0);

    fired.clear();
    *open_->Events.AppendOne() = Record("EVT_Ring");
    request = On(nullptr, -1.0f);
    open_->Perform(hero_, request);
    EXPECT_EQ(fired, (std::vector<std::string>{"CND_Able", "CND_Seen", "EVT_Ring"}));

    // A condition that fails ends it silently.
    fired.clear();
    holds = {{"CND_Able", false}};
    request = On(nullptr, -1.0f);
    open_->Perform(hero_, request);
    // CND_Seen still holds by default yet is not fired either, so one failing condition holds back
    // the whole set.
    EXPECT_TRUE(fired.empty());
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
}

TEST_F(InteractionsTest, TheOwnLocationNeedsNoWalkAFarTargetDoes) {
    // The yard has no world object: as a target it is never in reach, but the
    // performer stands in it.
    ActionRequest copy = On(yard_, 50.0f);
    // GetPrerequisite rewrites the request it receives, hence the separate copy. An empty result
    // means that nothing has to be done first.
    open_->GetPrerequisite(hero_, copy);
    EXPECT_TRUE(copy.IsEmpty());
    ActionRequest request = On(yard_, 50.0f);
    open_->Perform(hero_, request);
    EXPECT_EQ(fired.size(), 2u);

    fired.clear();
    copy = On(guard_, 50.0f);
    open_->GetPrerequisite(hero_, copy);
    // For the distant guard the copy becomes a Run towards him, Run being the action_move record
    // defined in SetUp.
    EXPECT_EQ(copy.action, Record("Run"));
    EXPECT_EQ(copy.target, guard_);
    request = On(guard_, 50.0f);
    open_->Perform(hero_, request);
    EXPECT_TRUE(fired.empty());  // out of reach
    // Progress reaches 100 here although nothing fired, so it marks the end of the attempt, not
    // its success; only fired tells the two apart.
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
}

TEST_F(InteractionsTest, UnlockOpensOnlyAProp) {
    open_->PropInteraction = A("unlock");
    DbProp* chest = Instance<DbProp>("PRP_Chest");
    chest->SetProxy(new world::RecordProxy<DbProp>(chest));
    chest->IsLocked = 1;
    ActionRequest request = On(chest, -1.0f);
    open_->Perform(hero_, request);
    EXPECT_EQ(chest->IsLocked, 0);

    // Opening the chest has already fired both conditions; without this reset the count below
    // would include them.
    fired.clear();
    request = On(guard_, -1.0f);
    open_->Perform(hero_, request);
    EXPECT_EQ(fired.size(), 2u);  // fired, nothing to unlock
}

}  // namespace
