#include "platform/client/console_wear.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/client/console_view.h"
#include "platform/client/tests/console_blobs.h"

namespace platform::client {
namespace {

constexpr int32_t kWorn = 1 << 3;

// The hero's pack as "IInventory" gives it: Cash, itmFlags, itmPrices; itmIcons,
// itmReferences.
Received Pack(int32_t tag, const std::vector<std::string>& references,
              const std::vector<int32_t>& flags) {
    return DocumentBlob(tag, {std::vector<std::string>(references.size()), references},
                        {{0}, flags, std::vector<int32_t>(references.size(), 1)});
}
// An item card: its name is the second string field.
Received Card(int32_t tag, const std::string& name) {
    return DocumentBlob(tag, {{"icon"}, {name}});
}

Document DocumentOf(const Received& received) {
    Document document;
    EXPECT_TRUE(DecodeDocument(received.blob.bytes, &document));
    return document;
}

// What the wear sent since the last look, the panel requests by panel.
struct Sent {
    std::vector<ShopSend> pack;
    std::vector<ShopSend> cards;
    std::vector<ShopSend> commands;
};
Sent TakeSent(ConsoleWear* wear) {
    Sent sent;
    for (ShopSend& send : wear->TakeSends()) {
        if (send.panel.empty()) {
            sent.commands.push_back(std::move(send));
        } else {
            (send.panel == "IItem" ? sent.cards : sent.pack).push_back(std::move(send));
        }
    }
    return sent;
}

// By the focus's name: the pack, a card for each thing, the command with the
// thing's reference, then the pack again, which tells what came of it.
TEST(ConsoleWear, TheFocusedThingIsFoundByItsCardAndPutOn) {
    ConsoleWear wear;
    wear.ByName("Wayfarer's blade");
    EXPECT_TRUE(wear.Busy());
    Sent sent = TakeSent(&wear);
    ASSERT_EQ(sent.pack.size(), 1u);
    EXPECT_EQ(sent.pack[0].panel, "IInventory");
    const int32_t pack = static_cast<int32_t>(sent.pack[0].request);
    EXPECT_GE(pack, kFirstWearRequest);
    EXPECT_FALSE(wear.Awaits(pack + 1));
    wear.TakePanel(DocumentOf(Pack(pack, {"ITM_Mossdraught", "ITM_Wayfarer_Blade.2"}, {kWorn, 0})));
    sent = TakeSent(&wear);
    ASSERT_EQ(sent.cards.size(), 2u);
    EXPECT_TRUE(sent.commands.empty()) << "not before the names are known";
    EXPECT_EQ(sent.cards[1].argument, "ITM_Wayfarer_Blade.2");
    wear.TakePanel(
        DocumentOf(Card(static_cast<int32_t>(sent.cards[1].request), "Wayfarer's blade")));
    EXPECT_TRUE(TakeSent(&wear).commands.empty());
    wear.TakeUnreadable(static_cast<int32_t>(sent.cards[0].request));
    sent = TakeSent(&wear);
    ASSERT_EQ(sent.commands.size(), 1u);
    EXPECT_EQ(sent.commands[0].command, "equip");
    EXPECT_EQ(sent.commands[0].argument, "ITM_Wayfarer_Blade.2");
    ASSERT_EQ(sent.pack.size(), 1u) << "the pack asked for after the command";
    EXPECT_FALSE(wear.TakeNotice());
    wear.TakePanel(DocumentOf(Pack(static_cast<int32_t>(sent.pack[0].request),
                                   {"ITM_Mossdraught", "ITM_Wayfarer_Blade.2"}, {kWorn, kWorn})));
    EXPECT_EQ(wear.TakeNotice(), "Wayfarer's blade is worn now");
    EXPECT_FALSE(wear.Busy());
    EXPECT_FALSE(wear.TakeNotice()) << "told once";
}

// What else may come of it: taken off; nothing changed (the game changes nothing in
// a fight or for the dead); a name that is no thing of the hero's; a pack that
// cannot be read. A reply to a wear given up is passed over.
TEST(ConsoleWear, WhatCameOfItIsTold) {
    struct Case {
        int32_t before;
        int32_t after;
        const char* notice;
    };
    const Case cases[] = {
        {kWorn, 0, "Wayfarer's blade is taken off"},
        {0, 0, "Wayfarer's blade stays as it was: not in a fight"},
    };
    for (const Case& c : cases) {
        ConsoleWear wear;
        wear.ByReference("ITM_Wayfarer_Blade", "Wayfarer's blade", c.before != 0);
        Sent sent = TakeSent(&wear);
        ASSERT_EQ(sent.commands.size(), 1u);
        ASSERT_EQ(sent.pack.size(), 1u);
        wear.TakePanel(DocumentOf(
            Pack(static_cast<int32_t>(sent.pack[0].request), {"ITM_Wayfarer_Blade"}, {c.after})));
        EXPECT_EQ(wear.TakeNotice(), c.notice);
    }

    ConsoleWear wear;
    wear.ByName("Hobb");
    Sent sent = TakeSent(&wear);
    const int32_t older = static_cast<int32_t>(sent.pack[0].request);
    wear.ByName("Hobb");
    sent = TakeSent(&wear);
    EXPECT_FALSE(wear.Awaits(older)) << "the first wear was given up";
    wear.TakePanel(DocumentOf(Pack(static_cast<int32_t>(sent.pack[0].request), {}, {})));
    EXPECT_EQ(wear.TakeNotice(), "Hobb is not a thing the hero carries");
    EXPECT_TRUE(TakeSent(&wear).commands.empty());

    wear.ByName("Wolfsbane");
    sent = TakeSent(&wear);
    wear.TakeUnreadable(static_cast<int32_t>(sent.pack[0].request));
    EXPECT_EQ(wear.TakeNotice(), "the hero's pack could not be read: nothing is worn");
}

// The key in the view: the focused thing; in the shop the thing it took off in place
// of selling it (its note names the key), which the note then follows.
TEST(ConsoleView, TheWearKeyActsOnTheFocusOrTheThingTheShopTookOff) {
    using K = ConsoleKey::Type;
    ConsoleView view;
    std::ostringstream errors;
    const ConsoleKeyAction none = view.KeyAction({K::kCharacter, 't'});
    EXPECT_EQ(none.type, ConsoleKeyAction::Type::kNotice);
    EXPECT_EQ(none.argument, "t: click a thing the hero carries first (the inventory page)");

    view.Take(Interface("shop_on"), errors);
    std::vector<ShopSend> sends = view.Shop().TakeSends();
    ASSERT_EQ(sends.size(), 2u);
    const int32_t pack = static_cast<int32_t>(sends[1].request);
    view.Take(Pack(pack, {"ITM_Wayfarer_Blade"}, {kWorn}), errors);
    view.Shop().TakeSends();
    ConsoleKeyAction sell = view.KeyAction({K::kCharacter, 'A'});
    EXPECT_EQ(sell.command, "sell");
    sends = view.Shop().TakeSends();
    view.Take(Pack(static_cast<int32_t>(sends[1].request), {"ITM_Wayfarer_Blade"}, {0}), errors);
    EXPECT_EQ(view.Shop().Note(),
              "ITM_Wayfarer_Blade is taken off first; choose it again to sell it, or t to wear it "
              "again");
    EXPECT_EQ(view.KeyAction({K::kCharacter, 't'}).type, ConsoleKeyAction::Type::kNone);
    std::vector<ShopSend> wear = view.TakeWearSends();
    ASSERT_EQ(wear.size(), 2u);
    EXPECT_EQ(wear[0].command, "equip");
    EXPECT_EQ(wear[0].argument, "ITM_Wayfarer_Blade");
    EXPECT_EQ(view.Shop().Note(), "putting ITM_Wayfarer_Blade on again\u2026");
    // The game's refresh after the command: the shop's lists, then the wear's pack.
    view.Take(Interface("tomeRefresh"), errors);
    sends = view.Shop().TakeSends();
    view.Take(Pack(static_cast<int32_t>(sends[1].request), {"ITM_Wayfarer_Blade"}, {kWorn}),
              errors);
    EXPECT_EQ(view.Shop().Note(), "ITM_Wayfarer_Blade is worn again");
    view.Take(Pack(static_cast<int32_t>(wear[1].request), {"ITM_Wayfarer_Blade"}, {kWorn}), errors);
    EXPECT_EQ(view.Notice(), "ITM_Wayfarer_Blade is worn now");
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace platform::client
