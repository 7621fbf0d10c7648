/*
 * Exercises the player's interface record without a real client, checking its generic field
 * access, key and text command handling, HUD document bookkeeping and dialog start and end. The
 * fixture links one player and one interface record to each other and gives the player a proxy
 * that writes fired events into a list. Tests drive the record through its public calls, then read
 * the outcome from its getters, the player's fields, the rows of a console window or that list.
 * The list is shared by all steps of a test, so a step that counts events clears it first.
 */
#include "interface/db_interface.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/db_character.h"
#include "database/db_world.h"
#include "database/record_factory.h"
#include "interface/location_editor.h"
#include "interface/tests/console_grid.h"
#include "interface/text_grid.h"
#include "interface/ui_schema.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A world proxy that records the events fired at its record.
struct EventLog : RecordProxy {
    // Borrowed, not owned: the list must stay alive for as long as events can be fired through
    // this proxy.
    std::vector<std::pair<std::string, std::string>>* events;
    explicit EventLog(std::vector<std::pair<std::string, std::string>>* log) : events(log) {}
    // Keeps the event and its parameter as text, so expectations can be plain strings; the float
    // is dropped, and every event is reported as handled.
    bool FireEvent(Atom event, Atom param, float) override {
        events->emplace_back(event.Text(), param.Text());
        return true;
    }
};

class DbInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterUiSchemas();
        interface_test::StartInterface(interface_, &player_);
        player_.Interface = &interface_;
        // Attached after the interface has started, so the log holds only events fired from here
        // on.
        player_.SetProxy(new EventLog(&events_));
    }

    // The characters of a console window's row, trailing blanks removed.
    std::string Line(ConsoleWindow which, int row) {
        return interface_test::RowText(interface_.Window(which), row);
    }

    // These two point at each other once SetUp has run, so neither may be used after the other is
    // gone.
    DbPlayer player_;
    DbInterface interface_;
    std::vector<std::pair<std::string, std::string>> events_;
};

// Its state fields: the player, and the dialog open with its partner and the
// follow-ups of its answers, which a save keeps.
TEST_F(DbInterfaceTest, IsTheFactorysInterfaceRecordWithItsStateFields) {
    // The factory hands back a plain pointer that the test must free, hence the unique_ptr.
    std::unique_ptr<DbRoot> made(CreateRecord(A("interface"), A("IFC_Test")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), A("interface"));
    EXPECT_EQ(made->GetFamily(), A("object"));

    const struct {
        const char* name;
        int32_t kind;
    } fields[] = {{"Player", kTypeReference},
                  {"Dialog", kTypeReference},
                  {"DialogPartner", kTypeReference},
                  {"DialogAnswers", kTypeReferences}};
    // The record's own fields come after those inherited from DbObject, so with N inherited fields
    // "Player" has index N and "DialogAnswers" N + 3.
    const int32_t own = DbObject::Schema().Count();
    const int32_t count = static_cast<int32_t>(std::size(fields));
    EXPECT_EQ(made->GetFieldCount(), own + count);
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(made->GetFieldName(own + i), A(fields[i].name));
        EXPECT_FALSE(made->IsDefinitionField(own + i));
        EXPECT_EQ(made->GetField(own + i).kind, fields[i].kind);
    }
    // Values are written through the generic field slots and read back through the typed getters,
    // which shows that both reach the same storage.
    auto* record = static_cast<DbInterface*>(made.get());
    *made->GetField(own).AsReference() = &player_;
    EXPECT_EQ(record->GetPlayer(), &player_);
    DbDialog dialog;
    *made->GetField(own + 1).AsReference() = &dialog;
    *made->GetField(own + 2).AsReference() = &player_;
    EXPECT_TRUE(record->IsInDialog());
    EXPECT_EQ(record->GetDialog(), &dialog);
    EXPECT_EQ(record->GetDialogPartner(), &player_);
    // The dialog is a local declared after the record and is destroyed before it, so the pointer
    // is dropped while it is still valid.
    record->SetDialog(nullptr);
    // One index past the last field gives an invalid kind and an empty name.
    EXPECT_EQ(made->GetField(own + count).kind, kTypeInvalid);
    EXPECT_EQ(made->GetFieldName(own + count), Atom());
}

TEST_F(DbInterfaceTest, StartsWithoutTargetDialogOrStance) {
    DbInterface fresh;
    const ObjectHandle target = fresh.GetGoToTarget();
    EXPECT_EQ(target.id, Atom());
    EXPECT_EQ(target.number, 0);
    // Starts at ones, so that the zeros below must have been written by the call.
    float position[3] = {1, 1, 1};
    fresh.GetGoToPosition(position);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[2], 0.0f);
    EXPECT_FALSE(fresh.IsInDialog());
    EXPECT_EQ(fresh.GetStance(), Atom());
    EXPECT_TRUE(fresh.IsGameInputActive());
    EXPECT_FALSE(fresh.IsConsoleOn());
    EXPECT_EQ(fresh.GetClientLink(), nullptr);
}

TEST_F(DbInterfaceTest, BindHudPanelsMakesEveryCopyEqualToItsLiveDocument) {
    interface_.BindHudPanels();
    const std::pair<DbInterface::LiveDocument, DbInterface::SentCopy> pairs[] = {
        {DbInterface::kLiveAction, DbInterface::kSentAction},
        {DbInterface::kLiveHealth, DbInterface::kSentHealth},
        {DbInterface::kLiveStatus, DbInterface::kSentStatus},
        {DbInterface::kLiveBelt, DbInterface::kSentBelt},
        {DbInterface::kLiveBeltEx, DbInterface::kSentBeltEx},
        {DbInterface::kLiveFocus, DbInterface::kSentFocus},
    };
    for (auto [live, copy] : pairs) {
        // Checked as well as equality, so that two empty documents cannot pass as a match.
        EXPECT_TRUE(interface_.Live(live).IsFilled());
        EXPECT_TRUE(interface_.Live(live).Equals(interface_.LastSent(copy)));
    }
    EXPECT_TRUE(interface_.TimepassDocument().SchemaIs(A("UTimepass")));
    EXPECT_TRUE(interface_.Live(DbInterface::kLiveEnvironment).SchemaIs(A("EEnvironment")));

    // "sendrefresh" empties the copies, so each compared panel differs again.
    interface_.HandleCommand("sendrefresh", "", "");
    EXPECT_FALSE(interface_.LastSent(DbInterface::kSentHealth).IsFilled());
    EXPECT_FALSE(interface_.Live(DbInterface::kLiveHealth)
                     .Equals(interface_.LastSent(DbInterface::kSentHealth)));
    // Unlike "sendrefresh", this makes the copies match the live documents again.
    interface_.ResetLastSentHud();
    EXPECT_TRUE(interface_.Live(DbInterface::kLiveHealth)
                    .Equals(interface_.LastSent(DbInterface::kSentHealth)));
}

TEST_F(DbInterfaceTest, StanceKeysActOnBothKeyStates) {
    interface_.OnActionKey(150, 1);
    EXPECT_EQ(interface_.GetStance(), A("strafeL"));
    EXPECT_EQ(interface_.GetActionKeyFlag(), 1);
    // Releasing the key sets the same stance again and does not clear it; only the flag follows
    // the key's state.
    interface_.OnActionKey(150, 0);
    EXPECT_EQ(interface_.GetStance(), A("strafeL"));
    EXPECT_EQ(interface_.GetActionKeyFlag(), 0);

    interface_.OnActionKey(152, 1);
    EXPECT_EQ(interface_.GetStance(), A("attack"));
    interface_.OnActionKey(154, 1);  // leaves the stance alone
    EXPECT_EQ(interface_.GetStance(), A("attack"));
    // Key 157 empties the stance even on release.
    interface_.OnActionKey(157, 0);
    EXPECT_EQ(interface_.GetStance(), Atom());

    interface_.OnActionKey(156, 1);
    interface_.ResetStance();
    EXPECT_EQ(interface_.GetStance(), Atom());
}

TEST_F(DbInterfaceTest, MenuKeyOfADeadPlayerOpensTheTome) {
    player_.IsDead = 1;
    interface_.OnActionKey(9, 1);  // only on the key going up
    EXPECT_EQ(Line(kWinNotifications, 0), "");
    interface_.OnActionKey(9, 0);
    EXPECT_EQ(Line(kWinNotifications, 0), "tomeGame");
}

TEST_F(DbInterfaceTest, CommandsMatchWholeWordsCaseSensitively) {
    interface_.HandleCommand("Vizzart_on", "", "");
    interface_.HandleCommand("", "", "");
    EXPECT_FALSE(interface_.IsConsoleOn());
    interface_.HandleCommand("vizzart_on", "", "");
    EXPECT_TRUE(interface_.IsConsoleOn());
    interface_.HandleCommand("vizzart_off", "", "");
    EXPECT_FALSE(interface_.IsConsoleOn());

    // The slot is held to 0 through 7 and text without a number gives 0. The last two values guard
    // against narrowing before the limit is applied: cut to 32 bits, 2147483648 would turn
    // negative and 4294967296 would become 0, so both would end at slot 0, not 7.
    const std::pair<const char*, int32_t> slots[] = {
        {"3", 3},          {"-2", 0},        {"12", 7}, {"belt", 0}, {"", 0}, {"99999999999999", 7},
        {"2147483648", 7}, {"4294967296", 7}};
    for (auto [text, slot] : slots) {
        // No row expects 5, so a command that leaves the slot untouched fails.
        player_.BeltSlot = 5;
        interface_.HandleCommand("beltsel", text, "");
        EXPECT_EQ(player_.BeltSlot, slot) << text;
    }

    DbShop shop;
    interface_.SetOpenShop(&shop);
    interface_.HandleCommand("tomeoff", "", "");
    EXPECT_EQ(interface_.GetOpenShop(), nullptr);
}

TEST_F(DbInterfaceTest, BranchFiresItsEventAtThePlayer) {
    // The argument is split at its first bar into event and parameter, so "a|b|c" gives "a" with
    // "b|c". Without a bar the whole text, even an empty one, becomes the parameter of "CLIENT".
    const char* arguments[] = {"OPEN|door", "OPEN|", "word", "", "a|b|c"};
    for (const char* argument : arguments)
        interface_.HandleCommand("branch", argument, "");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"OPEN", "door"}, {"OPEN", ""}, {"CLIENT", "word"}, {"CLIENT", ""}, {"a", "b|c"}};
    EXPECT_EQ(events_, expected);
}

TEST_F(DbInterfaceTest, TouchingNothingAndGoingToAPointKeepThePoint) {
    EXPECT_EQ(interface_.Touch(0), -1);
    // The return value is the action's atom as a number, and the player gets no event for it.
    EXPECT_EQ(interface_.OnGoTo(1.0f, 2.0f, 3.0f), A("GoTo").Value());
    float position[3] = {};
    interface_.GetGoToPosition(position);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 2.0f);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_TRUE(events_.empty());
}

TEST_F(DbInterfaceTest, DialogOffTellsBothSpeakers) {
    std::vector<std::pair<std::string, std::string>> partnerEvents;
    DbCharacter partner;
    // A log of its own keeps the partner's events apart from the player's.
    partner.SetProxy(new EventLog(&partnerEvents));
    DbDialog dialog;
    DbShop shop;
    interface_.SetOpenShop(&shop);
    interface_.DialogOn(&dialog, &partner);
    EXPECT_TRUE(interface_.IsInDialog());
    EXPECT_EQ(interface_.GetOpenShop(), nullptr);  // a dialog closes the shop
    EXPECT_EQ(partnerEvents.size(), 1u);           // "DIALOG" with the dialog's id
    EXPECT_EQ(partnerEvents[0].first, "DIALOG");

    interface_.DialogOff();
    EXPECT_FALSE(interface_.IsInDialog());
    EXPECT_EQ(events_.back(), (std::pair<std::string, std::string>{"DIALOG", "END"}));
    EXPECT_EQ(partnerEvents.back(), (std::pair<std::string, std::string>{"DIALOG", "END"}));

    // No dialog given: any dialog ends at once, and an open shop stays.
    events_.clear();
    interface_.SetOpenShop(&shop);
    interface_.DialogOn(nullptr, nullptr);
    EXPECT_FALSE(interface_.IsInDialog());
    // The player hears one event even though no dialog was open at this point.
    EXPECT_EQ(events_.size(), 1u);
    EXPECT_EQ(interface_.GetOpenShop(), &shop);
    // The shop is a local and the interface belongs to the fixture, which outlives it, so the
    // pointer is cleared before the shop goes away.
    interface_.SetOpenShop(nullptr);
}

TEST_F(DbInterfaceTest, ForgetRecordDropsTheRecordsOwnPointers) {
    DbShop shop;
    interface_.SetOpenShop(&shop);
    // The record passed in is matched against the pointers held: the shop clears the open shop,
    // and the player below clears the player.
    interface_.ForgetRecord(&shop);
    EXPECT_EQ(interface_.GetOpenShop(), nullptr);
    interface_.ForgetRecord(&player_);
    EXPECT_EQ(interface_.GetPlayer(), nullptr);
}

}  // namespace
