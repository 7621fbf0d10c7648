/*
 * Runs gains, losses and interface calls on a player's record and checks the notices that come
 * out, then runs many of the same operations on another character and checks that none do. The
 * world objects and the interface callbacks append text lines to one shared list, gTold, which the
 * tests compare with the lines they expect. SetUp gives the hero and the guard the same kind of
 * recording world object and installs the callbacks. The list outlives a single test and a single
 * row, so it is cleared before each measured step.
 */
#include "characters/player_record.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "characters/brain_behaviours.h"
#include "characters/tests/character_fixture.h"
#include "database/db_interface_base.h"
#include "database/record_body.h"
#include "database/record_names.h"
#include "database/record_services.h"
#include "rules/game_services.h"
#include "world/world_proxy.h"

namespace {

// What the player's world object and its interface record were told, one
// line each.
std::vector<std::string> gTold;

// Tries integer, float and atom in turn. Any other type prints as "?", so an unexpected argument
// shows up in the compared line instead of vanishing from it.
std::string ValueText(const TypedValue& value) {
    if (const int32_t* n = value.AsInteger()) return std::to_string(*n);
    if (const float* f = value.AsFloat()) {
        // A stream drops trailing zeros, so 7.5f reads "7.5" and 2.0f reads "2", where
        // std::to_string would give "7.500000".
        std::ostringstream text;
        text << *f;
        return text.str();
    }
    // An invalid atom gives the same text as the integer -1, so a told line cannot tell the two
    // apart.
    if (const Atom* atom = value.AsAtom()) return atom->IsValid() ? atom->Text() : "-1";
    return "?";
}

// Writes down the commands it runs and the events it hears. A world object,
// as the item moves expect of a character's.
class TellingProxy : public WorldProxy {
public:
    // Joins word, subword and arguments with spaces: LIST, Set and the integer -5 become "LIST Set
    // -5".
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t) override {
        std::string line = std::string(word.Text()) + " " + subWord.Text();
        for (const TypedValue& value : arguments)
            line += " " + ValueText(value);
        gTold.push_back(line);
        return true;
    }
    bool FireEvent(Atom event, Atom param, float) override {
        gTold.push_back(std::string(event.Text()) + " " + param.Text());
        return true;
    }
};

// The operation takes a DbCharacter so that the same row can run on the hero and on the guard. An
// empty told list means that even the hero stays silent.
struct NoticeRow {
    const char* what;
    std::function<void(DbCharacter&)> operation;
    std::vector<std::string> told;
};

class PlayerTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // Copied before the links are overwritten and before the assertion below can fail, because
        // TearDown runs even after a failed SetUp and puts this copy back.
        savedLinks_ = GetPlayerInterfaceLinks();
        gTold.clear();
        hero_ = Record<DbPlayer>("CHA_HERO");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        ASSERT_TRUE(hero_ && guard_);
        hero_->SetProxy(new TellingProxy);
        guard_->SetProxy(new TellingProxy);
        // Both start with 30, which the cash totals in the tests below count from.
        hero_->InventoryCash = 30;
        guard_->InventoryCash = 30;

        interface_.SetId(A("IFC_Hero"));
        PlayerInterfaceLinks& links = GetPlayerInterfaceLinks();
        // The interface's own id opens the line, so a test sees which record was addressed. An
        // invalid third word prints as "-".
        links.logAction = [](DbObject* interface, DbObject* record, Atom w1, Atom w2, Atom w3) {
            gTold.push_back(std::string(interface->Id().Text()) + " log " + record->Id().Text() +
                            " " + w1.Text() + " " + w2.Text() + " " +
                            (w3.IsValid() ? w3.Text() : "-"));
        };
        links.notify = [](DbObject* interface, Atom target, Atom event, Atom value) {
            gTold.push_back(std::string(interface->Id().Text()) + " notify " + target.Text() + " " +
                            event.Text() + " " + (value.IsValid() ? value.Text() : "-"));
        };
        links.dialogOff = [](DbObject* interface) {
            gTold.push_back(std::string(interface->Id().Text()) + " dialogOff");
        };
    }
    void TearDown() override {
        // The links are global. Left in place, these callbacks would go on writing to gTold in
        // later tests.
        GetPlayerInterfaceLinks() = savedLinks_;
        GetActionLogHooks().logToPlayer = nullptr;
        CharacterTest::TearDown();
    }

    // Runs each row's operation on the hero, which tells what the row says, then
    // on another character, which tells nobody.
    template <size_t N>
    void ExpectOnlyTheHeroTells(const NoticeRow (&rows)[N]) {
        // The rows share one hero and one guard and run in order, so each row starts from the
        // state the earlier ones left.
        for (const NoticeRow& row : rows) {
            SCOPED_TRACE(row.what);
            gTold.clear();
            row.operation(*hero_);
            EXPECT_EQ(gTold, row.told);
            gTold.clear();
            row.operation(*guard_);
            // The guard's world object records just as the hero's does, so an empty list means
            // that no notice was sent, not that nobody was listening.
            EXPECT_TRUE(gTold.empty());
        }
    }

    PlayerInterfaceLinks savedLinks_;
    DbInterfaceBase interface_;
    DbPlayer* hero_ = nullptr;
    DbCharacter* guard_ = nullptr;
};

// A player moves with the player behaviour from its creation on; any other
// character keeps the full one.
TEST_F(PlayerTest, APlayerIsMadeWithThePlayerBehaviour) {
    EXPECT_EQ(GetCombatBrain(*hero_).motion.behaviour, GetPlayerBehaviour());
    EXPECT_EQ(GetCombatBrain(*guard_).motion.behaviour, GetFullBehaviour());
}

TEST_F(PlayerTest, EachOperationTellsThePlayersWorldObjectWhatChanged) {
    auto* spark = Record("SPE_Spark");
    ASSERT_NE(spark, nullptr);
    // The school has to be set before the rows run, because the notice for a learnt spell shows
    // SCH_Fire and not SPE_Spark.
    ASSERT_TRUE(SetAtomProperty(spark, A("School"), A("SCH_Fire")));
    auto* sword = Record("ITM_Sword");
    // A numbered instance beside its live definition.
    ASSERT_NE(Record("ITM_Potion"), nullptr);
    auto* potion = Instance("ITM_Potion");
    ASSERT_TRUE(sword && potion);
    ASSERT_GT(potion->Number(), 0);
    // The null in the middle must keep its place in the notice, where it reads "-1" between the
    // sword and the potion.
    const RecordArray items = Records({sword, nullptr, potion});
    // The handle of a numbered instance is its definition's name, a dot and the number, so number
    // 3 would read "ITM_Potion.3".
    const std::string potionName = "ITM_Potion." + std::to_string(potion->Number());

    // A notice is two lines: a LIST Set command that carries the values, then an event that names
    // the change. The amount is the one passed in: by the removal row the hero holds 25, yet the
    // line says 50. The NaN row guards against a plain test for zero, since NaN is unequal to zero
    // but neither above nor below it.
    const NoticeRow rows[] = {
        {"no cash, no notice", [](DbCharacter& c) { PlayerRecord::AddCash(c, 0); }, {}},
        {"cash that goes down still reads as a gain",
         [](DbCharacter& c) { PlayerRecord::AddCash(c, -5); },
         {"LIST Set -5", "+ Cash"}},
        {"the amount asked, not the amount taken",
         [](DbCharacter& c) { PlayerRecord::RemoveCash(c, 50); },
         {"LIST Set 50", "- Cash"}},
        {"no removal, no notice", [](DbCharacter& c) { PlayerRecord::RemoveCash(c, 0); }, {}},
        {"an alignment loss shows its size",
         [](DbCharacter& c) { PlayerRecord::AddAlignment(c, -7.5f); },
         {"LIST Set 7.5", "- Alignment"}},
        {"an alignment gain",
         [](DbCharacter& c) { PlayerRecord::AddAlignment(c, 2.5f); },
         {"LIST Set 2.5", "+ Alignment"}},
        {"no alignment change, no notice",
         [](DbCharacter& c) { PlayerRecord::AddAlignment(c, 0.0f); },
         {}},
        {"a change that is no number, no notice",
         [](DbCharacter& c) { PlayerRecord::AddAlignment(c, std::nanf("")); },
         {}},
        {"a statistic",
         [](DbCharacter& c) { PlayerRecord::ImproveStat(c, A("Strength"), 1.5f); },
         {"LIST Set Strength 1.5", "+ Stat"}},
        {"an ability the player does not know still notifies",
         [](DbCharacter& c) { PlayerRecord::ImproveAbility(c, A("SKL_Stealth"), 2.0f); },
         {"LIST Set SKL_Stealth 2", "+ Ability"}},
        {"a spell shows its school",
         [](DbCharacter& c) { PlayerRecord::LearnAbility(c, A("SPE_Spark")); },
         {"LIST Set SCH_Fire", "* Ability"}},
        {"a skill shows its name",
         [](DbCharacter& c) { PlayerRecord::LearnAbility(c, A("SKL_Map")); },
         {"LIST Set SKL_Map", "* Ability"}},
        {"items by their printed handles",
         [&items](DbCharacter& c) { PlayerRecord::ReceiveItems(c, items); },
         {"LIST Set ITM_Sword -1 " + potionName, "+ Items"}},
        {"an item's bonus",
         [sword](DbCharacter& c) { PlayerRecord::OnItemBonusChanged(c, sword, A("Sharp")); },
         {"LIST Set ITM_Sword Sharp", "+ ItemBonus"}},
        {"an item identified",
         [sword](DbCharacter& c) { PlayerRecord::OnItemIdentified(c, sword); },
         {"LIST Set ITM_Sword", "+ ItemIdentity"}},
    };
    ExpectOnlyTheHeroTells(rows);
}

TEST_F(PlayerTest, TheCharacterOperationRunsBeforeTheNotice) {
    PlayerRecord::AddCash(*hero_, -5);
    EXPECT_EQ(hero_->InventoryCash, 25);
    PlayerRecord::RemoveCash(*hero_, 50);
    // Taking 50 from the remaining 25 stops at 0 and does not go to -25.
    EXPECT_EQ(hero_->InventoryCash, 0);
    PlayerRecord::AddAlignment(*hero_, -7.5f);
    // The record keeps the sign, although the notice for the same loss shows the bare size 7.5.
    EXPECT_FLOAT_EQ(hero_->Alignment, -7.5f);
    PlayerRecord::LearnAbility(*hero_, A("SKL_Map"));
    EXPECT_GE(hero_->AbilityNames.IndexOf(A("SKL_Map")), 0);
    auto* sword = Record("ITM_Sword");
    PlayerRecord::ReceiveItems(*hero_, Records({sword}));
    EXPECT_GE(hero_->Inventory.IndexOf(sword), 0);

    // The player's gains reached through the character queries notify too.
    gTold.clear();
    // The call goes through the query service, yet must tell the same two lines as a direct
    // ImproveStat.
    GetCharacterQueryServices().improveStat(hero_, A("Strength"), 1.0f);
    EXPECT_EQ(gTold, (std::vector<std::string>{"LIST Set Strength 1", "+ Stat"}));
}

TEST_F(PlayerTest, TheRulesGainsAndLossesNotifyThePlayer) {
    // Costs paid and rewards granted reach the characters through the game
    // services: the player hears of each, any other character of none.
    auto* sword = Record("ITM_Sword");
    ASSERT_NE(sword, nullptr);
    const RecordArray items = Records({sword});
    GameServices& game = GetGameServices();
    const NoticeRow rows[] = {
        {"cash granted",
         [&game](DbCharacter& c) { game.addCash(&c, 25); },
         {"LIST Set 25", "+ Cash"}},
        {"cash paid",
         [&game](DbCharacter& c) { game.removeCash(&c, 10); },
         {"LIST Set 10", "- Cash"}},
        {"alignment",
         [&game](DbCharacter& c) { game.addAlignment(&c, 0.5f); },
         {"LIST Set 0.5", "+ Alignment"}},
        {"an ability learnt",
         [&game](DbCharacter& c) { game.learnAbility(&c, A("SKL_Map")); },
         {"LIST Set SKL_Map", "* Ability"}},
        {"items received",
         [&game, &items](DbCharacter& c) { game.receiveItems(&c, items); },
         {"LIST Set ITM_Sword", "+ Items"}},
    };
    ExpectOnlyTheHeroTells(rows);
    // 30 + 25 - 10 = 45. The guard's runs of the same rows change its own cash, not the hero's.
    EXPECT_EQ(hero_->InventoryCash, 45);
    EXPECT_GE(hero_->AbilityNames.IndexOf(A("SKL_Map")), 0);
}

TEST_F(PlayerTest, InterfaceEventsAndActionLinesReachTheInterfaceRecord) {
    // Without an interface record: nothing.
    PlayerRecord::RefreshTome(*hero_);
    PlayerRecord::EndDialog(*hero_);
    LogActionToPlayers(hero_, guard_, A("sys"), A("started"), A("CHA_HERO"));
    EXPECT_TRUE(gTold.empty());
    EXPECT_EQ(PlayerRecord::GetInterface(*hero_), nullptr);
    hero_->Interface = guard_;  // not an interface record
    // The reference is set but points to a character, so a check for null alone would let this
    // call through to the callbacks.
    PlayerRecord::ShowBeltEx(*hero_, true);
    EXPECT_TRUE(gTold.empty());

    hero_->Interface = &interface_;
    EXPECT_EQ(PlayerRecord::GetInterface(*hero_), &interface_);
    PlayerRecord::RefreshTome(*hero_);
    PlayerRecord::ShowBeltEx(*hero_, true);
    PlayerRecord::ShowBeltEx(*hero_, false);
    PlayerRecord::EndDialog(*hero_);
    // The belt flag picks between two event words, and dialogOff goes through its own callback
    // instead of notify.
    EXPECT_EQ(gTold, (std::vector<std::string>{
                         "IFC_Hero notify interface tomeRefresh -",
                         "IFC_Hero notify interface beltExOn -",
                         "IFC_Hero notify interface beltExOff -",
                         "IFC_Hero dialogOff",
                     }));

    // The action lines of the game reach every player that has an interface.
    gTold.clear();
    auto* game = Record<DbGame>("GAME");
    // The guard is listed first and has been given no interface, so the walk over the players must
    // pass it and still reach the hero.
    game->Players = Records({guard_, hero_});
    LogActionToPlayers(nullptr, guard_, A("sys"), A("closed"), Atom());
    LogActionToPlayers(guard_, guard_, A("sys"), A("closed"), Atom());
    LogActionToPlayers(hero_, guard_, A("sys"), A("ended"), A("CHA_HERO"));
    // Three calls give two lines. The null player stands for the whole Players list, where the
    // hero hears it. The second call names the guard, which has no interface, and the third names
    // the hero directly.
    EXPECT_EQ(gTold, (std::vector<std::string>{"IFC_Hero log CHA_GUARD sys closed -",
                                               "IFC_Hero log CHA_GUARD sys ended CHA_HERO"}));
}

}  // namespace
