// The demo game through the player's interface, as the client drives it: Hobb's
// dialog asked for and answered by its panel, his shop opened by the action
// bar's Trade and traded with, and the hero's death in Whisperwood followed by
// the menu's "res_home", which brings him back to the yard.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "characters/character_death.h"
#include "characters/character_travel.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "platform/client/blob_decoders.h"
#include "platform/client/client_message.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "shell/game/tlts_shell.h"

namespace {

using platform::client::Received;

template <typename T>
T* Record(const char* id) {
    return dynamic_cast<T*>(DbFindObject(AtomTable::Intern(id), 0));
}

// The position of the first text message of that class, or of the first
// document with that tag; -1 when none arrived.
int TextAt(const std::vector<Received>& received, const std::string& what) {
    for (size_t i = 0; i < received.size(); ++i) {
        if (TextMessages({received[i]}).size() == 1 &&
            TextMessages({received[i]})[0].messageClass == what) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
int DocumentAt(const std::vector<Received>& received, int32_t tag) {
    for (size_t i = 0; i < received.size(); ++i) {
        if (!DocumentsWithTag({received[i]}, tag).empty()) return static_cast<int>(i);
    }
    return -1;
}

class DemoInterface : public GameTest {
protected:
    // A panel request (or, with an empty name, an interface command), then a
    // poll: what arrived.
    std::vector<Received> Ask(uint32_t id, const std::string& panel, const std::string& argument) {
        Deliver(platform::client::BuildPanelRequest(id, panel, panel.empty() ? argument : "",
                                                    panel.empty() ? "" : argument, ""));
        return Poll();
    }
    std::vector<Received> Command(const std::string& word, const std::string& argument = "") {
        Deliver(platform::client::BuildPanelRequest(0, "", word, argument, ""));
        return Poll();
    }
    // The one document with the tag that arrived.
    static platform::client::Document Document(const std::vector<Received>& received, int32_t tag) {
        const auto documents = DocumentsWithTag(received, tag);
        EXPECT_EQ(documents.size(), 1u) << tag;
        return documents.empty() ? platform::client::Document() : documents[0];
    }
};

// Hobb's errand dialog open at a save: the quick save and its load (F5, F9), and
// the save at the quit followed by the next start. After each the dialog is open
// again as it was (it is once only: begun anew it could not be), the client hears
// "dialog_on" once, and the answer gives his thanks, once, which warms him once.
TEST_F(DemoInterface, HobbsDialogOpenAtASaveIsOpenAgainAfterItsLoad) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "the save at the quit and the next start" : "the quick save and load");
        // A new game: the saves before it go.
        std::filesystem::remove_all("Users/demo/Save");
        std::filesystem::create_directories("Users/demo/Save");
        ASSERT_EQ(Restart(), 0u);
        StartRunning();
        std::vector<Received> received;
        for (int i = 0; i < 120 && TextAt(received, "dialog_on") < 0; ++i) {
            for (Received& r : Frames(1))
                received.push_back(std::move(r));
        }
        ASSERT_GE(TextAt(received, "dialog_on"), 0) << "Hobb's dialog opens";
        const float attitude = Record<DbCharacter>("CHA_01_Hobb")->AttitudeTowardPlayers;

        received.clear();
        if (quit) {
            Command("quitgame");
            ASSERT_EQ(Restart(), 0u);
            received = StartRunning();
        } else {
            Command("savegame", "quick");
            Command("loadgame", "quick");
        }
        for (int i = 0; i < 20; ++i) {
            for (Received& r : Frames(1))
                received.push_back(std::move(r));
        }
        ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
        int told = 0;
        for (const auto& text : TextMessages(received))
            told += text.messageClass == "dialog_on" ? 1 : 0;
        EXPECT_EQ(told, 1) << "the client hears of the dialog open";
        EXPECT_EQ(TextAt(received, "dialog_off"), -1);
        EXPECT_FALSE(HasStartingWith(Printed(received), "errand begun: "));
        auto* hobb = Record<DbCharacter>("CHA_01_Hobb");
        ASSERT_NE(hobb, nullptr);
        EXPECT_EQ(hobb->AttitudeTowardPlayers, attitude) << "nothing spoken again";

        const platform::client::Document panel = Document(Ask(21, "UDialog", ""), 21);
        ASSERT_EQ(panel.strings.size(), 5u);
        EXPECT_EQ(panel.strings[3], (std::vector<std::string>{"I'll find the wolf."}));
        received = Command("dlgans", "0");
        for (Received& r : Frames(10))
            received.push_back(std::move(r));
        int thanks = 0;
        for (const std::string& line : Printed(received))
            thanks += line == "Hobb is glad of the help " ? 1 : 0;
        EXPECT_EQ(thanks, 1);
        const float warmed = hobb->AttitudeTowardPlayers;
        EXPECT_GT(warmed, attitude);
        Ask(22, "UDialog", "");
        Frames(5);
        EXPECT_EQ(hobb->AttitudeTowardPlayers, warmed);
    }
}

TEST_F(DemoInterface, HobbsDialogIsAnsweredThroughItsPanelAndHisShopTrades) {
    StartRunning();
    DbPlayer* hero = Player();
    auto* hobb = Record<DbCharacter>("CHA_01_Hobb");
    ASSERT_TRUE(hero && hobb);
    std::vector<Received> received;
    for (int i = 0; i < 120 && TextAt(received, "dialog_on") < 0; ++i) {
        for (Received& r : Frames(1))
            received.push_back(std::move(r));
    }
    ASSERT_GE(TextAt(received, "dialog_on"), 0) << "Hobb's dialog opens";

    // The panel: his words (no speaker list, so no name) and the one answer.
    platform::client::Document panel = Document(Ask(21, "UDialog", ""), 21);
    ASSERT_EQ(panel.strings.size(), 5u);  // Speakers Texts Sounds Answers Links
    EXPECT_EQ(panel.strings[0], (std::vector<std::string>{""}));
    EXPECT_EQ(panel.strings[2], (std::vector<std::string>{"DLG_Hobb_Errand_Text"}));
    EXPECT_EQ(panel.strings[3], (std::vector<std::string>{"I'll find the wolf."}));

    // The answer: his thanks is spoken, which warms him and fires its event.
    const float attitude = hobb->AttitudeTowardPlayers;
    received = Command("dlgans", "0");
    EXPECT_GT(hobb->AttitudeTowardPlayers, attitude);
    EXPECT_TRUE(Has(Printed(received), "Hobb is glad of the help "));
    EXPECT_GE(TextAt(received, "dialog_on"), 0);

    // Nothing follows his thanks: the dialog ends, then the panel is sent.
    received = Ask(22, "UDialog", "");
    panel = Document(received, 22);
    EXPECT_EQ(panel.strings[0], (std::vector<std::string>{"Hobb"}));
    EXPECT_TRUE(panel.strings[3].empty());
    ASSERT_GE(TextAt(received, "dialog_off"), 0);
    EXPECT_LT(TextAt(received, "dialog_off"), DocumentAt(received, 22));

    // The action bar's first slot is Trade: the shop opens and lists Hobb's goods.
    hero->Focus = nullptr;
    hero->InventoryCash = 100;
    Deliver(platform::client::BuildInputEvent({2, 1, 10, 0}));
    received = Poll();
    ASSERT_GE(TextAt(received, "shop_on"), 0);
    const platform::client::Document goods = Document(Ask(23, "SShop", ""), 23);
    ASSERT_EQ(goods.strings.size(), 2u);  // itmIcons itmReferences
    EXPECT_EQ(goods.strings[1], (std::vector<std::string>{"ITM_Fernwater"}));
    const int32_t price = goods.ints.at(1).at(0);  // itmFlags itmPrices

    received = Command("buy", "ITM_Fernwater");
    DbObject* fernwater = Record<DbObject>("ITM_Fernwater");
    EXPECT_EQ(hero->InventoryCash, 100 - price);
    EXPECT_NE(hero->Inventory.IndexOf(fernwater), -1);
    EXPECT_TRUE(Has(Printed(received), "Edrith buys from Hobb "));

    received = Command("sell", "ITM_Fernwater");
    EXPECT_GT(hero->InventoryCash, 100 - price);
    EXPECT_EQ(hero->Inventory.IndexOf(fernwater), -1);
    EXPECT_TRUE(Has(Printed(received), "Edrith sells to Hobb "));

    Deliver(platform::client::BuildInputEvent({2, 1, 10, 0}));
    EXPECT_GE(TextAt(Poll(), "shop_off"), 0);
}

TEST_F(DemoInterface, DeathInWhisperwoodAndResurrectionAtHome) {
    StartRunning();
    DbPlayer* hero = Player();
    auto* yard = Record<DbObject>("LOC_Mossgate");
    auto* wood = Record<DbObject>("LOC_Whisperwood");
    ASSERT_TRUE(hero && yard && wood);
    CharacterTravel::Travel(*hero, wood);
    Frames(10);
    ASSERT_EQ(hero->Location, wood);

    Die(*hero, Atom());
    Frames(5);
    ASSERT_EQ(hero->IsDead, 1);
    // The menu offers the way home.
    const platform::client::Document menu = Document(Ask(24, "JEntry", "M"), 24);
    ASSERT_FALSE(menu.strings.empty());
    EXPECT_NE(menu.strings[0].at(0).find("[l MENU|res_home]"), std::string::npos);

    std::vector<Received> received = Command("res_home");
    EXPECT_EQ(hero->IsDead, 0);
    EXPECT_EQ(hero->Location, yard) << "the episode's home";
    EXPECT_GE(TextAt(received, "tomeHide"), 0);
    for (Received& r : Frames(10))
        received.push_back(std::move(r));
    EXPECT_EQ(hero->Location, yard);
    EXPECT_EQ(hero->IsDead, 0);
}

// The menu's "res_load" loads the last save at the next tick; "quitgame"
// raises a dead hero at home before the game is saved and the session ends,
// so the game started again finds him alive in the yard.
TEST_F(DemoInterface, ResLoadLoadsTheSaveAndQuitGameSavesTheHeroRisenAtHome) {
    StartRunning();
    Game()->Year = 7;
    ConsoleSaveSlot("");
    Game()->Year = 9;
    Command("res_load");
    EXPECT_TRUE(GameSession::Instance().IsLoadPending());
    for (int i = 0; i < 12 && (GameSession::Instance().IsLoadPending() ||
                               GameSession::Instance().State() != kSessionRunning);
         ++i) {
        Frames(1);
    }
    ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
    EXPECT_EQ(Game()->Year, 7);

    DbPlayer* hero = Player();
    auto* wood = Record<DbObject>("LOC_Whisperwood");
    ASSERT_TRUE(hero && wood);
    CharacterTravel::Travel(*hero, wood);
    Frames(10);
    Die(*hero, Atom());
    Frames(5);
    ASSERT_EQ(hero->IsDead, 1);
    Game()->Year = 11;
    Command("quitgame");
    EXPECT_EQ(GameSession::Instance().State(), kSessionLeaving);
    EXPECT_EQ(hero->IsDead, 0);

    engine_.DisconnectClient(client_);
    client_ = 0;
    engine_.TerminateServer();
    ASSERT_EQ(engine_.InitializeServer(), 0u);
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Game()->Year, 11) << "the quit saved the game";
    DbPlayer* resumed = Player();
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->IsDead, 0);
    EXPECT_EQ(resumed->Location, Record<DbObject>("LOC_Mossgate"));
}

}  // namespace
