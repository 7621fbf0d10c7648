/*
 * Exercises character dialogs end to end: a contact pass over a guard's list of events and
 * dialogs, the choice and opening of a dialog, the rules for its availability, and the effects of
 * speaking it. The fixture supplies a hero, a guard and a few dialogs, and puts its own lambdas
 * behind the player interface links. Scripted events and conditions, the world objects and those
 * lambdas write into one shared log, so a comparison covers order as well as content. The log and
 * the in-dialog flag are file-scope state that lasts across calls, so a test that makes several
 * calls clears or accounts for earlier lines.
 */
#include "characters/dialogs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "characters/combat_brain.h"
#include "characters/player_record.h"
#include "characters/tests/character_fixture.h"
#include "characters/tests/event_logging_proxy.h"
#include "database/db_interface_base.h"
#include "database/db_logic.h"
#include "database/record_services.h"
#include "foundation/random.h"

namespace {

// What the world objects, the logic records and the interface were told.
std::vector<std::string> gLog;
// Answer given by the isInDialog link. The link lambdas capture nothing, so the state they use has
// to sit at file scope; SetUp puts this back to false so that no test inherits it.
bool gInDialog = false;

using characters_test::Name;

// A world object that writes down the events fired at it, with "$".
class LoggingProxy : public characters_test::EventLoggingProxy {
public:
    // Passes the shared log to the base class, so that fired events fall into sequence with the
    // lines of the scripted records.
    explicit LoggingProxy(DbObject* record) : EventLoggingProxy(gLog, record) {}
};

// An event whose test answers as set and which writes down its tests and
// firings.
class ScriptedEvent : public DbEvent {
public:
    ScriptedEvent(const char* id, bool passes) : passes_(passes) { SetId(test_support::A(id)); }
    // Logs before answering, so a refusal leaves a trace: an entry that is tested but not fired
    // shows one line, a skipped entry shows none.
    bool TestFor(DbCharacter* character) override {
        gLog.push_back(Name(this) + " tested for " + Name(character));
        return passes_;
    }
    bool FireFor(DbCharacter* character) override {
        gLog.push_back(Name(this) + " fired for " + Name(character));
        return true;
    }

private:
    bool passes_;
};

// A condition whose test answers as set and which writes down its firings.
class ScriptedCondition : public DbCondition {
public:
    ScriptedCondition(const char* id, bool holds) : holds_(holds) { SetId(test_support::A(id)); }
    // Unlike the event's test this writes no line, so a condition appears in an expected log only
    // when it fires.
    bool TestFor(DbCharacter*) override { return holds_; }
    bool FireFor(DbCharacter* character) override {
        gLog.push_back(Name(this) + " fired for " + Name(character));
        return true;
    }

private:
    bool holds_;
};

// The dialogs and scripted events are members, so record lists may point at them until the fixture
// is destroyed, which happens after TearDown.
class Dialogs : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        hero_ = Record<DbPlayer>("CHA_HERO");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        // The lines below dereference both records. A fatal failure here also keeps the test body
        // from running.
        ASSERT_TRUE(hero_ && guard_);
        hero_->SetProxy(new LoggingProxy(hero_));
        guard_->SetProxy(new LoggingProxy(guard_));
        hero_->Interface = &interface_;
        // Gives the guard's attitude room up to 1. The availability table shows that a range of
        // 0..0 already refuses an attitude of 0.1.
        for (DbDialog* d : {&first_, &second_, &spent_, &third_})
            d->AttitudeMax = 1.0f;
        first_.SetId(A("DLG_First"));
        second_.SetId(A("DLG_Second"));
        third_.SetId(A("DLG_Third"));
        spent_.SetId(A("DLG_Spent"));
        // It takes both flags to spend a dialog: IsOnce without WasTriggered, or WasTriggered
        // without IsOnce, leaves it available.
        spent_.IsOnce = 1;
        spent_.WasTriggered = 1;
        gLog.clear();
        gInDialog = false;
        PlayerInterfaceLinks& links = GetPlayerInterfaceLinks();
        links.isInDialog = [](DbObject*) { return gInDialog; };
        links.dialogOn = [](DbObject* interface, DbObject* dialog, DbObject* partner) {
            gLog.push_back(Name(interface) + " opens " + Name(dialog) + " with " + Name(partner));
        };
        interface_.SetId(A("UI_HERO"));
    }
    void TearDown() override {
        // The hero points at a member of this fixture, so the link is cut before the base class
        // does its own cleanup.
        hero_->Interface = nullptr;
        CharacterTest::TearDown();
    }

    // The guard's contact list; ranges and senses as given, the rest padded
    // as the after-create step pads them.
    void SetContacts(std::initializer_list<DbObject*> entries,
                     std::initializer_list<int32_t> ranges = {}) {
        // Three parallel columns: entry i goes with range i and filter i. They are replaced
        // together so that nothing from an earlier list lingers.
        guard_->OnPlayerContactEvents = Records(entries);
        guard_->OnPlayerContactRange = IntArray();
        guard_->OnPlayerContactFilter = AtomArray();
        for (int32_t range : ranges)
            *guard_->OnPlayerContactRange.AppendOne() = range;
        // No test passes a band above 4, so an entry padded with 4 is never dropped for its range.
        while (guard_->OnPlayerContactRange.Count() < guard_->OnPlayerContactEvents.Count())
            *guard_->OnPlayerContactRange.AppendOne() = 4;
        while (guard_->OnPlayerContactFilter.Count() < guard_->OnPlayerContactEvents.Count())
            *guard_->OnPlayerContactFilter.AppendOne() = A("none");
    }

    // Outlive every record that refers to them.
    DbInterfaceBase interface_;
    DbDialog first_;
    DbDialog second_;
    DbDialog third_;
    DbDialog spent_;
    ScriptedEvent near_{"EVT_Near", true};
    ScriptedEvent far_{"EVT_Far", true};
    ScriptedEvent refused_{"EVT_Refused", false};
    DbPlayer* hero_ = nullptr;
    DbCharacter* guard_ = nullptr;
};

// An entry takes part while the band is not above its range. With ranges 2 and 4, band 2 still
// reaches EVT_Near, band 3 drops it without even testing it, and band 4 still reaches EVT_Far.
TEST_F(Dialogs, ContactRangeKeepsAnEntryUpToItsBand) {
    SetContacts({&near_, &far_}, {2, 4});
    const struct {
        int32_t band;
        std::vector<std::string> log;
    } rows[] = {
        {0,
         {"EVT_Near tested for CHA_HERO", "EVT_Near fired for CHA_HERO",
          "EVT_Far tested for CHA_HERO", "EVT_Far fired for CHA_HERO"}},
        {2,
         {"EVT_Near tested for CHA_HERO", "EVT_Near fired for CHA_HERO",
          "EVT_Far tested for CHA_HERO", "EVT_Far fired for CHA_HERO"}},
        {3, {"EVT_Far tested for CHA_HERO", "EVT_Far fired for CHA_HERO"}},
        {4, {"EVT_Far tested for CHA_HERO", "EVT_Far fired for CHA_HERO"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.band);
        gLog.clear();
        CharacterDialogs::OnPlayerContact(*guard_, hero_, row.band);
        EXPECT_EQ(gLog, row.log);
    }
}

// The list is walked in order. EVT_Refused is tested but not fired, EVT_Near is tested and fired,
// DLG_Spent is passed over silently, and DLG_First opens. That ends the pass, so EVT_Far is not
// even tested and DLG_Second does not open.
TEST_F(Dialogs, TheFirstAvailableContactDialogBeginsAndEndsThePass) {
    SetContacts({&refused_, &near_, &spent_, &first_, &far_, &second_});
    // Both locks start at 1 so that the zeros checked at the end can only come from the dialog
    // beginning.
    hero_->LockDialog = 1;
    guard_->LockDialog = 1;
    CharacterDialogs::OnPlayerContact(*guard_, hero_, 1);
    const std::vector<std::string> expected = {
        "EVT_Refused tested for CHA_HERO",   "EVT_Near tested for CHA_HERO",
        "EVT_Near fired for CHA_HERO",       "CHA_HERO DIALOG BEGIN $=CHA_GUARD",
        "CHA_GUARD DIALOG BEGIN $=CHA_HERO", "UI_HERO opens DLG_First with CHA_GUARD",
    };
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(hero_->LockDialog, 0);
    EXPECT_EQ(guard_->LockDialog, 0);
}

// Combat, an open dialog and a locked contact suppress the dialog without stopping the pass:
// DLG_First is stepped over and EVT_Far behind it still fires.
TEST_F(Dialogs, APlayerInCombatOrInADialogOrALockedContactGetsEventsOnly) {
    SetContacts({&near_, &first_, &far_});
    const std::vector<std::string> eventsOnly = {
        "EVT_Near tested for CHA_HERO", "EVT_Near fired for CHA_HERO",
        "EVT_Far tested for CHA_HERO", "EVT_Far fired for CHA_HERO"};
    const std::vector<std::string> dialogOnly = {"CHA_HERO DIALOG BEGIN $=CHA_GUARD",
                                                 "CHA_GUARD DIALOG BEGIN $=CHA_HERO",
                                                 "UI_HERO opens DLG_First with CHA_GUARD"};
    const struct {
        const char* name;
        int32_t inCombat;
        bool inDialog;
        // Acts as two bits: 1 holds back dialogs, 2 holds back events, and 3 is both, which leaves
        // the log empty. A held-back event is not tested either.
        int32_t lockContact;
        std::vector<std::string> log;
    } rows[] = {
        {"in combat", 1, false, 0, eventsOnly},
        {"in a dialog", 0, true, 0, eventsOnly},
        {"dialogs locked", 0, false, 1, eventsOnly},
        {"events locked", 0, false, 2, dialogOnly},
        {"both locked", 0, false, 3, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gLog.clear();
        // Each row sets the three conditions anew, so that a state from the row before cannot
        // account for its result.
        GetCombatBrain(*hero_).inCombat = row.inCombat;
        gInDialog = row.inDialog;
        guard_->LockContact = row.lockContact;
        CharacterDialogs::OnPlayerContact(*guard_, hero_, 0);
        EXPECT_EQ(gLog, row.log);
    }
}

// Empties the columns that SetContacts has just padded. A missing range must not count as 0, or
// band 4 would drop both entries; instead each gives a test line and a firing line, four in total.
TEST_F(Dialogs, ContactColumnsShorterThanTheListKeepEveryBandAndAnySense) {
    SetContacts({&near_, &far_});
    guard_->OnPlayerContactRange = IntArray();
    guard_->OnPlayerContactFilter = AtomArray();
    CharacterDialogs::OnPlayerContact(*guard_, hero_, 4);
    EXPECT_EQ(gLog.size(), 4u);
}

// A null entry and a character in the list are passed over without ending the pass, so the event
// behind them still fires.
TEST_F(Dialogs, ContactSkipsEntriesThatAreNeitherEventsNorDialogs) {
    SetContacts({nullptr, guard_, &far_});
    CharacterDialogs::OnPlayerContact(*guard_, hero_, 0);
    const std::vector<std::string> expected = {"EVT_Far tested for CHA_HERO",
                                               "EVT_Far fired for CHA_HERO"};
    EXPECT_EQ(gLog, expected);
    // Without a player nothing is tested or fired. The log is not cleared in between, so an
    // unchanged log is the proof.
    CharacterDialogs::OnPlayerContact(*guard_, nullptr, 0);
    EXPECT_EQ(gLog, expected);
}

// Availability is settled before priority: DLG_Spent has the lowest value, 0, but cannot be
// spoken, so the lowest that counts is 1. DLG_Second and DLG_Third share it, while DLG_First with
// 3 is never drawn.
TEST_F(Dialogs, StartDialogDrawsAmongTheAvailableDialogsOfTheLowestPriority) {
    first_.Priority = 3;
    second_.Priority = 1;
    third_.Priority = 1;
    spent_.Priority = 0;
    const RecordArray list = Records({&first_, &spent_, &second_, guard_, &third_});
    std::set<DbDialog*> picked;
    // A fixed seed makes the 64 draws repeatable. That is plenty for both candidates to turn up,
    // and the set drops the repeats.
    SeedRandom(7);
    for (int draw = 0; draw < 64; ++draw) {
        picked.insert(CharacterDialogs::StartDialog(*hero_, list, guard_));
    }
    EXPECT_EQ(picked, (std::set<DbDialog*>{&second_, &third_}));
}

// A single entry is still checked for being an available dialog, but its priority has nothing to
// compete with, so 9 is as good as any. Lists with no usable entry give null.
TEST_F(Dialogs, StartDialogOnShortListsAndWithoutAvailableDialogs) {
    first_.Priority = 9;
    const struct {
        const char* name;
        RecordArray list;
        DbDialog* expected;
    } rows[] = {
        {"empty", RecordArray(), nullptr},
        {"one available, its priority unread", Records({&first_}), &first_},
        {"one spent", Records({&spent_}), nullptr},
        {"one that is not a dialog", Records({guard_}), nullptr},
        {"one missing", Records({nullptr}), nullptr},
        {"none available", Records({&spent_, guard_, nullptr}), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CharacterDialogs::StartDialog(*hero_, row.list, guard_), row.expected);
    }
    // The same one-entry list that gave DLG_First above gives null once there is no partner.
    EXPECT_EQ(CharacterDialogs::StartDialog(*hero_, Records({&first_}), nullptr), nullptr);
}

// The partner here is a dialog, not a character, so the call has no effect: no event is logged and
// the lock stays at 1.
TEST_F(Dialogs, BeginDialogNeedsACharacterPartnerAndOpensOnlyAPlayersInterface) {
    hero_->LockDialog = 1;
    CharacterDialogs::BeginDialog(*hero_, &first_, &second_);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(hero_->LockDialog, 1);

    // With the guard as the one who begins, both sides get their event, the beginner first, and
    // the hero's lock is released. The hero's interface stays shut because he is only the partner
    // here.
    CharacterDialogs::BeginDialog(*guard_, &first_, hero_);
    const std::vector<std::string> expected = {"CHA_GUARD DIALOG BEGIN $=CHA_HERO",
                                               "CHA_HERO DIALOG BEGIN $=CHA_GUARD"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(hero_->LockDialog, 0);
}

// The attitude range includes its ends, so 0 fits 0..0. EVT_No placed as the condition is ignored
// because it is an event, so its refusal does not count; among the triggered events the same
// record blocks the dialog. The guard among those events is ignored too.
TEST_F(Dialogs, AvailabilityByOnceAttitudeConditionAndTriggeredEvents) {
    ScriptedCondition holds{"CND_Holds", true};
    ScriptedCondition fails{"CND_Fails", false};
    ScriptedEvent refused{"EVT_No", false};
    ScriptedEvent passes{"EVT_Yes", true};
    const struct {
        const char* name;
        float min, max, attitude;
        int32_t once, triggered;
        DbObject* condition;
        RecordArray events;
        bool available;
    } rows[] = {
        {"attitude exactly 0 in 0..0", 0.0f, 0.0f, 0.0f, 0, 0, nullptr, {}, true},
        {"attitude 0.1 outside 0..0", 0.0f, 0.0f, 0.1f, 0, 0, nullptr, {}, false},
        {"attitude below the range", -0.5f, 0.5f, -0.6f, 0, 0, nullptr, {}, false},
        {"once, not yet spoken", 0.0f, 0.0f, 0.0f, 1, 0, nullptr, {}, true},
        {"once, spoken", 0.0f, 0.0f, 0.0f, 1, 1, nullptr, {}, false},
        {"spoken, not once", 0.0f, 0.0f, 0.0f, 0, 1, nullptr, {}, true},
        {"condition holds", 0.0f, 0.0f, 0.0f, 0, 0, &holds, {}, true},
        {"condition fails", 0.0f, 0.0f, 0.0f, 0, 0, &fails, {}, false},
        {"a condition that is not a condition", 0.0f, 0.0f, 0.0f, 0, 0, &refused, {}, true},
        {"every event passes", 0.0f, 0.0f, 0.0f, 0, 0, nullptr, Records({&passes, guard_}), true},
        {"one event refuses", 0.0f, 0.0f, 0.0f, 0, 0, nullptr, Records({&passes, &refused}), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new dialog for each row, so no field can leak from one case into the next. The records
        // it points at are declared before the loop and outlive it.
        DbDialog dialog;
        dialog.AttitudeMin = row.min;
        dialog.AttitudeMax = row.max;
        dialog.IsOnce = row.once;
        dialog.WasTriggered = row.triggered;
        dialog.Condition = row.condition;
        dialog.TriggeredEvents = row.events;
        guard_->AttitudeTowardPlayers = row.attitude;
        EXPECT_EQ(DialogRecord::IsAvailable(dialog, hero_, guard_), row.available);
    }
    // Without a partner the answer is false.
    EXPECT_FALSE(DialogRecord::IsAvailable(first_, hero_, nullptr));
}

// Trigger fires the condition first and then the events in list order, passing over the guard and
// the null entry. Neither is tested again, so the log holds two firings and no test line.
TEST_F(Dialogs, SpeakingADialogMovesTheSpeakersAttitudeAndFiresItsLogicRecords) {
    ScriptedCondition condition{"CND_Asked", true};
    ScriptedEvent told{"EVT_Told", true};
    DbDialog dialog;
    dialog.IsOnce = 1;
    dialog.AttitudeGain = -0.25f;
    dialog.Condition = &condition;
    dialog.TriggeredEvents = Records({guard_, &told, nullptr});
    // With Manipulation at 0 the guard's attitude moves by exactly AttitudeGain, from 0 to -0.25.
    // The hero also starts at 0, which shows that his own value stays put.
    hero_->Manipulation = 0.0f;
    guard_->AttitudeTowardPlayers = 0.0f;
    hero_->AttitudeTowardPlayers = 0.0f;
    ASSERT_TRUE(DialogRecord::IsAvailable(dialog, hero_, guard_));
    // The availability check above has tested EVT_Told, which wrote a line of its own.
    gLog.clear();

    DialogRecord::Trigger(dialog, hero_, guard_);
    const std::vector<std::string> expected = {"CND_Asked fired for CHA_HERO",
                                               "EVT_Told fired for CHA_HERO"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(dialog.WasTriggered, 1);
    EXPECT_FLOAT_EQ(guard_->AttitudeTowardPlayers, -0.25f);
    EXPECT_FLOAT_EQ(hero_->AttitudeTowardPlayers, 0.0f);
    // Now that WasTriggered is 1, IsOnce alone is enough to rule the dialog out.
    EXPECT_FALSE(DialogRecord::IsAvailable(dialog, hero_, guard_));
}

// Answers sit in numbered fields 0 to 7, and both ends are filled here to catch a range that is
// off by one.
TEST_F(Dialogs, AnswersZeroToSevenAndNothingOutside) {
    DbDialog dialog;
    EXPECT_TRUE(DialogRecord::HasNoAnswer(dialog));
    dialog.Answer_STR_0 = A("ANS_Yes");
    dialog.AnswerDirections_0 = Records({&first_});
    dialog.Answer_STR_7 = A("ANS_Bye");
    dialog.AnswerDirections_7 = Records({&second_, &third_});
    EXPECT_FALSE(DialogRecord::HasNoAnswer(dialog));

    // Starts with a valid value, so a call that left the output untouched would be noticed.
    Atom text = A("stale");
    RecordArray answer = DialogRecord::GetAnswer(dialog, 0, text);
    EXPECT_EQ(text, A("ANS_Yes"));
    // The directions come back sharing the dialog's own array, so changing them may reach the
    // record.
    EXPECT_TRUE(answer.SharesWith(dialog.AnswerDirections_0));
    answer = DialogRecord::GetAnswer(dialog, 7, text);
    EXPECT_EQ(text, A("ANS_Bye"));
    EXPECT_EQ(answer.Count(), 2);
    // The text still held ANS_Bye from slot 7; an empty slot has to overwrite it with an invalid
    // atom rather than leave it.
    answer = DialogRecord::GetAnswer(dialog, 3, text);
    EXPECT_FALSE(text.IsValid());
    EXPECT_EQ(answer.Count(), 0);
    // One step below the range, one step above it, and far beyond. The text is made stale again
    // each time because the previous call has cleared it.
    for (int32_t outside : {-1, 8, 1000}) {
        text = A("stale");
        EXPECT_EQ(DialogRecord::GetAnswer(dialog, outside, text).Count(), 0);
        EXPECT_FALSE(text.IsValid());
    }
}

}  // namespace
