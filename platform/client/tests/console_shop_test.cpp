#include "platform/client/console_shop.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/client/console_view.h"
#include "platform/client/tests/console_blobs.h"

namespace platform::client {
namespace {

using K = ConsoleKey::Type;

std::string Joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

// Hobb's shop as the demo's server fills it: "SShop" (itmFlags, itmPrices; itmIcons,
// itmReferences) and "IInventory" (Cash, itmFlags, itmPrices; the same strings).
Received Goods(int32_t tag, const std::vector<std::string>& references,
               const std::vector<int32_t>& prices) {
    return DocumentBlob(tag, {std::vector<std::string>(references.size()), references},
                        {std::vector<int32_t>(references.size(), 8192), prices});
}
Received Pack(int32_t tag, int32_t cash, const std::vector<std::string>& references,
              const std::vector<int32_t>& flags, const std::vector<int32_t>& prices) {
    return DocumentBlob(tag, {std::vector<std::string>(references.size()), references},
                        {{cash}, flags, prices});
}

// The view with the box open: "shop_on" sent its two requests, the goods first.
struct OpenShop {
    ConsoleView view;
    std::ostringstream errors;
    int32_t goods = 0;
    int32_t pack = 0;
    // The item cards asked for since the last look, in order.
    std::vector<ShopSend> cards;
    // The requests sent since the last look: the two lists' ids, each checked for
    // its panel (the item cards asked for meanwhile are kept apart).
    void Requests() {
        std::vector<ShopSend> sends;
        cards.clear();
        for (ShopSend& send : view.Shop().TakeSends())
            (send.panel == "IItem" ? cards : sends).push_back(std::move(send));
        ASSERT_EQ(sends.size(), 2u);
        EXPECT_EQ(sends[0].panel, "SShop");
        EXPECT_EQ(sends[1].panel, "IInventory");
        goods = static_cast<int32_t>(sends[0].request);
        pack = static_cast<int32_t>(sends[1].request);
    }
    // The item cards asked for since the last look; nothing else may have been sent.
    void TakeCards() {
        cards.clear();
        for (ShopSend& send : view.Shop().TakeSends()) {
            EXPECT_EQ(send.panel, "IItem");
            cards.push_back(std::move(send));
        }
    }
    OpenShop() {
        EXPECT_TRUE(view.Take(Interface("shop_on"), errors));
        Requests();
    }
    std::string Box() const { return Joined(view.Shop().Rows()); }
};

// "shop_on" asks for both panels and shows the box; its keys buy and sell by the
// reference; every deal and "tomeRefresh" ask again, and the new cash and lists
// show with what the deal came to.
TEST(ConsoleShop, TheBoxListsTheGoodsAndThePackAndItsKeysTrade) {
    OpenShop shop;
    ASSERT_TRUE(shop.view.Shop().Shown());
    EXPECT_GE(shop.goods, kFirstShopRequest);
    EXPECT_NE(shop.goods, shop.pack);
    EXPECT_NE(shop.Box().find("(asking"), std::string::npos) << shop.Box();

    EXPECT_TRUE(shop.view.Take(Goods(shop.goods, {"ITM_Fernwater"}, {20}), shop.errors));
    EXPECT_TRUE(shop.view.Take(
        Pack(shop.pack, 0, {"ITM_Wayfarer_Blade", "", "ITM_Mossdraught"}, {24, 0, 8192}, {1, 0, 0}),
        shop.errors));
    const std::vector<std::string>& rows = shop.view.Shop().Rows();
    for (const std::string& row : rows)
        EXPECT_EQ(Utf8Length(row), 80) << shop.Box();
    const std::string box = shop.Box();
    EXPECT_NE(box.find("\u2502 a ITM_Fernwater "), std::string::npos) << box;
    EXPECT_NE(box.find(" 20 gold \u2502"), std::string::npos) << box;
    EXPECT_NE(box.find("\u2502 Your pack: 0 gold "), std::string::npos) << box;
    EXPECT_NE(box.find("\u2502 A ITM_Wayfarer_Blade (worn) "), std::string::npos) << box;
    EXPECT_NE(box.find(" 1 gold, unwanted \u2502"), std::string::npos) << box;
    EXPECT_NE(box.find("\u2502 B ITM_Mossdraught "), std::string::npos) << box;
    EXPECT_NE(box.find(" not for sale \u2502"), std::string::npos) << box;
    EXPECT_EQ(box.find("page 1"), std::string::npos) << "one page only: " << box;
    shop.TakeCards();

    // Keys the box does not use go on; one past the rows is taken and sends nothing.
    ConsoleKeyAction action;
    EXPECT_FALSE(shop.view.Shop().TakeKey({K::kCharacter, '1'}, &action)) << "the action bar";
    EXPECT_FALSE(shop.view.Shop().TakeKey({K::kCharacter, 'q'}, &action));
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'b'}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);
    // A thing the shop may not take is not offered.
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'B'}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);
    EXPECT_NE(shop.Box().find("the shop cannot take ITM_Mossdraught"), std::string::npos);
    EXPECT_TRUE(shop.view.Shop().TakeSends().empty());

    // A purchase with too little cash: the server's refresh brings the same lists.
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'a'}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kCommand);
    EXPECT_EQ(action.command, "buy");
    EXPECT_EQ(action.argument, "ITM_Fernwater");
    shop.Requests();
    const int32_t older = shop.pack;
    shop.view.Take(Interface("tomeRefresh"), shop.errors);
    shop.Requests();
    // The replies to the older requests are passed over.
    EXPECT_FALSE(shop.view.Take(Pack(older, 99, {}, {}, {}), shop.errors));
    shop.view.Take(Goods(shop.goods, {"ITM_Fernwater"}, {20}), shop.errors);
    shop.view.Take(Pack(shop.pack, 0, {"ITM_Wayfarer_Blade"}, {24}, {1}), shop.errors);
    EXPECT_NE(shop.Box().find("not bought: ITM_Fernwater costs 20 gold, you have 0 gold"),
              std::string::npos)
        << shop.Box();

    // A worn thing: the server only takes it off; chosen again it is sold.
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'A'}, &action));
    EXPECT_EQ(action.command, "sell");
    EXPECT_EQ(action.argument, "ITM_Wayfarer_Blade");
    shop.Requests();
    shop.view.Take(Pack(shop.pack, 0, {"ITM_Wayfarer_Blade"}, {16}, {1}), shop.errors);
    EXPECT_NE(shop.Box().find("ITM_Wayfarer_Blade is taken off first"), std::string::npos);
    EXPECT_EQ(shop.Box().find("(worn)"), std::string::npos) << shop.Box();
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'A'}, &action));
    shop.Requests();
    shop.view.Take(Pack(shop.pack, 1, {}, {}, {}), shop.errors);
    EXPECT_NE(shop.Box().find("sold ITM_Wayfarer_Blade for 1 gold"), std::string::npos);
    EXPECT_NE(shop.Box().find("Your pack: 1 gold"), std::string::npos);
    EXPECT_NE(shop.Box().find("(nothing)"), std::string::npos);

    // A purchase the cash covers.
    shop.view.Take(Goods(shop.goods, {"ITM_Fernwater", "ITM_Wayfarer_Blade"}, {20, 1}),
                   shop.errors);
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'b'}, &action));
    EXPECT_EQ(action.argument, "ITM_Wayfarer_Blade");
    shop.Requests();
    shop.view.Take(Pack(shop.pack, 0, {"ITM_Wayfarer_Blade"}, {16}, {1}), shop.errors);
    EXPECT_NE(shop.Box().find("bought ITM_Wayfarer_Blade for 1 gold"), std::string::npos);
    EXPECT_EQ(shop.errors.str(), "");
}

// The lists name things by reference: the box asks once for the card of each thing
// its page shows and names it by the card's name from then on, in its rows and
// notes; a card that cannot be read, or gives no name, leaves the reference.
TEST(ConsoleShop, EachThingShownIsNamedByItsCard) {
    OpenShop shop;
    shop.view.Take(Goods(shop.goods, {"ITM_Fernwater"}, {20}), shop.errors);
    shop.view.Take(
        Pack(shop.pack, 30, {"ITM_Wayfarer_Blade", "ITM_Wolfsbane.2"}, {24, 8192}, {1, 1}),
        shop.errors);
    shop.TakeCards();
    ASSERT_EQ(shop.cards.size(), 3u);
    std::vector<std::string> asked;
    for (const ShopSend& card : shop.cards) {
        EXPECT_EQ(card.command, "") << "the reference is the panel's parameter";
        EXPECT_GE(card.request, static_cast<uint32_t>(kFirstShopRequest));
        EXPECT_LE(card.request, static_cast<uint32_t>(kLastShopRequest));
        asked.push_back(card.argument);
    }
    EXPECT_EQ(asked,
              (std::vector<std::string>{"ITM_Fernwater", "ITM_Wayfarer_Blade", "ITM_Wolfsbane.2"}));

    // Cards: a name (in code page 1252), one that cannot be read, one without a name.
    const auto card = [&shop](size_t i) { return static_cast<int32_t>(shop.cards[i].request); };
    EXPECT_TRUE(
        shop.view.Take(DocumentBlob(card(0), {{""}, {"Fernwater \xe9t\xe9"}}), shop.errors));
    Received cut = DocumentBlob(card(1), {{""}, {"Blade"}});
    cut.blob.bytes.resize(cut.blob.bytes.size() - 3);
    EXPECT_TRUE(shop.view.Take(cut, shop.errors));
    EXPECT_TRUE(shop.view.Take(DocumentBlob(card(2), {}), shop.errors));
    std::string box = shop.Box();
    EXPECT_NE(box.find("\u2502 a Fernwater \u00e9t\u00e9 "), std::string::npos) << box;
    EXPECT_EQ(box.find("ITM_Fernwater"), std::string::npos) << box;
    EXPECT_NE(box.find("\u2502 A ITM_Wayfarer_Blade (worn) "), std::string::npos) << box;
    EXPECT_NE(box.find("\u2502 B ITM_Wolfsbane.2 "), std::string::npos) << box;
    EXPECT_FALSE(shop.view.Take(DocumentBlob(card(0), {{""}, {"Again"}}), shop.errors))
        << "a card answered once";

    // New lists: no card is asked for again, and the names stay.
    ConsoleKeyAction action;
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'a'}, &action));
    EXPECT_NE(shop.Box().find("buying Fernwater \u00e9t\u00e9"), std::string::npos);
    shop.Requests();
    EXPECT_TRUE(shop.cards.empty());
    shop.view.Take(Goods(shop.goods, {"ITM_Fernwater"}, {20}), shop.errors);
    shop.view.Take(Pack(shop.pack, 10, {"ITM_Fernwater", "ITM_Wayfarer_Blade"}, {8192, 24}, {5, 1}),
                   shop.errors);
    shop.TakeCards();
    EXPECT_TRUE(shop.cards.empty());
    box = shop.Box();
    EXPECT_NE(box.find("bought Fernwater \u00e9t\u00e9 for 20 gold"), std::string::npos) << box;
    EXPECT_NE(box.find("\u2502 A Fernwater \u00e9t\u00e9 "), std::string::npos) << box;

    // Only the page shown asks: 40 goods, 16 a page; the next page asks for its own.
    std::vector<std::string> references;
    for (int i = 0; i < 40; ++i)
        references.push_back("ITM_" + std::to_string(i));
    shop.view.Take(Interface("tomeRefresh"), shop.errors);
    shop.Requests();
    shop.view.Take(Goods(shop.goods, references, std::vector<int32_t>(40, 3)), shop.errors);
    shop.TakeCards();
    ASSERT_EQ(shop.cards.size(), 16u);
    EXPECT_EQ(shop.cards.front().argument, "ITM_0");
    EXPECT_EQ(shop.cards.back().argument, "ITM_15");
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, '>'}, &action));
    shop.TakeCards();
    ASSERT_EQ(shop.cards.size(), 16u);
    EXPECT_EQ(shop.cards.front().argument, "ITM_16");
    EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, '<'}, &action));
    shop.TakeCards();
    EXPECT_TRUE(shop.cards.empty()) << "the first page's cards were asked for already";

    // A card the server never answers: once its id comes round again, the reply to
    // the new request is the list's, not the card's.
    shop.view.Take(Interface("tomeRefresh"), shop.errors);
    shop.Requests();
    shop.view.Take(Goods(shop.goods, {"ITM_Unanswered"}, {4}), shop.errors);
    shop.TakeCards();
    ASSERT_EQ(shop.cards.size(), 1u);
    const int32_t unanswered = static_cast<int32_t>(shop.cards[0].request);
    for (int i = 0; i <= kLastShopRequest - kFirstShopRequest && shop.goods != unanswered &&
                    shop.pack != unanswered;
         ++i) {
        shop.view.Take(Interface("tomeRefresh"), shop.errors);
        shop.Requests();
    }
    const bool goodsCame = shop.goods == unanswered;
    ASSERT_TRUE(goodsCame || shop.pack == unanswered);
    EXPECT_TRUE(shop.view.Take(goodsCame ? Goods(unanswered, {"ITM_Later"}, {6})
                                         : Pack(unanswered, 7, {"ITM_Later"}, {0}, {6}),
                               shop.errors));
    EXPECT_NE(shop.Box().find(goodsCame ? "\u2502 a ITM_Later " : "\u2502 A ITM_Later "),
              std::string::npos)
        << shop.Box();

    // A box closed and opened again asks afresh.
    shop.view.Take(Interface("shop_off"), shop.errors);
    shop.view.Take(Interface("shop_on"), shop.errors);
    shop.Requests();
    shop.view.Take(Goods(shop.goods, {"ITM_Fernwater"}, {20}), shop.errors);
    shop.TakeCards();
    EXPECT_EQ(shop.cards.size(), 1u);
    EXPECT_NE(shop.Box().find("\u2502 a ITM_Fernwater "), std::string::npos) << shop.Box();
}

// "shop_off", Esc (which closes the game's shop: "tomeoff"), a dialog's start or
// answer and a session state request close the box; the state request tells the
// server too.
TEST(ConsoleShop, TheBoxCloses) {
    ConsoleKeyAction action;
    {
        OpenShop shop;
        EXPECT_TRUE(shop.view.Take(Interface("shop_off"), shop.errors));
        EXPECT_FALSE(shop.view.Shop().Shown());
        EXPECT_TRUE(shop.view.Shop().Rows().empty());
        EXPECT_FALSE(shop.view.Shop().TakeKey({K::kEscape, 0}, &action)) << "the menu key";
        EXPECT_FALSE(shop.view.Take(Goods(shop.goods, {"ITM_Fernwater"}, {20}), shop.errors));
        EXPECT_FALSE(shop.view.Take(Interface("tomeRefresh"), shop.errors));
        EXPECT_TRUE(shop.view.Shop().TakeSends().empty()) << "no refresh for a closed box";
    }
    {
        OpenShop shop;
        EXPECT_TRUE(shop.view.Shop().TakeKey({K::kEscape, 0}, &action));
        EXPECT_EQ(action.type, ConsoleKeyAction::Type::kCommand);
        EXPECT_EQ(action.command, "tomeoff");
        EXPECT_FALSE(shop.view.Shop().Shown());
    }
    {
        OpenShop shop;
        EXPECT_TRUE(shop.view.Take(Interface("dialog_on"), shop.errors));
        EXPECT_FALSE(shop.view.Shop().Shown());
        EXPECT_TRUE(shop.view.Shop().TakeSends().empty()) << "the server closed its shop";
    }
    {
        // A shop opened while a dialog is hidden: answering the dialog closes the
        // game's shop, and the box with it.
        ConsoleView view;
        std::ostringstream errors;
        view.Take(Interface("dialog_on"), errors);
        const std::optional<int32_t> request = view.TakeDialogRequest();
        ASSERT_TRUE(request);
        view.Take(DocumentBlob(*request, {{"Hobb"}, {"Hm?"}, {""}, {"Bye."}, {}}), errors);
        ASSERT_TRUE(view.DialogShown());
        EXPECT_TRUE(view.TakeDialogKey({K::kEscape, 0}, &action));
        view.Take(Interface("shop_on"), errors);
        EXPECT_TRUE(view.Shop().Shown());
        EXPECT_TRUE(view.TakeDialogKey({K::kFunction, 2}, &action));
        EXPECT_TRUE(view.TakeDialogKey({K::kCharacter, '1'}, &action));
        EXPECT_EQ(action.command, "dlgans");
        EXPECT_FALSE(view.Shop().Shown());
    }
    {
        OpenShop shop;
        Received travel;  // the session asks for the loading state
        travel.event = Event{0, 3, 0, 0};
        EXPECT_TRUE(shop.view.Take(travel, shop.errors));
        EXPECT_FALSE(shop.view.Shop().Shown());
        const std::vector<ShopSend> sends = shop.view.Shop().TakeSends();
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0].request, 0u);
        EXPECT_EQ(sends[0].panel, "");
        EXPECT_EQ(sends[0].command, "tomeoff");
        EXPECT_FALSE(shop.view.Take(travel, shop.errors));
        EXPECT_TRUE(shop.view.Shop().TakeSends().empty()) << "once";
    }
}

// Bad replies give a box that says what is wrong: empty documents, lists of unequal
// length, a reply that cannot be read; enormous lists and prices page and cut.
TEST(ConsoleShop, BadPanelsGiveASensibleBox) {
    {
        OpenShop shop;
        shop.view.Take(DocumentBlob(shop.goods, {}), shop.errors);
        shop.view.Take(DocumentBlob(shop.pack, {}), shop.errors);
        EXPECT_NE(shop.Box().find("(nothing for sale)"), std::string::npos) << shop.Box();
        EXPECT_NE(shop.Box().find("Your pack: ? gold"), std::string::npos) << shop.Box();
    }
    {
        OpenShop shop;
        shop.view.Take(DocumentBlob(shop.goods, {{}, {"ITM_A", "ITM_B"}}, {{}, {5, 6, 7}}),
                       shop.errors);
        EXPECT_NE(shop.Box().find("the shop's goods: its lists differ in length (2 items, 3 "
                                  "prices)"),
                  std::string::npos)
            << shop.Box();
        EXPECT_NE(shop.Box().find("\u2502 b ITM_B "), std::string::npos);
        EXPECT_EQ(shop.Box().find("\u2502 c "), std::string::npos);
        // The flags may be short: the rows stand, not worn.
        shop.view.Take(Pack(shop.pack, 3, {"ITM_A"}, {}, {2}), shop.errors);
        EXPECT_NE(shop.Box().find("A ITM_A "), std::string::npos) << shop.Box();
    }
    {
        OpenShop shop;
        Received cut = Goods(shop.goods, {"ITM_Fernwater"}, {20});
        cut.blob.bytes.resize(cut.blob.bytes.size() - 3);
        EXPECT_TRUE(shop.view.Take(cut, shop.errors));
        EXPECT_NE(shop.Box().find("the shop's goods could not be read"), std::string::npos);
        EXPECT_NE(shop.errors.str().find("document refused"), std::string::npos);
    }
    {
        // 40 goods at the largest and the smallest prices, a name past the row.
        OpenShop shop;
        std::vector<std::string> references;
        std::vector<int32_t> prices;
        for (int i = 0; i < 40; ++i) {
            references.push_back("ITM_" + std::to_string(i) + std::string(i == 0 ? 200 : 0, 'x'));
            prices.push_back(i % 2 == 0 ? INT32_MAX : INT32_MIN);
        }
        shop.view.Take(Goods(shop.goods, references, prices), shop.errors);
        std::string box = shop.Box();
        for (const std::string& row : shop.view.Shop().Rows())
            EXPECT_EQ(Utf8Length(row), 80) << box;
        EXPECT_NE(box.find("2147483647 gold"), std::string::npos) << box;
        EXPECT_NE(box.find("-2147483648 gold"), std::string::npos) << box;
        EXPECT_NE(box.find("p ITM_15 "), std::string::npos) << box;
        EXPECT_NE(box.find("page 1 of 3"), std::string::npos) << box;
        ConsoleKeyAction action;
        EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, '>'}, &action));
        EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, '>'}, &action));
        EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, '>'}, &action));
        box = shop.Box();
        EXPECT_NE(box.find("page 3 of 3"), std::string::npos) << box;
        EXPECT_NE(box.find("a ITM_32 "), std::string::npos) << box;
        EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'h'}, &action));
        EXPECT_EQ(action.argument, "ITM_39");
        EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'i'}, &action));
        EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone) << "past the last row";
        shop.Requests();
        EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, '<'}, &action));
        EXPECT_NE(shop.Box().find("page 2 of 3"), std::string::npos);
    }
    {
        // Cash at its ends: what the deal came to still shows whole.
        OpenShop shop;
        shop.view.Take(Goods(shop.goods, {"ITM_A"}, {INT32_MAX}), shop.errors);
        shop.view.Take(Pack(shop.pack, INT32_MAX, {}, {}, {}), shop.errors);
        ConsoleKeyAction action;
        EXPECT_TRUE(shop.view.Shop().TakeKey({K::kCharacter, 'a'}, &action));
        shop.Requests();
        shop.view.Take(Pack(shop.pack, INT32_MIN, {"ITM_A"}, {0}, {2}), shop.errors);
        EXPECT_NE(shop.Box().find("bought ITM_A for 4294967295 gold"), std::string::npos)
            << shop.Box();
        EXPECT_NE(shop.Box().find("Your pack: -2147483648 gold"), std::string::npos);
    }
    // Past the most rows a list keeps: the rest is counted, not kept.
    Document huge;
    huge.ints = {{}, std::vector<int32_t>(kMostShopRows + 5, 1)};
    huge.strings = {{}, std::vector<std::string>(kMostShopRows + 5, "ITM_X")};
    ShopList list;
    ReadShopGoods(huge, &list);
    EXPECT_EQ(list.rows.size(), kMostShopRows);
    EXPECT_EQ(list.left, 5u);
    EXPECT_EQ(list.fault, "only the first 10000 of 10005 show");
    // A small area: one row that says so, none in no area.
    ShopLists lists;
    size_t perPage = 1;
    const std::vector<std::string> small = ShopBoxRows(lists, 0, "", 60, 12, &perPage);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NE(small[0].find("does not fit"), std::string::npos);
    EXPECT_EQ(perPage, 0u);
    EXPECT_TRUE(ShopBoxRows(lists, 0, "", 0, 0, &perPage).empty());
    const std::vector<std::string> fitted = ShopBoxRows(lists, 7, "", 60, 15, &perPage);
    EXPECT_LE(fitted.size(), 15u);
    EXPECT_EQ(perPage, 2u);
}

}  // namespace
}  // namespace platform::client
