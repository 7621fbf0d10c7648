// The belt panel: pictures, overlays, handle texts, names, state texts and
// flag bits of the belt's and the scythe's slots.

#include "database/db_item.h"
#include "interface/hud_panels.h"
#include "interface/tests/player_fixture.h"

namespace {

using interface_test::PlayerTest;

// Combined with the bits for the slot's kind: a drained toy has it, and so has an empty gem facing
// a monster it may not take.
constexpr int32_t kNotUsable = 1 << 22;

class BeltPanelTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The 0 in a text is replaced by a number. In the drink, full, empty and ready texts it is
        // the place on the belt counted from 1, in the others the seconds left.
        SetTexts({{"PotionDrink", "drink 0"},
                  {"GemDead", "back in 0 s"},
                  {"GemFull", "full 0"},
                  {"GemEmpty", "empty 0"},
                  {"ToyEnchantedDrained", "drained 0 s"},
                  {"ToyEnchanted", "ready 0"}});
    }
    UiDocument& Belt() { return interface_.Live(DbInterface::kLiveBelt); }
    // Hands the list straight to FillBeltPanel, so the hero's own belt plays no part. A null entry
    // still takes a place.
    void Fill(std::initializer_list<DbObject*> slots) {
        RecordArray list;
        for (DbObject* slot : slots)
            *list.AppendOne() = slot;
        FillBeltPanel(*hero_, Belt(), list);
    }
};

TEST_F(BeltPanelTest, SlotsShowTheirItemsStatesAndFlags) {
    auto* potion = Record<DbPotion>("ITM_Potion");
    auto* cloak = Record<DbClothing>("ITM_Cloak");
    cloak->Location = hero_;
    hero_->Armour = cloak;
    cloak->Class = A("cumulative");  // one m: no rarity bit
    auto* toy = Record<DbUtility>("ITM_Lamp");
    toy->UtilityType = A("defensive");
    // The wait is shown in steps of 15 seconds, rounded up: 150 gives 15 and 151 gives 30.
    toy->Recharging = 151;
    toy->Class = A("cummulative");
    hero_->BeltSlot = 2;

    Fill({toy, cloak, potion, hero_});
    EXPECT_EQ(Strings(Belt(), "tip_B"),
              (std::vector<std::string>{"drained 30 s", "<none>", "drink 3", "<none>"}));
    EXPECT_EQ(Ints(Belt(), "slot"), (std::vector<int32_t>{kNotUsable | 256 | 1, 8 | 32, 8192, 0}));
    EXPECT_EQ(Strings(Belt(), "slot_ref"),
              (std::vector<std::string>{"ITM_Lamp", "ITM_Cloak", "ITM_Potion", "<none>"}));
    EXPECT_EQ(Strings(Belt(), "tip_A"),
              (std::vector<std::string>{"ITM_Lamp", "ITM_Cloak", "ITM_Potion", "<none>"}));
    EXPECT_EQ(Strings(Belt(), "slot_over"), std::vector<std::string>(4, "<none>"));
    EXPECT_EQ(Ints(Belt(), "selected"), std::vector<int32_t>{2});

    // Once recharged the toy loses kNotUsable and keeps 256 and its rarity bit 1.
    toy->Recharging = 0;
    Fill({toy});
    EXPECT_EQ(Strings(Belt(), "tip_B"), std::vector<std::string>{"ready 1"});
    EXPECT_EQ(Ints(Belt(), "slot"), std::vector<int32_t>{256 | 1});

    // An empty list empties the slot lists, while "selected" still follows the hero's BeltSlot.
    Fill({});
    EXPECT_TRUE(Strings(Belt(), "slot").empty());
    EXPECT_EQ(Ints(Belt(), "selected"), std::vector<int32_t>{2});
}

TEST_F(BeltPanelTest, AGemShowsItsCreaturesState) {
    auto* gem = Record<DbGem>("ITM_Gem");
    auto* wolf = Record<DbMonster>("CHA_WOLF");
    gem->Monster = wolf;
    // The state texts need a controlling character, so this has to be set before the cases run.
    wolf->Controller = hero_;
    struct Case {
        int32_t dead;
        int32_t resurrection;
        int32_t trapped;
        float health;
        const char* state;
    };
    // Death is told first, with the wait. A living trapped creature is resting below 99 health and
    // full from 99 on; one that is not trapped leaves the gem "empty".
    const Case cases[] = {
        {1, 151, 0, 0.0f, "back in 30 s"}, {1, 150, 0, 0.0f, "back in 15 s"},
        {1, 0, 0, 0.0f, "back in 0 s"},    {0, 0, 1, 98.9f, "GemResting"},
        {0, 0, 1, 99.0f, "full 2"},        {0, 0, 0, 100.0f, "empty 2"},
    };
    for (const Case& c : cases) {
        wolf->IsDead = c.dead;
        wolf->Resurrection = c.resurrection;
        wolf->Trapped = c.trapped;
        wolf->Health = c.health;
        // The null entry puts the gem at index 1, hence the 2 in "full 2" and "empty 2".
        Fill({nullptr, gem});
        EXPECT_EQ(Strings(Belt(), "tip_B").at(1), c.state) << c.state;
    }
    // A gem with a creature goes by the creature's name.
    EXPECT_EQ(Strings(Belt(), "tip_A").at(1), "CHA_WOLF");
    EXPECT_EQ(Strings(Belt(), "slot_over").at(1), "Monsters/Belt/");
    // Bit 21 comes with the creature: the same gem without one shows 512 alone below.
    EXPECT_EQ(Ints(Belt(), "slot").at(1), 512 | (1 << 21));

    // A creature without a character controlling it shows no state.
    wolf->Controller = nullptr;
    Fill({gem});
    EXPECT_EQ(Strings(Belt(), "tip_B").at(0), "<none>");

    // An empty gem and a monster in focus it may not take (a dead one is
    // never harvested): no state, not usable; with no monster in focus,
    // usable.
    gem->Monster = nullptr;
    wolf->IsDead = 1;
    hero_->Focus = wolf;
    Fill({gem});
    EXPECT_EQ(Strings(Belt(), "tip_B").at(0), "<none>");
    EXPECT_EQ(Ints(Belt(), "slot").at(0), 512 | kNotUsable);
    hero_->Focus = nullptr;
    Fill({gem});
    EXPECT_EQ(Ints(Belt(), "slot").at(0), 512);
}

}  // namespace
