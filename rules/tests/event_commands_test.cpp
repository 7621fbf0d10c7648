/*
 * Runs word lists through the event command interpreter and compares what reaches the world with
 * an expected trace. Recording hooks and record proxies append their lines to one shared list, so
 * the order of the effects is checked along with their content. The fixture saves the hook tables
 * before replacing entries in them and puts them back afterwards. Table tests clear the trace, run
 * one list for a chosen context character and compare the whole trace; others read the game's lock
 * fields or call the place resolver directly.
 */
#include "rules/event_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/db_item.h"
#include "database/record_services.h"
#include "rules/location_rules.h"
#include "rules/logic_events.h"
#include "rules/tests/logic_fixture.h"

namespace {

using logic_test::A;
using logic_test::Record;

using Trace = std::vector<std::string>;

std::string Name(const DbObject* record) {
    // A null record becomes "-", so an expected trace can state that a command passed no target.
    return record ? record->Id().Text() : "-";
}

// What the commands did, one line each.
Trace& Done() {
    // One list for the whole program, because hooks and proxies reach it without being handed a
    // pointer. It outlives each test, so SetUp and the table loops have to clear it.
    static Trace done;
    return done;
}

// A world object that writes down the events fired at it (with "$"), the
// spots taken and the commands run. A record may react to an event (a
// script taking the walk over).
class CommandProxy : public RecordProxy {
public:
    explicit CommandProxy(DbObject* record) : record_(record) {}
    void SetVarReference(Atom name, DbObject* record) override {
        // Other variables are dropped. The value stays until the next write, so a "$=-" expected
        // after a row that set LOC_B proves that the command writes null too.
        if (name.IsText("$")) dollar_ = record;
    }
    bool FireEvent(Atom event, Atom param, float) override {
        // The line is written before onEvent runs, so it shows "$" as the command left it for the
        // event.
        Done().push_back(Name(record_) + " event " + event.Text() + " " + param.Text() +
                         " $=" + Name(dollar_));
        if (onEvent) onEvent();
        return true;
    }
    void TakeFreeSpot(Atom group, Atom name) override {
        // An invalid group prints as "-", which keeps a spot without a group apart from one in the
        // record's own group.
        Done().push_back(Name(record_) + " spot " + (group.IsValid() ? group.Text() : "-") + " " +
                         name.Text());
    }
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t) override {
        std::string line = Name(record_) + " run " + word.Text() + " " + subWord.Text();
        for (const TypedValue& value : arguments)
            line += std::string(" ") + value.ToAtom().Text();
        Done().push_back(line);
        return true;
    }
    // A plain function pointer cannot carry captures, so a reaction has to look up its records by
    // id.
    void (*onEvent)() = nullptr;

private:
    DbObject* record_;
    DbObject* dollar_ = nullptr;
};

// Every call installs a fresh proxy with no reaction and a null "$". The takeover test calls it a
// second time to get rid of its script; the returned pointer is for setting onEvent.
CommandProxy* GiveProxy(DbObject* record) {
    auto* proxy = new CommandProxy(record);
    record->SetProxy(proxy);
    return proxy;
}

// The words of a command list, "." included.
AtomArray Words(std::initializer_list<const char*> texts) {
    AtomArray words;
    for (const char* text : texts)
        *words.AppendOne() = A(text);
    return words;
}

class EventCommandsTest : public logic_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Saved before the first ASSERT: gtest calls TearDown even after a fatal failure in SetUp,
        // and TearDown would otherwise write empty tables over the real hooks.
        savedCharacterHooks_ = GetCharacterRecordHooks();
        savedRecordServices_ = GetRecordServices();
        savedLinks_ = GetCommandLinks();
        savedPlaces_ = GetPlaceRecordHooks();
        Done().clear();
        // Pairs of record id and family. Two ids share "trinket", so a command naming the family
        // can match more than one item.
        ASSERT_TRUE(test_support::DefineTemplates({
            {"EVT_GO", "event"},
            {"CHA_GUARD", "character"},
            {"LOC_A", "location"},
            {"LOC_B", "location"},
            {"LOC_C", "location"},
            {"ITM_ROPE", "trinket"},
            {"ITM_LAMP", "trinket"},
            {"EXT_GATE", "exit"},
        }));
        event_ = Record<DbEvent>("EVT_GO");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        ASSERT_TRUE(event_ && guard_);
        event_->STR_JournalAddText = A("TXT_Locked");
        // Guard and hero stand in different places, so a trace shows whose location was used:
        // LOC_A comes from the context hero, LOC_C from the guard itself.
        guard_->Location = Record("LOC_C");
        hero_->Location = Record("LOC_A");

        // The hooks only note the call and move nothing, so all rows of a table start from the
        // same positions and item lists.
        GetCharacterRecordHooks().travel = [](DbCharacter& character, DbObject* target) {
            Done().push_back(Name(&character) + " travel " + Name(target));
        };
        GetRecordServices().moveItem = [](DbItem* item, DbObject* holder) {
            Done().push_back(Name(item) + " move " + Name(holder));
        };
        CommandLinks& links = GetCommandLinks();
        links.setQuestRole = [](DbCharacter* character, Atom role, DbObject* target) {
            Done().push_back(Name(character) + " role " + (role.IsValid() ? role.Text() : "-") +
                             " " + Name(target));
        };
        links.clearQuestRole = [](DbCharacter* character) {
            Done().push_back(Name(character) + " return");
        };
    }
    void TearDown() override {
        GetCharacterRecordHooks() = savedCharacterHooks_;
        GetRecordServices() = savedRecordServices_;
        GetCommandLinks() = savedLinks_;
        GetPlaceRecordHooks() = savedPlaces_;
        LogicTest::TearDown();
    }

    // Calls the interpreter directly, without Fire and its conditions. A null context acts as a
    // firing for no character.
    void Run(std::initializer_list<const char*> words, DbCharacter* context) {
        event_->Command = Words(words);
        EventCommands::RunCommands(*event_, context);
    }

    CharacterRecordHooks savedCharacterHooks_;
    RecordServices savedRecordServices_;
    CommandLinks savedLinks_;
    // SetUp leaves this table alone, but it is saved as well because a test may install location
    // rules over it.
    PlaceRecordHooks savedPlaces_;
    DbEvent* event_ = nullptr;
    DbCharacter* guard_ = nullptr;
};

TEST_F(EventCommandsTest, LockStartsFromAnEmptyLockEveryTime) {
    struct Case {
        std::initializer_list<const char*> words;
        int32_t lockTime;
        Trace lockSpace;
        const char* journal;
    };
    const Case cases[] = {
        {{"lock"}, 0, {}, "TXT_Locked"},
        {{"lock", "time"}, 1, {}, "TXT_Locked"},
        // Names of other families and repeats are not added.
        {{"lock", "LOC_A", "CHA_GUARD", "LOC_B", "LOC_A", "NO_SUCH"},
         0,
         {"LOC_A", "LOC_B"},
         "TXT_Locked"},
        {{"unlock"}, 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.words.begin());
        // Each field starts with a value that no row expects back, so a lock that merely added to
        // the old one would show. LOC_C is named in no row and must be gone; in the third row the
        // character, the repeat and the unknown name drop out, leaving two locations.
        game_->LockTime = 1;
        game_->LockSpace = RecordArray();
        *game_->LockSpace.AppendOne() = Record("LOC_C");
        game_->LockJournal = A("TXT_Old");
        Run(c.words, hero_);
        EXPECT_EQ(game_->LockTime, c.lockTime);
        Trace space;
        for (DbObject* location : game_->LockSpace)
            space.push_back(Name(location));
        EXPECT_EQ(space, c.lockSpace);
        EXPECT_EQ(std::string(AtomTable::Text(game_->LockJournal)), c.journal);
    }
}

// The travel lock the command sets closes the exits into other locations.
TEST_F(EventCommandsTest, ALockToTwoLocationsClosesTheExitsToAThird) {
    InstallLocationRules();
    auto* gate = Record<DbExit>("EXT_GATE");
    gate->TimeFlags = 15;
    gate->Destination = Record("LOC_C");
    // Open before the lock, so the later refusal can only come from the command.
    EXPECT_FALSE(gate->IsBlockedFor(hero_));
    Run({"lock", "LOC_A", "LOC_B"}, hero_);
    EXPECT_TRUE(gate->IsBlockedFor(hero_));
    gate->Destination = Record("LOC_B");
    EXPECT_FALSE(gate->IsBlockedFor(hero_));
    Run({"unlock"}, hero_);
    // Back to the destination that was refused, so it is the unlock that opens the gate.
    gate->Destination = Record("LOC_C");
    EXPECT_FALSE(gate->IsBlockedFor(hero_));
}

// The event comes first, then the role, then the spot. After the place one word is the role, a
// second is a spot in the guard's own group, and with three the middle one names the group;
// further words are ignored. The event's parameter is group, colon and spot name, so without a
// spot it reads "CHA_GUARD:". When the place resolves to nothing the event sees a null "$", yet
// the role is given with the guard's own LOC_C.
TEST_F(EventCommandsTest, NpcGoFiresGoEventThenGivesTheRoleAndTheSpot) {
    GiveProxy(guard_);
    struct Case {
        std::initializer_list<const char*> words;
        DbCharacter* context;
        Trace done;
    };
    const Case cases[] = {
        // From a global firing "here" is no place: the guard stays where it is.
        {{"npc", "CHA_GUARD", "go", "here", "guard"},
         nullptr,
         {"CHA_GUARD event GO:EVENT CHA_GUARD: $=-", "CHA_GUARD role guard LOC_C"}},
        {{"npc", "CHA_GUARD", "go", "here"},
         hero_,
         {"CHA_GUARD event GO:EVENT CHA_GUARD: $=LOC_A", "CHA_GUARD role - LOC_A"}},
        {{"npc", "CHA_GUARD", "go", "LOC_B", "watch", "gate"},
         hero_,
         {"CHA_GUARD event GO:EVENT CHA_GUARD:gate $=LOC_B", "CHA_GUARD role watch LOC_B",
          "CHA_GUARD spot CHA_GUARD gate"}},
        {{"npc", "CHA_GUARD", "go", "there", "watch", "POSTS", "gate", "ignored"},
         hero_,
         {"CHA_GUARD event GO:EVENT POSTS:gate $=-", "CHA_GUARD role watch LOC_C",
          "CHA_GUARD spot POSTS gate"}},
        {{"npc", "CHA_GUARD", "return"}, hero_, {"CHA_GUARD return"}},
        // Short, of another verb, or not a character: nothing.
        {{"npc", "CHA_GUARD", "go"}, hero_, {}},
        {{"npc", "CHA_GUARD", "stay", "LOC_B"}, hero_, {}},
        {{"npc", "LOC_A", "go", "LOC_B"}, hero_, {}},
        {{"npc", "NO_SUCH", "return"}, hero_, {}},
    };
    for (const Case& c : cases) {
        // Many rows begin with the same word, so the failure message prints the whole list.
        SCOPED_TRACE(testing::PrintToString(std::vector<const char*>(c.words)));
        Done().clear();
        Run(c.words, c.context);
        EXPECT_EQ(Done(), c.done);
    }
}

TEST_F(EventCommandsTest, ANpcScriptThatSetsTheTakeoverBitWalksByItself) {
    // The reaction runs inside FireEvent, between the event and the role, which is where the
    // command has to look at the bit again.
    GiveProxy(guard_)->onEvent = [] {
        Record<DbCharacter>("CHA_GUARD")->LockWaypt |= EventCommands::kEventGoTakeover;
    };
    // The bit is already set, and bit 1 rides along. The command clears the takeover bit, the
    // script sets it again, and the walk stops after the event. In the second run nothing sets it,
    // so 1 is left: other bits survive the clearing.
    guard_->LockWaypt = EventCommands::kEventGoTakeover | 1;
    Run({"npc", "CHA_GUARD", "go", "LOC_B", "watch", "gate"}, hero_);
    EXPECT_EQ(Done(), (Trace{"CHA_GUARD event GO:EVENT CHA_GUARD:gate $=LOC_B"}));
    // Without the script the bit is cleared before the event: the walk goes on.
    Done().clear();
    GiveProxy(guard_);
    Run({"npc", "CHA_GUARD", "go", "LOC_B", "watch", "gate"}, hero_);
    EXPECT_EQ(guard_->LockWaypt, 1);
    EXPECT_EQ(Done().size(), 3u);
}

TEST_F(EventCommandsTest, ItemsMoveToThePlaceAndTheirSpot) {
    auto* rope = Record("ITM_ROPE");
    auto* lamp = Record("ITM_LAMP");
    GiveProxy(rope);
    GiveProxy(lamp);
    // The same two items lie in LOC_B and in the hero's inventory, so one setup serves both the
    // "item" and the "player item" rows.
    auto* yard = Record<DbLocation>("LOC_B");
    *yard->Items.AppendOne() = rope;
    *yard->Items.AppendOne() = guard_;  // not an item: skipped
    *yard->Items.AppendOne() = lamp;
    *hero_->Inventory.AppendOne() = rope;
    *hero_->Inventory.AppendOne() = lamp;
    struct Case {
        std::initializer_list<const char*> words;
        Trace done;
    };
    // "them" hands the item to the context character. A location in the item's position moves what
    // lies in it, in list order. One spot word gives the item's own id as group after "item", but
    // no group after "player item".
    const Case cases[] = {
        // "there": the item stays where it is and takes the spot in its own group.
        {{"item", "ITM_ROPE", "go", "there", "hook"}, {"ITM_ROPE spot ITM_ROPE hook"}},
        {{"item", "ITM_ROPE", "go", "here", "SHELF", "hook"},
         {"ITM_ROPE move LOC_A", "ITM_ROPE spot SHELF hook"}},
        {{"item", "ITM_ROPE", "go", "them"}, {"ITM_ROPE move CHA_HERO"}},
        {{"item", "LOC_B", "go", "LOC_C"}, {"ITM_ROPE move LOC_C", "ITM_LAMP move LOC_C"}},
        {{"item", "ITM_ROPE", "take", "LOC_C"}, {}},
        {{"item", "CHA_GUARD", "go", "LOC_C"}, {}},
        // The player's items of a kind, id or family; without a place nothing.
        {{"player", "item", "ITM_LAMP", "go", "LOC_C", "hook"},
         {"ITM_LAMP move LOC_C", "ITM_LAMP spot - hook"}},
        {{"player", "item", "trinket", "go", "LOC_C"},
         {"ITM_ROPE move LOC_C", "ITM_LAMP move LOC_C"}},
        {{"player", "item", "trinket", "go", "there", "hook"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<const char*>(c.words)));
        Done().clear();
        Run(c.words, hero_);
        EXPECT_EQ(Done(), c.done);
    }
}

TEST_F(EventCommandsTest, PlayerGoNeedsASpotAndAContext) {
    GiveProxy(hero_);
    struct Case {
        std::initializer_list<const char*> words;
        DbCharacter* context;
        Trace done;
    };
    // Without a spot word even the travel is left out. With a single one the group is the literal
    // word "player", not the hero's id; with two the first is the group.
    const Case cases[] = {
        {{"player", "go", "LOC_B"}, hero_, {}},
        {{"player", "go", "LOC_B", "door"}, nullptr, {}},
        {{"player", "go", "LOC_B", "door"},
         hero_,
         {"CHA_HERO travel LOC_B", "CHA_HERO spot player door"}},
        {{"player", "go", "LOC_B", "EXITS", "door"},
         hero_,
         {"CHA_HERO travel LOC_B", "CHA_HERO spot EXITS door"}},
        // Not a location: no travel, the spot is still taken.
        {{"player", "go", "ITM_ROPE", "door"}, hero_, {"CHA_HERO spot player door"}},
        {{"player", "run", "LOC_B", "door"}, hero_, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<const char*>(c.words)));
        Done().clear();
        Run(c.words, c.context);
        EXPECT_EQ(Done(), c.done);
    }
}

TEST_F(EventCommandsTest, BranchAndInvokeReachTheWorldObjects) {
    // Each possible target records, so an empty trace means that no record was reached, not that
    // one kept quiet.
    GiveProxy(event_);
    GiveProxy(hero_);
    GiveProxy(guard_);
    struct Case {
        std::initializer_list<const char*> words;
        Trace done;
    };
    // The word count picks the form of "branch": two words fire EVENT at the running event, three
    // fire EVENT at a named record, four or more also name the event, and the surplus is ignored.
    // "$" is the context hero in each. "invoke" needs a target and two command words; what follows
    // becomes arguments.
    const Case cases[] = {
        {{"branch", "open"}, {"EVT_GO event EVENT open $=CHA_HERO"}},
        {{"branch", "CHA_GUARD", "open"}, {"CHA_GUARD event EVENT open $=CHA_HERO"}},
        // The three-word form names a record: there is no record "player".
        {{"branch", "player", "open"}, {}},
        {{"branch", "player", "WAKE", "up", "more"}, {"CHA_HERO event WAKE up $=CHA_HERO"}},
        {{"branch", "CHA_GUARD", "WAKE", "up"}, {"CHA_GUARD event WAKE up $=CHA_HERO"}},
        {{"branch"}, {}},
        {{"invoke", "player", "LIST", "Set", "a", "b"}, {"CHA_HERO run LIST Set a b"}},
        {{"invoke", "CHA_GUARD", "SYSTEM", "Reset"}, {"CHA_GUARD run SYSTEM Reset"}},
        {{"invoke", "CHA_GUARD", "SYSTEM"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<const char*>(c.words)));
        Done().clear();
        Run(c.words, hero_);
        EXPECT_EQ(Done(), c.done);
    }
}

TEST_F(EventCommandsTest, StatementsAreSplitAtDotsAndEmptyOnesSkipped) {
    GiveProxy(event_);
    // Leading, doubled and trailing dots make empty statements. The unknown verb "say" leaves no
    // line and does not keep the next statement from running.
    Run({".", "branch", "one", ".", ".", "say", "nothing", ".", "branch", "two", "."}, hero_);
    EXPECT_EQ(Done(),
              (Trace{"EVT_GO event EVENT one $=CHA_HERO", "EVT_GO event EVENT two $=CHA_HERO"}));
}

// A firing runs the list with the character it fired for.
TEST_F(EventCommandsTest, FiringAnEventRunsItsCommands) {
    GiveProxy(guard_);
    event_->Command = Words({"npc", "CHA_GUARD", "go", "here", "guard", ".", "lock", "time"});
    event_->OnCreated();
    ASSERT_TRUE(event_->Fire());
    EXPECT_EQ(game_->LockTime, 1);
    // Fire has no character here, so "here" gives no place: "$" is null and the role falls back to
    // the guard's LOC_C.
    Trace expected = {"CHA_GUARD event GO:EVENT CHA_GUARD: $=-", "CHA_GUARD role guard LOC_C"};
    // Searched line by line, so other lines written during the firing do no harm; the order of the
    // two is not checked.
    for (const std::string& line : expected)
        EXPECT_NE(std::find(Done().begin(), Done().end(), line), Done().end()) << line;
}

TEST(ResolveCommandPlace, ReadsThePlaceAndTheSpotWords) {
    // "there" resolves to no place, so no records are needed. The same array serves all calls, and
    // the count passed in decides how many words are seen.
    const AtomArray words = Words({"item", "N", "go", "there", "G", "S", "X"});
    // Count 4 ends at the place word at index 3, so no spot follows. Count 5 adds "G", a lone word
    // and therefore the name; count 7 makes "G" the group and "S" the name, and "X" is left over.
    CommandPlace where = ResolveCommandPlace(words.Data(), 4, 3, nullptr);
    EXPECT_EQ(where.place, nullptr);
    EXPECT_FALSE(where.group.IsValid());
    EXPECT_FALSE(where.name.IsValid());
    where = ResolveCommandPlace(words.Data(), 5, 3, nullptr);
    EXPECT_FALSE(where.group.IsValid());
    EXPECT_TRUE(where.name.IsText("G"));
    where = ResolveCommandPlace(words.Data(), 7, 3, nullptr);
    EXPECT_TRUE(where.group.IsText("G"));
    EXPECT_TRUE(where.name.IsText("S"));
    // An index past the words resolves nothing.
    where = ResolveCommandPlace(words.Data(), 3, 3, nullptr);
    EXPECT_EQ(where.place, nullptr);
    EXPECT_FALSE(where.name.IsValid());
}

}  // namespace
