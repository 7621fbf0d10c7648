// The OBJECT commands and the Invoke, Queue and Contacts families they reach,
// run on records of a small registry with the characters' side faked.

#include "script/script_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "testing/atoms.h"
#include "testing/game/records.h"

namespace {

using test_support::A;
using test_support::Record;

// Spot calls from the fake world objects land here in call order, so a test can compare one whole
// sequence. SetUp empties it, because it outlives a single test.
std::vector<std::string> calls;

// A world object that notes the spot calls and answers an icon.
struct FakeProxy : RecordProxy {
    void TakeSpot(Atom group, Atom name, int32_t index) override {
        calls.push_back(std::string("spot ") + group.Text() + " " + name.Text() + " " +
                        std::to_string(index));
    }
    void TakeFreeSpot(Atom group, Atom name) override {
        calls.push_back(std::string("free ") + group.Text() + " " + name.Text());
    }
    Atom GetIcon(Atom) override { return A("ico_bell"); }
};

// Gives a value a text that also shows its type: integer 1 reads "I1", float 4 reads "F4.000000"
// because std::to_string prints six decimals. An invalid atom reads "-1", which is how the
// expected results below spell a failed or missing record.
std::string Describe(const ScriptValue& value) {
    switch (value.type) {
        case kTypeInteger:
            return "I" + std::to_string(value.integer);
        case kTypeFloat:
            return "F" + std::to_string(value.real);
        case kTypeAtom:
            return value.atom.IsValid() ? value.atom.Text() : "-1";
        default:
            return "<empty>";
    }
}

// Joins the values with single spaces, so an expected list can be written as one string. An empty
// list gives an empty string.
std::string Describe(const ScriptValueList& list) {
    std::string text;
    for (const ScriptValue& value : list)
        text += (text.empty() ? "" : " ") + Describe(value);
    return text;
}

// Words as values: numbers (a leading digit or '-' and a digit) as FLOAT,
// anything else as ATOM.
ScriptValueList Values(const std::vector<const char*>& words) {
    ScriptValueList values;
    for (const char* word : words) {
        // A lone "-" has to stay an atom, since Download and Select take it as their exclusion
        // mark. For "-" the second test reads the terminator at word[1] and fails, while "-4"
        // passes and becomes -4.0. Numbers come out as floats, so list expectations show
        // "F4.000000" where a command leaves a number alone.
        const bool number = (word[0] >= '0' && word[0] <= '9') ||
                            (word[0] == '-' && word[1] >= '0' && word[1] <= '9');
        *values.AppendOne() =
            number ? ScriptValue::Float(std::stof(word)) : ScriptValue::FromAtom(A(word));
    }
    return values;
}

// Makes one view per value in the same order. The parameter is a non-const reference, so a caller
// must hold the list in a named variable and cannot pass the result of Values() directly.
TypedValueArray Views(ScriptValueList& values) {
    TypedValueArray views(values.Count());
    for (int32_t i = 0; i < values.Count(); ++i)
        views[i] = values[i].View();
    return views;
}

// ---------------------------------------------------------------------------
// The characters' side, faked.

struct QueueSeen {
    std::vector<ScriptActionRequest> queued;
    std::vector<bool> front;
    std::vector<std::string> cancels;
    std::vector<std::string> made;
};
QueueSeen queueSeen;
// Indexed from 0 by the ring number the command passes to the service, while the script's own ring
// arguments run from 1 to 5.
ScriptContactList rings[5];
ScriptContactList footprintContacts;
std::vector<std::string> creations;
RecordArray equipment;

// The services are global, so the set is first assigned from a default one and no function from an
// earlier test stays installed. The lambdas capture nothing, which is why everything they record
// or hand out lives at namespace scope.
void InstallFakeServices() {
    ObjectCommandServices& services = GetObjectCommandServices();
    services = ObjectCommandServices();
    // Only the definitions of kind "action_generic" are actions.
    services.makeActionRequest = [](DbCharacter*, Atom action, DbObject*,
                                    ScriptActionRequest& request) {
        queueSeen.made.push_back(action.Text());
        // The action field is filled in just for a record of the right kind and is otherwise left
        // as the command prepared it. The "Dance" case relies on this: its name is asked for, but
        // no request reaches queueAction.
        DbObject* record = DbFindOrCreate(ObjectHandle(action, 0));
        if (ObjectPtr(record).IsKind(AtomOf<"action_generic">())) request.action = record;
    };
    services.queueAction = [](DbCharacter*, const ScriptActionRequest& request, bool front) {
        queueSeen.queued.push_back(request);
        queueSeen.front.push_back(front);
        return true;
    };
    services.clearActionQueue = [](DbCharacter*) { queueSeen.cancels.push_back("clear"); };
    services.cancelAllActions = [](DbCharacter*) { queueSeen.cancels.push_back("all"); };
    services.cancelActions = [](DbCharacter*) { queueSeen.cancels.push_back("unforced"); };
    // The result reveals the index the command asked for: 101 means index 1, and 99 means index
    // -1.
    services.getReach = [](DbCharacter*, int32_t index) { return 100.0f + index; };
    services.contactRing = [](DbCharacter*, int32_t ring) { return rings[ring]; };
    services.contactProxies = [](RecordProxy*) { return footprintContacts; };
    // Notes the name, the parameter's kind number and its floats cut to whole numbers, such as
    // "ITM_Cup kind 6 1 2 3". It then creates a real instance, so the command has a record to put
    // in the list.
    services.createInstance = [](Atom id, const TypedValue& parameter) -> DbObject* {
        std::string seen = std::string(id.Text()) + " kind " + std::to_string(parameter.kind);
        if (const FloatArray* floats = parameter.AsFloats()) {
            for (float f : *floats)
                seen += " " + std::to_string(static_cast<int>(f));
        } else if (const float* single = parameter.AsFloat()) {
            seen += " " + std::to_string(static_cast<int>(*single));
        }
        creations.push_back(seen);
        return DbCreateInstance(id, 0, 0);
    };
    services.generateItem = [](Atom name, const TypedValue& parameter) -> DbObject* {
        // The word "item" instead of "kind" tells this service from createInstance in the shared
        // creations list. Just the kind is noted here, not the parameter's values.
        creations.push_back(std::string(name.Text()) + " item " + std::to_string(parameter.kind));
        return DbCreateInstance(name, 0, 0);
    };
    services.equippedItems = [](DbCharacter*) { return equipment; };
}

// Gives each test a fresh registry, fresh fakes and a host that stands for the hero. A command
// takes its input from the host's default list and puts its result back there, so a typical test
// calls SetList, then Object, then compares List().
class ObjectCommands : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        queueSeen = QueueSeen();
        for (ScriptContactList& ring : rings)
            ring = ScriptContactList();
        footprintContacts = ScriptContactList();
        creations.clear();
        equipment = RecordArray();
        // The fakes go in before any record exists or any command runs, so no test reaches the
        // services with functions left unset that are faked here.
        InstallFakeServices();
        DbInit();
        DbRegistry::ClearClassList();
        // The second word is the kind, and the tests lean on it: filters such as "weapon" and
        // "potion" pick by it, and the faked makeActionRequest accepts just "action_generic". A
        // new record name used in a test needs a row here.
        ASSERT_TRUE(test_support::DefineTemplates({
            {"CHA_Hero", "character"},
            {"CHA_Wolf", "character"},
            {"CHA_Fox", "character"},
            {"CHA_Owl", "character"},
            {"CHA_Rat", "character"},
            {"ITM_Knife", "weapon"},
            {"ITM_Cup", "potion"},
            {"TRG_Gate", "trigger"},
            {"TRG_Bell", "trigger"},
            {"CND_Dusk", "condition"},
            {"LOC_Hall", "location"},
            {"BRANCH", "action_generic"},
            {"PLAY", "action_generic"},
            {"Goto", "action_generic"},
        }));
        hero_ = Record<DbCharacter>("CHA_Hero");
        hall_ = Record("LOC_Hall");
        knife_ = Record("ITM_Knife");
        cup_ = Record("ITM_Cup");
        // A fatal failure in SetUp keeps the test body from running, so the tests use these
        // pointers without checking them again.
        ASSERT_TRUE(hero_ && hall_ && knife_ && cup_);
        model_.SetOwner(&self_, hero_);
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        // The services are global; putting back a default set keeps these fakes out of tests that
        // run later in the same program.
        GetObjectCommandServices() = ObjectCommandServices();
    }

    // Runs OBJECT sub-word with the words as arguments on the hero's host.
    void Object(const char* subWord, const std::vector<const char*>& words) {
        // The list stays in a local variable for the whole call, because the command works on
        // views made from it. The command's return value is dropped here; the test that needs it
        // calls RunObjectCommand itself.
        ScriptValueList values = Values(words);
        RunObjectCommand(A(subWord), Views(values), host_);
    }
    void SetList(const std::vector<const char*>& words) { host_.DefaultList() = Values(words); }
    std::string List() { return Describe(host_.DefaultList()); }

    DbCharacter* hero_ = nullptr;
    DbObject* hall_ = nullptr;
    DbObject* knife_ = nullptr;
    DbObject* cup_ = nullptr;
    FakeProxy self_;
    ScriptModelPart model_;
    // Takes the address of model_, so model_ must be declared before it: members are built in
    // declaration order and destroyed in reverse. The model gets its owner later, in SetUp, once
    // the hero exists.
    ScriptHost host_{&model_, A("Character"), Atom(), "Character", SharedString("hero")};
};

// ---------------------------------------------------------------------------
// Invoke

TEST_F(ObjectCommands, InvokeTestsFiresAndUntriggersOnlyWhatItMay) {
    auto* open = Record<DbTrigger>("TRG_Gate");
    auto* shut = Record<DbTrigger>("TRG_Bell");
    auto* dusk = Record<DbCondition>("CND_Dusk");
    ASSERT_TRUE(open && shut && dusk);
    // The gate is set up to pass both tests and the bell is left as created, so the same word
    // gives opposite answers on two records of one kind.
    open->IsTrue = 1;
    open->IsTriggered = 1;
    dusk->IsTrue = 1;

    struct Case {
        const char* word;
        DbObject* target;
        std::vector<const char*> arguments;
        const char* result;
    };
    // On success the answer is the item itself, on failure "-1". A character fails "Test" because
    // it is neither trigger nor condition, and "TestFor" fails both without an argument and with
    // one that is no character, such as the knife.
    const Case cases[] = {
        {"Test", open, {}, "TRG_Gate"},
        {"Test", shut, {}, "-1"},
        {"Test", hero_, {}, "-1"},
        {"TestFor", open, {"CHA_Hero"}, "TRG_Gate"},
        {"TestFor", open, {"ITM_Knife"}, "-1"},
        {"TestFor", open, {}, "-1"},
        {"Trigger", hall_, {}, "-1"},
        {"TriggerFor", hall_, {"CHA_Hero"}, "-1"},
        {"UnTrigger", dusk, {}, "CND_Dusk"},
        {"Diverge", knife_, {}, "ITM_Knife"},
    };
    for (const Case& c : cases) {
        // RunInvokeCommand expects the command word as the first value and its arguments behind
        // it, for example "TestFor" followed by "CHA_Hero".
        std::vector<const char*> words = {c.word};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        const ScriptValue item = ScriptValue::FromRecord(c.target);
        EXPECT_EQ(Describe(RunInvokeCommand(c.target, item, Values(words), hero_)), c.result)
            << c.word << " on " << c.target->Id().Text();
    }
    // The condition kept its value; a trigger is turned off.
    EXPECT_EQ(dusk->IsTrue, 1);
    EXPECT_TRUE(knife_->IsGenerated());
    // A trigger is turned off by the rules' body.
    static int untriggered = 0;
    untriggered = 0;
    GetLogicRecordHooks().triggerUntrigger = [](DbTrigger&) { ++untriggered; };
    RunInvokeCommand(open, ScriptValue::FromRecord(open), Values({"UnTrigger"}), hero_);
    RunInvokeCommand(dusk, ScriptValue::FromRecord(dusk), Values({"UnTrigger"}), hero_);
    // TearDown does not touch the logic hooks, so the counter has to be taken out here. The
    // expected count is 1: the trigger reached the hook and the condition did not.
    GetLogicRecordHooks().triggerUntrigger = nullptr;
    EXPECT_EQ(untriggered, 1);
}

TEST_F(ObjectCommands, InvokeEndDestroysEveryRecordButTheOwnAtTheNextTick) {
    SetList({"CHA_Hero", "ITM_Knife", "NoSuchRecord", "ITM_Cup"});
    Object("Invoke", {"END"});
    // The host's own record answers 0 and survives, destroyed ones answer 1, and a name without a
    // record stays as it was. Positions in the list are kept.
    EXPECT_EQ(List(), "I0 I1 NoSuchRecord I1");
    EXPECT_EQ(DbFindObject(A("CHA_Hero"), 0), hero_);
    // Destruction is queued, not immediate; the lookups for the knife and the cup find nothing
    // once this has run.
    DbFlushDestroyQueue();
    EXPECT_EQ(DbFindObject(A("ITM_Knife"), 0), nullptr);
    EXPECT_EQ(DbFindObject(A("ITM_Cup"), 0), nullptr);
    EXPECT_EQ(DbFindObject(A("CHA_Hero"), 0), hero_);
}

TEST_F(ObjectCommands, InvokeGoTakesTheIndexedSpotOrAFreeOneOfTheGroup) {
    hall_->SetProxy(new FakeProxy);
    knife_->SetProxy(new FakeProxy);
    const ScriptValue item = ScriptValue::FromRecord(knife_);
    EXPECT_EQ(
        Describe(RunInvokeCommand(knife_, item, Values({"GO", "LOC_Hall@Spots@Door.2"}), hero_)),
        "ITM_Knife");
    RunInvokeCommand(knife_, item, Values({"GO", "LOC_Hall@Spots@Door"}), hero_);
    // A spot without a group is one of the target's own.
    RunInvokeCommand(knife_, item, Values({"GO", "LOC_Hall@Bench.1"}), hero_);
    // No usable path: nothing moves.
    RunInvokeCommand(knife_, item, Values({"GO"}), hero_);
    RunInvokeCommand(knife_, item, Values({"GO", "3"}), hero_);
    // The path is the one that worked above; without a character it moves nothing.
    RunInvokeCommand(knife_, item, Values({"GO", "LOC_Hall@Spots@Door.2"}), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"spot Spots Door 2", "free Spots Door",
                                               "spot ITM_Knife Bench 1"}));
}

TEST_F(ObjectCommands, InvokeHandsAnyOtherWordToTheScriptQuery) {
    hall_->SetProxy(new FakeProxy);
    ScriptValue item = ScriptValue::FromRecord(hall_);
    // The marker shows that the answer is built on the item passed in: the icon replaces the atom
    // while the integer 7 is carried along.
    item.integer = 7;
    const ScriptValue icon = RunInvokeCommand(hall_, item, Values({"ICON"}), hero_);
    EXPECT_EQ(Describe(icon), "ico_bell");
    EXPECT_EQ(icon.integer, 7);
    EXPECT_EQ(Describe(RunInvokeCommand(hall_, item, Values({"NoSuchWord", "1"}), hero_)),
              "<empty>");
}

TEST_F(ObjectCommands, InvokeKeepsItemsThatNameNoRecord) {
    // Three ways to name no record: an unknown name, a number, and a path to a field that does not
    // exist. They come back unchanged, and so they do when Invoke gets no word at all.
    SetList({"NoSuchRecord", "4", "@NoField"});
    Object("Invoke", {"Test"});
    EXPECT_EQ(List(), "NoSuchRecord F4.000000 @NoField");
    Object("Invoke", {});
    EXPECT_EQ(List(), "NoSuchRecord F4.000000 @NoField");
}

// ---------------------------------------------------------------------------
// Queue

TEST_F(ObjectCommands, QueueBuildsTheRequestOfEachForm) {
    SetList({"CHA_Hero"});
    Object("Queue", {"BRANCH", "Open", "door"});
    ASSERT_EQ(queueSeen.queued.size(), 1u);
    // A copy, not a reference, because later Queue calls grow the vector and may move its
    // elements.
    ScriptActionRequest request = queueSeen.queued[0];
    EXPECT_EQ(ObjectPtr(request.action).Id(), A("BRANCH"));
    EXPECT_EQ(request.word1, A("Open"));
    EXPECT_EQ(request.word2, A("door"));
    EXPECT_EQ(request.word3, 0);
    // The values seen when no option is given: reach -1 and unforced 1. FORCE later turns unforced
    // to 0, and RANGE replaces the reach.
    EXPECT_EQ(request.reach, -1.0f);
    EXPECT_EQ(request.unforced, 1);
    EXPECT_FALSE(queueSeen.front[0]);

    // BRANCH needs two words after it and PLAY one. With fewer, nothing is queued and the count
    // stays at 1.
    Object("Queue", {"BRANCH", "Open"});
    Object("Queue", {"PLAY"});
    EXPECT_EQ(queueSeen.queued.size(), 1u);

    Object("Queue", {"PLAY", "Wave", "SPEED", "2"});
    ASSERT_EQ(queueSeen.queued.size(), 2u);
    request = queueSeen.queued[1];
    EXPECT_EQ(ObjectPtr(request.action).Id(), A("PLAY"));
    EXPECT_EQ(request.word1, A("Wave"));
    EXPECT_FALSE(request.word2.IsValid());
    // SPEED puts its number in the x of the first vector and leaves the second at zero. PLAY also
    // comes with a reach of 5, unlike the -1 of BRANCH.
    EXPECT_EQ(request.vector1.x, 2.0f);
    EXPECT_EQ(request.vector2.x, 0.0f);
    EXPECT_EQ(request.vector2.y, 0.0f);
    EXPECT_EQ(request.reach, 5.0f);

    Object("Queue", {"Goto", "Spot", "LOC_Hall@Door.2", "GO"});
    ASSERT_EQ(queueSeen.queued.size(), 3u);
    request = queueSeen.queued[2];
    EXPECT_EQ(ObjectPtr(request.action).Id(), A("Goto"));
    EXPECT_EQ(request.word1, A("LOC_Hall"));
    EXPECT_EQ(request.word2, A("Door"));
    EXPECT_EQ(request.word3, 2);
    // GO sets flags to 1 and TURN, in the next case, to 2.
    EXPECT_EQ(request.flags, 1);

    // One part: a spot of the character's own group.
    Object("Queue", {"Goto", "Spot", "Bench.1", "TURN", "FORCE", "BEGIN"});
    ASSERT_EQ(queueSeen.queued.size(), 4u);
    request = queueSeen.queued[3];
    EXPECT_EQ(request.word1, A("CHA_Hero"));
    EXPECT_EQ(request.word2, A("Bench"));
    EXPECT_EQ(request.word3, 1);
    EXPECT_EQ(request.flags, 2);
    EXPECT_EQ(request.unforced, 0);
    // BEGIN behind an action asks for the front of the queue. Alone, as the next test shows, the
    // same word clears the queue.
    EXPECT_TRUE(queueSeen.front[3]);

    // No action record of that name.
    Object("Queue", {"Dance"});
    EXPECT_EQ(queueSeen.queued.size(), 4u);
}

TEST_F(ObjectCommands, QueueRangeFocusAndCancels) {
    // The knife and the unknown name are in the list to be passed over; one queued request per
    // command shows that just the hero was served.
    SetList({"CHA_Hero", "ITM_Knife", "NoSuchRecord"});
    const struct {
        // A negative range is the distance itself, so "-3" gives 3. Otherwise the range less one
        // is the index for getReach: "0" asks for -1 and gives 99, "2" asks for 1 and gives 101.
        // The index stops at 5, so "9" gives 105 and not 108.
        const char* range;
        float reach;
    } ranges[] = {{"-3", 3.0f}, {"0", 99.0f}, {"2", 101.0f}, {"9", 105.0f}};
    for (const auto& row : ranges) {
        queueSeen.queued.clear();
        Object("Queue", {"Goto", "RANGE", row.range});
        ASSERT_EQ(queueSeen.queued.size(), 1u) << row.range;
        EXPECT_EQ(queueSeen.queued[0].reach, row.reach) << row.range;
    }

    // The focus path names nothing from the own record (a location), but
    // from the target character.
    auto* wolf = Record<DbCharacter>("CHA_Wolf");
    // The hall has no weapon of its own, so finding the knife proves that "@Weapon" was read from
    // the wolf in the list.
    wolf->Weapon = knife_;
    ScriptModelPart hallModel;
    hallModel.SetOwner(nullptr, hall_);
    ScriptHost hallHost(&hallModel, A("Location"), Atom(), "Location", SharedString("hall"));
    hallHost.DefaultList() = Values({"CHA_Wolf"});
    ScriptValueList arguments = Values({"Goto", "FOCUS", "@Weapon", "SELECT", "ITM_Cup"});
    queueSeen.queued.clear();
    RunObjectCommand(A("Queue"), Views(arguments), hallHost);
    ASSERT_EQ(queueSeen.queued.size(), 1u);
    EXPECT_EQ(queueSeen.queued[0].focus, knife_);
    EXPECT_EQ(queueSeen.queued[0].selected, cup_);
    EXPECT_EQ(Describe(hallHost.DefaultList()), "CHA_Wolf");

    Object("Queue", {"BEGIN"});
    Object("Queue", {"END"});
    Object("Queue", {"CANCEL"});
    // Alone, BEGIN clears the queue, END cancels everything and CANCEL cancels the unforced
    // actions. Each appears once, so the knife and the unknown name in the list caused no extra
    // call.
    EXPECT_EQ(queueSeen.cancels, (std::vector<std::string>{"clear", "all", "unforced"}));

    // A locked queue refuses.
    hero_->LockQueue = 1;
    queueSeen.queued.clear();
    Object("Queue", {"PLAY", "Wave"});
    EXPECT_TRUE(queueSeen.queued.empty());
}

// ---------------------------------------------------------------------------
// Contacts

TEST_F(ObjectCommands, ContactsChoosesRingsAttitudesAndHiddenness) {
    // One world object per character, since a contact without one is not listed by the ring
    // search. The array must outlive the rings' use below, because the entries hold plain pointers
    // into it.
    FakeProxy bodies[4];
    auto entry = [&](const char* id, int body, float attitude, uint8_t hidden) {
        return ScriptContact{Record(id), &bodies[body], attitude, hidden};
    };
    *rings[0].AppendOne() = entry("CHA_Wolf", 0, 1.0f, 0);
    *rings[0].AppendOne() = entry("CHA_Fox", 1, -1.0f, 0);
    *rings[1].AppendOne() = entry("CHA_Owl", 2, 0.0f, 0);
    *rings[1].AppendOne() = entry("CHA_Rat", 3, 1.0f, 1);
    // Not a character, or without a world object: never listed.
    *rings[2].AppendOne() = ScriptContact{knife_, &bodies[0], 0.0f, 0};
    *rings[2].AppendOne() = ScriptContact{Record("CHA_Owl"), nullptr, 0.0f, 0};
    *rings[4].AppendOne() = entry("CHA_Wolf", 0, 2.0f, 0);

    // The first two arguments are the farthest and nearest ring, from 1 to 5: "9" and "-4" act as
    // 5 and 1, and far 1 with near 3 finds nothing. Attitude words count from the third place on,
    // so a lone "enemy" does not filter and ring 1 is listed. Attitude 1 is an enemy and 0
    // neutral. "hidden" swaps visible contacts for hidden ones and, without an attitude word,
    // finds nothing. The wolf stands in two rings and is listed twice.
    const struct {
        std::vector<const char*> arguments;
        const char* found;
    } cases[] = {
        {{"5", "1"}, "CHA_Wolf CHA_Fox CHA_Owl CHA_Wolf"},
        {{"2", "1", "enemy"}, "CHA_Wolf"},
        {{"5", "1", "hidden"}, ""},
        {{"5", "1", "hidden", "ally", "enemy", "neutral"}, "CHA_Rat"},
        {{"enemy"}, "CHA_Wolf CHA_Fox"},
        {{"1", "3"}, ""},
        {{"9", "-4"}, "CHA_Wolf CHA_Fox CHA_Owl CHA_Wolf"},
        {{"2", "2", "ally", "neutral"}, "CHA_Owl"},
    };
    for (const auto& c : cases) {
        // Leftover values make an empty result meaningful: the command must have replaced the
        // list, not merely done nothing.
        SetList({"left", "over"});
        Object("Contacts", c.arguments);
        EXPECT_EQ(List(), c.found) << c.arguments[0];
    }

    // Without arguments: the footprint's contacts, a world object without a
    // record as -1 and a null entry as an empty value.
    *footprintContacts.AppendOne() = ScriptContact{knife_, &bodies[0], 0.0f, 0};
    *footprintContacts.AppendOne() = ScriptContact{nullptr, &bodies[1], 0.0f, 0};
    *footprintContacts.AppendOne() = ScriptContact{};
    Object("Contacts", {});
    EXPECT_EQ(List(), "ITM_Knife -1 <empty>");
    // "$" naming no object gives an empty list.
    Object("Contacts", {"$", "5"});
    EXPECT_EQ(List(), "");
}

TEST_F(ObjectCommands, FindAtomInListCountsFromOneWithinTheSearchedValues) {
    const ScriptValueList list = Values({"ally", "3", "enemy"});
    // The answer is a position counted from one, with -1 for not found: "enemy" is at index 2 and
    // gives 3. A starting value at or past the end, 3 or 5 here, finds nothing.
    EXPECT_EQ(FindAtomInList(list, A("ally"), 0), 1);
    EXPECT_EQ(FindAtomInList(list, A("enemy"), 0), 3);
    EXPECT_EQ(FindAtomInList(list, A("enemy"), 1), -1);
    EXPECT_EQ(FindAtomInList(list, A("ally"), 3), -1);
    EXPECT_EQ(FindAtomInList(list, A("ally"), 5), -1);
    EXPECT_EQ(FindAtomInList(list, A("hidden"), 0), -1);
}

TEST_F(ObjectCommands, FindKeywordWantsTheNeededValuesAfterTheKeyword) {
    // Unlike FindAtomInList, the answer is an index from 0 and the first match wins. SPEED at 1
    // has three values behind it, so needing 3 gives 1 and needing 4 gives -1. CLIP is last and
    // works just with 0. The "3" in the list is a float, so the atom "3" does not match it.
    const ScriptValueList list = Values({"3", "SPEED", "2", "SPEED", "CLIP"});
    const struct {
        const char* keyword;
        int32_t needed;
        int32_t at;
    } rows[] = {
        {"SPEED", 0, 1}, {"SPEED", 3, 1}, {"SPEED", 4, -1}, {"CLIP", 0, 4},
        {"CLIP", 1, -1}, {"3", 0, -1},    {"GO", 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.keyword) + " " + std::to_string(row.needed));
        EXPECT_EQ(FindKeyword(list, A(row.keyword), row.needed), row.at);
    }
}

// ---------------------------------------------------------------------------
// OBJECT lists, properties and creation

// A name is read as an object path: "@" from the base record, from the
// database root without one, as any other path is.
TEST_F(ObjectCommands, ANameResolvesFromItsBaseOrFromTheRoot) {
    hero_->Weapon = knife_;
    const struct {
        const char* name;
        DbObject* base;
        DbObject* found;
    } rows[] = {
        {"@Weapon", hero_, knife_},           {"@", hero_, hero_},
        {"CHA_Hero@Weapon", nullptr, knife_}, {"@CHA_Hero@Weapon", nullptr, knife_},
        {"@NoField", hero_, nullptr},         {"NoSuchRecord", hero_, nullptr},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ScriptValueToRecord(ScriptValue::FromAtom(A(row.name)), row.base), row.found)
            << row.name;
    }
    // A number names no record, even with a base to start from.
    EXPECT_EQ(ScriptValueToRecord(ScriptValue::Float(1.0f), hero_), nullptr);
}

TEST_F(ObjectCommands, DownloadAndUploadMoveListsThroughProperties) {
    auto* dusk = Record<DbCondition>("CND_Dusk");
    dusk->AbilitiesMinLevel = IntArray(5);
    for (int32_t i = 0; i < 5; ++i)
        dusk->AbilitiesMinLevel[i] = i + 1;
    SetList({"CND_Dusk"});
    // "$" as the first argument makes the command read from the record this variable names instead
    // of the host's own. The "weapon" filter has no effect on the integers that come back.
    host_.SetVarAtom(AtomOf<"$">(), A("CND_Dusk"));
    Object("Download", {"$", "AbilitiesMinLevel", "weapon"});
    EXPECT_EQ(List(), "I1 I2 I3 I4 I5");

    *hero_->Inventory.AppendOne() = knife_;
    *hero_->Inventory.AppendOne() = cup_;
    // A kind keeps matching records, and "-" before it drops them; "-" alone drops nothing. "item"
    // lets both the weapon and the potion through, so a kind also matches the kinds derived from
    // it. Equipment comes from the equippedItems service and so holds the cup alone. A missing
    // field empties the list.
    const struct {
        std::vector<const char*> arguments;
        const char* list;
    } downloads[] = {
        {{"Inventory"}, "ITM_Knife ITM_Cup"},
        {{"Inventory", "-"}, "ITM_Knife ITM_Cup"},
        {{"Inventory", "-", "weapon"}, "ITM_Cup"},
        {{"Inventory", "weapon"}, "ITM_Knife"},
        {{"Inventory", "item"}, "ITM_Knife ITM_Cup"},
        {{"NoSuchField"}, ""},
        {{"Equipment"}, "ITM_Cup"},
    };
    *equipment.AppendOne() = cup_;
    for (const auto& row : downloads) {
        SetList({"left", "over"});
        Object("Download", row.arguments);
        EXPECT_EQ(List(), row.list) << row.arguments[0];
    }
    // Nothing to work on leaves the list.
    SetList({"kept"});
    Object("Download", {});
    Object("Download", {"$"});
    host_.SetVarAtom(AtomOf<"$">(), A("NoSuchRecord"));
    Object("Download", {"$", "Inventory"});
    EXPECT_EQ(List(), "kept");
    // A host without a record reads its own record as none: an empty list.
    {
        // SetOwner is not called on this model, which is what leaves the host without a record.
        ScriptModelPart loneModel;
        ScriptHost lone(&loneModel, A("Object"), Atom(), "Props", SharedString("lone"));
        lone.DefaultList() = Values({"kept"});
        ScriptValueList values = Values({"Inventory"});
        RunObjectCommand(A("Download"), Views(values), lone);
        EXPECT_EQ(lone.DefaultList().Count(), 0);
    }

    // Upload into REFERENCES: each record once, names that resolve nothing
    // left out.
    SetList({"ITM_Cup", "ITM_Knife", "ITM_Cup", "Nowhere", "3"});
    Object("Upload", {"Inventory"});
    ASSERT_EQ(hero_->Inventory.Count(), 2);
    EXPECT_EQ(hero_->Inventory[0], cup_);
    EXPECT_EQ(hero_->Inventory[1], knife_);
    // One list, two kinds of target: the single number Health takes the first value, 2.5, while
    // the array AbilityProfs takes both.
    SetList({"2.5", "7"});
    Object("Upload", {"Health"});
    EXPECT_EQ(hero_->Health, 2.5f);
    Object("Upload", {"AbilityProfs"});
    ASSERT_EQ(hero_->AbilityProfs.Count(), 2);
    EXPECT_EQ(hero_->AbilityProfs[1], 7.0f);
    // An empty list resets.
    hero_->Title = A("Sir");
    SetList({});
    Object("Upload", {"Title"});
    Object("Upload", {"Inventory"});
    EXPECT_FALSE(hero_->Title.IsValid());
    EXPECT_EQ(hero_->Inventory.Count(), 0);
}

TEST_F(ObjectCommands, SelectAndCreationKeepTheListsShape) {
    // Select drops what it cannot resolve as well as the excluded kind: the potion goes, and so do
    // "Nowhere" and the number.
    SetList({"ITM_Knife", "Nowhere", "ITM_Cup", "2"});
    Object("Select", {"-", "potion"});
    EXPECT_EQ(List(), "ITM_Knife");

    SetList({"ITM_Knife", "2", "NoSuchDefinition"});
    Object("Create", {});
    // Creation keeps one result per item, in place: a number turns into an empty value and an
    // unknown definition into -1. Without an argument the knife's existing name comes back; with
    // "0" a further instance appears as "ITM_Knife.1".
    EXPECT_EQ(List(), "ITM_Knife <empty> -1");
    SetList({"ITM_Knife", "2", "NoSuchDefinition"});
    Object("Create", {"0"});
    EXPECT_EQ(List(), "ITM_Knife.1 <empty> -1");
    EXPECT_NE(DbFindObject(A("ITM_Knife"), 1), nullptr);

    // Fewer than three numbers pass the first as a single float, or 0 if there is none; three or
    // more pass the first three as an array. Values beyond those are ignored.
    const struct {
        std::vector<const char*> arguments;
        const char* seen;
    } summons[] = {
        {{}, "ITM_Cup kind 2 0"},
        {{"4"}, "ITM_Cup kind 2 4"},
        {{"4", "5"}, "ITM_Cup kind 2 4"},
        {{"1", "2", "3"}, "ITM_Cup kind 6 1 2 3"},
        {{"1", "2", "3", "4"}, "ITM_Cup kind 6 1 2 3"},
    };
    for (const auto& row : summons) {
        creations.clear();
        SetList({"ITM_Cup"});
        Object("Summon", row.arguments);
        ASSERT_EQ(creations.size(), 1u);
        EXPECT_EQ(creations[0], row.seen);
        // rfind from position 0 tests for a prefix. The instance number is left open because each
        // round adds another cup to the same registry.
        EXPECT_EQ(List().rfind("ITM_Cup.", 0), 0u) << List();
    }

    // Forge: a character named by the first argument, six numbers, or none.
    creations.clear();
    SetList({"ITM_Knife", "NoSuchDefinition"});
    Object("Forge", {});
    EXPECT_EQ(creations, (std::vector<std::string>{"ITM_Knife item 0", "NoSuchDefinition item 0"}));
    // Compares from the first space on, leaving the knife's new instance number open while
    // requiring -1 for the unknown definition.
    EXPECT_EQ(List().substr(List().find(' ')), " -1");
    creations.clear();
    SetList({"ITM_Knife"});
    Object("Forge", {"1", "2", "3", "4", "5", "6"});
    SetList({"ITM_Knife"});
    Object("Replicate", {"9"});
    // Forge goes through generateItem and Replicate through createInstance, as the words "item"
    // and "kind" show.
    EXPECT_EQ(creations, (std::vector<std::string>{"ITM_Knife item 6", "ITM_Knife kind 2 9"}));
}

TEST_F(ObjectCommands, AnotherSubWordIsNotTaken) {
    SetList({"ITM_Knife"});
    ScriptValueList none;
    EXPECT_FALSE(RunObjectCommand(A("Explode"), Views(none), host_));
    // Sub-words are matched by exact case: "Upload" is a command and "upload" is not. A refused
    // word returns false and leaves the list as it was.
    EXPECT_FALSE(RunObjectCommand(A("upload"), Views(none), host_));
    EXPECT_EQ(List(), "ITM_Knife");
}

}  // namespace
