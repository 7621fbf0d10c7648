// The panel replies: which requests are answered, the sheets' rows, the item
// lists and cards, the dialog's answers and the journal book's pages.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "characters/character_abilities.h"
#include "characters/combat_brain.h"
#include "database/db_action.h"
#include "foundation/random.h"
#include "interface/panels.h"
#include "interface/tests/panel_fixture.h"
#include "rules/game_episode.h"
#include "rules/magic_table.h"
#include "rules/record_effects.h"
#include "rules/shops.h"

namespace {

using Texts = std::vector<std::string>;
using Values = std::vector<int32_t>;

class PanelsTest : public PanelTest {};

TEST_F(PanelsTest, OnlyTheTwelvePanelsAreAnsweredAndClientHandlesMakeNothing) {
    bool sent = true;
    for (const char* hud : {"UDate", "UHealth", "UAction"}) {
        Fill(hud, "", &sent);
        EXPECT_FALSE(sent) << hud;
    }
    // An item card of a character, of a definition without a live record, of
    // a negative instance and of a missing one: no reply, and nothing is made.
    Record("CHA_GUARD");
    hero_->QuestLog = Record("QLG_HERO");
    const int32_t records = DbObjectCount();
    for (const char* handle : {"CHA_GUARD", "ITM_Sword", "ITM_Sword.-1", "ITM_Sword.7", ""}) {
        Fill("IItem", handle, &sent);
        EXPECT_FALSE(sent) << handle;
        Fill("JEntry", (std::string("Q#") + handle).c_str());
        Command("focus", handle);
        Command("equip", handle);
        Command("belt", handle);
    }
    EXPECT_EQ(DbObjectCount(), records);
    EXPECT_EQ(DbFindObject(A("ITM_Sword"), 0), nullptr);
    // The client's texts are only looked up, never interned: texts no atom
    // has, short or long, name nothing and add no atom. (The requests with
    // other texts first intern the words their replies use.)
    const auto requests = [&](const std::string& text) {
        Fill("IItem", text.c_str(), &sent);
        EXPECT_FALSE(sent) << text;
        EXPECT_EQ(Text(*Fill("JEntry", ("Q#" + text).c_str()), "Text"), "") << text;
        Fill("JEntry", ("J#" + text + ".4").c_str());
        Fill("JEntry", ("M#" + text).c_str());
        EXPECT_EQ(Text(*Fill("HInfo", text.c_str()), "Text"), "HELP:" + text);
        for (const char* word : {"mapgo", "epi_load", "epi_restart", "buy", "sell", "equip",
                                 "focus", "belt", "beltclk"})
            Command(word, text.c_str());
    };
    for (const char* text : {"x", ".x", "x.3"})
        requests(text);
    const int atoms = AtomTable::Count();
    for (const std::string& text :
         {std::string("ZZ_1"), std::string("ZZ_2.3"), std::string(".ZZ_3"), std::string(2000, 'Q')})
        requests(text);
    EXPECT_EQ(AtomTable::Count(), atoms);
    EXPECT_EQ(hero_->Focus, nullptr);
    EXPECT_EQ(RequestedEpisode, Atom());
    // A help topic is the name before any ".": its keys are made from it and
    // only looked up, so a key with a text shows it and one without shows
    // itself.
    SetTexts({{"HELP:T:fishing", "Fishing"}});
    const int keys = AtomTable::Count();
    auto help = Fill("JEntry", "M#fishing.2");
    EXPECT_EQ(Text(*help, "Title"), "Fishing");
    EXPECT_EQ(Text(*help, "Text"), "HELP:fishing\n\n[l LOG|M#help]HELP:LINK:INDEX[/l]\n");
    EXPECT_EQ(Text(*Fill("JEntry", "M#ZZ_4"), "Title"), "HELP:T:ZZ_4");
    EXPECT_EQ(AtomTable::Count(), keys);

    // A gem without a monster: the reset document, sent.
    DbGem* gem = Instance<DbGem>("ITM_Gem");
    auto card = Fill("IMonster", PanelHandle(gem).CStr(), &sent);
    EXPECT_TRUE(sent);
    UiDocument empty(A("IMonster"));
    empty.Reset();
    EXPECT_EQ(Bytes(*card), Bytes(empty));

    // The second and fourth strings change no byte of any reply.
    const char* panels[] = {"CChart", "CSheet",   "CSpir",   "CCorp", "IInventory", "IEquipment",
                            "IItem",  "IMonster", "UDialog", "HInfo", "JEntry",     "SShop"};
    for (const char* name : panels) {
        SetRandomState(5);
        const auto plain = Fill(name, "M", &sent);
        const bool plainSent = sent;
        SetRandomState(5);
        const auto other = Fill(name, "M", &sent, "x.3", "J#EPI_One");
        EXPECT_EQ(sent, plainSent) << name;
        EXPECT_EQ(Bytes(*plain), Bytes(*other)) << name;
    }
}

TEST_F(PanelsTest, SheetRowsSplitValuesIntoLevelAndProgress) {
    hero_->Strength = 250.0f;
    hero_->Agility = -150.0f;
    hero_->Willpower = 99.0f;
    hero_->Intelligence = 100.0f;
    auto sheet = Fill("CSheet", "");
    const Texts names = Strings(*sheet, "stat");
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "Concentration");
    EXPECT_EQ(names.back(), "Dodge");
    EXPECT_EQ(Strings(*sheet, "stat_N")[5], "Strength");  // no text: the key's own
    const Values levels = Ints(*sheet, "stat_L");
    const Values progress = Ints(*sheet, "stat_P");
    EXPECT_EQ((Values{levels[1], progress[1]}), (Values{1, 0}));     // 100
    EXPECT_EQ((Values{levels[2], progress[2]}), (Values{0, 99}));    // 99
    EXPECT_EQ((Values{levels[4], progress[4]}), (Values{-1, -50}));  // -150
    EXPECT_EQ((Values{levels[5], progress[5]}), (Values{2, 50}));    // 250

    // A quest skill at 99.9 is level 1: index 0, progress 99.
    hero_->AbilityNames = test_support::Atoms({"SKL_Map"});
    hero_->AbilityProfs = FloatArray(1);
    hero_->AbilityProfs[0] = 99.9f;
    hero_->QuestSkills = test_support::Atoms({"SKL_Map"});
    sheet = Fill("CSheet", "");
    ASSERT_EQ(Strings(*sheet, "stat").size(), 16u);
    EXPECT_EQ(Ints(*sheet, "stat_L").back(), 0);
    EXPECT_EQ(Ints(*sheet, "stat_P").back(), 99);

    // The chart's alignment is split into its lawful and chaotic sides.
    hero_->Alignment = -30.0f;
    auto chart = Fill("CChart", "");
    const std::vector<float> aspects = Floats(*chart, "aspects");
    ASSERT_EQ(aspects.size(), 14u);
    EXPECT_EQ(Strings(*chart, "aspects")[12], "lawful");
    EXPECT_EQ(aspects[12], 0.0f);
    EXPECT_EQ(aspects[13], 30.0f);
}

TEST_F(PanelsTest, SideSheetsListTheirAspectsSkillsSchoolsAndStrikes) {
    Record<DbSkill>("SKL_Stealth")->Aspect = A("spiritual");
    Record<DbSkill>("SKL_Climb")->Aspect = A("corporeal");
    Record<DbSkill>("SKL_Sing")->Aspect = A("musical");  // on neither side
    Record<DbSpell>("SPL_Warm")->School = A("fire");
    Record<DbSpell>("SPL_Burn")->School = A("fire");
    auto* storm = Record<DbSpell>("SPL_Storm");
    storm->School = A("storm");
    storm->IsAggressive = 1;
    Record("STK_Lunge");
    const struct {
        const char* name;
        float proficiency;
    } known[] = {{"SKL_Stealth", 250.0f}, {"SKL_Climb", 99.9f}, {"SKL_Sing", 500.0f},
                 {"SPL_Warm", 120.0f},    {"SPL_Storm", 30.0f}, {"SPL_Burn", 80.0f},
                 {"STK_Lunge", 150.0f}};
    hero_->AbilityNames = AtomArray();
    hero_->AbilityProfs = FloatArray(7);
    for (int i = 0; i < 7; ++i) {
        *hero_->AbilityNames.AppendOne() = A(known[i].name);
        hero_->AbilityProfs[i] = known[i].proficiency;
    }
    CharacterAbilities::RebuildAbilityLists(*hero_);
    hero_->Willpower = 123.0f;
    hero_->Strength = 45.0f;

    auto spiritual = Fill("CSpir", "");
    EXPECT_EQ(Strings(*spiritual, "stat"), (Texts{"Concentration", "Intelligence", "Willpower"}));
    EXPECT_EQ(Ints(*spiritual, "stat_L"), (Values{0, 0, 1}));
    EXPECT_EQ(Ints(*spiritual, "stat_P"), (Values{0, 0, 23}));
    EXPECT_EQ(Strings(*spiritual, "skill"), (Texts{"SKL_Stealth"}));
    EXPECT_EQ(Ints(*spiritual, "skill_L"), (Values{2}));
    EXPECT_EQ(Ints(*spiritual, "skill_P"), (Values{50}));
    // The school's row is the mean proficiency of its spells: (120 + 80) / 2.
    EXPECT_EQ(Strings(*spiritual, "spellE"), (Texts{"fire"}));
    EXPECT_EQ(Ints(*spiritual, "spellE_L"), (Values{1}));
    EXPECT_EQ(Ints(*spiritual, "spellE_P"), (Values{0}));
    EXPECT_EQ(Strings(*spiritual, "spellA"), (Texts{"storm"}));
    EXPECT_EQ(Ints(*spiritual, "spellA_P"), (Values{30}));

    auto corporeal = Fill("CCorp", "");
    EXPECT_EQ(Strings(*corporeal, "stat"), (Texts{"Health", "Agility", "Strength"}));
    EXPECT_EQ(Ints(*corporeal, "stat_P")[2], 45);
    EXPECT_EQ(Strings(*corporeal, "skill"), (Texts{"SKL_Climb"}));
    EXPECT_EQ(Ints(*corporeal, "skill_L"), (Values{0}));
    EXPECT_EQ(Ints(*corporeal, "skill_P"), (Values{99}));
    EXPECT_EQ(Strings(*corporeal, "strike"), (Texts{"STK_Lunge"}));
    EXPECT_EQ(Ints(*corporeal, "strike_L"), (Values{1}));
    EXPECT_EQ(Ints(*corporeal, "strike_P"), (Values{50}));

    // Without abilities the lists are sent empty.
    hero_->AbilityNames = AtomArray();
    hero_->AbilityProfs = FloatArray();
    CharacterAbilities::RebuildAbilityLists(*hero_);
    spiritual = Fill("CSpir", "");
    EXPECT_TRUE(Strings(*spiritual, "skill").empty());
    EXPECT_TRUE(Ints(*spiritual, "spellA_L").empty());
}

TEST_F(PanelsTest, ItemFlagsTellRarityWornAndKind) {
    DbItem* sword = Carried<DbItem>("ITM_Sword");
    sword->Class = A("rare");
    EXPECT_EQ(ItemPanelFlags(sword), 2u | 16u);
    hero_->Weapon = sword;
    EXPECT_EQ(ItemPanelFlags(sword), 26u);  // rare, worn, weapon
    hero_->Weapon = nullptr;
    hero_->WeaponAlt = sword;
    EXPECT_EQ(ItemPanelFlags(sword), 26u);

    // The flag's "cummulative" is not the stack count's "cumulative".
    DbItem* potion = Instance<DbItem>("ITM_Potion");
    potion->Class = A("cumulative");
    EXPECT_EQ(ItemPanelFlags(potion), 1u << 13);
    potion->Class = A("cummulative");
    EXPECT_EQ(ItemPanelFlags(potion), (1u << 13) | 1u);
    EXPECT_EQ(ItemPanelFlags(Instance("ITM_Ring")), 64u);
    EXPECT_EQ(ItemPanelFlags(hero_), 0u);

    auto* gem = Instance<DbGem>("ITM_Gem");
    gem->Monster = Record("CHA_WOLF");
    EXPECT_EQ(ItemPanelFlags(gem), (1u << 9) | (1u << 21));
}

TEST_F(PanelsTest, InventoryAndShopListTheirItemsWithPrices) {
    auto wooden = [&](const char* id) {
        DbItem* item = Carried<DbItem>(id);
        item->Materials = test_support::Atoms({"wood"});
        item->Craft = 30.0f;
        item->Weight = 2.0f;
        return item;
    };
    DbItem* sword = wooden("ITM_Sword");
    DbItem* potion = wooden("ITM_Potion");
    DbItem* cloak = wooden("ITM_Cloak");
    shop_->TradeMaterials = test_support::Atoms({"wood"});
    shop_->ValueMaterials = FloatArray(1);
    shop_->ValueMaterials[0] = 5.0f;
    shop_->SellMaterial = 1.0f;
    shop_->SellMax = 1000000;
    shop_->SellItemsInclusive = test_support::Atoms({"weapon", "clothing"});
    // The cloak is a story item of the current episode.
    auto* episode = Record<DbEpisode>("EPI_One");
    episode->StoryItems = test_support::Atoms({"ITM_Cloak"});
    game_->CurrentEpisode = episode;
    hero_->InventoryCash = 77;

    auto inventory = Fill("IInventory", "");
    EXPECT_EQ(Ints(*inventory, "Cash"), (Values{77}));
    EXPECT_EQ(Ints(*inventory, "itmPrices"), (Values{0, 0, 0}));
    EXPECT_EQ(
        Strings(*inventory, "itmReferences"),
        (Texts{PanelHandle(sword).CStr(), PanelHandle(potion).CStr(), PanelHandle(cloak).CStr()}));

    interface_.SetOpenShop(shop_);
    int32_t value = 0;
    int32_t offer = 0;
    ASSERT_TRUE(Shops::WillBuy(*shop_, sword, hero_, value, offer));
    inventory = Fill("IInventory", "");
    EXPECT_EQ(Ints(*inventory, "itmPrices"), (Values{offer, 1, 0}));

    // The shop: regular goods, then changing ones, then the stock.
    DbItem* regular = Instance<DbItem>("ITM_Ring");
    DbItem* changing = Instance<DbItem>("ITM_Lamp");
    DbItem* stocked = Instance<DbItem>("ITM_Sword");
    shop_->TradeStkItems = RecordArray();
    *shop_->TradeStkItems.AppendOne() = stocked;
    *shop_->TradeChgItems.AppendOne() = changing;
    *shop_->TradeRegItems.AppendOne() = regular;
    auto goods = Fill("SShop", "");
    EXPECT_EQ(Strings(*goods, "itmReferences"),
              (Texts{PanelHandle(regular).CStr(), PanelHandle(changing).CStr(),
                     PanelHandle(stocked).CStr()}));
    EXPECT_EQ(Ints(*goods, "itmPrices")[2], Shops::GetPrice(*shop_, stocked, hero_));

    interface_.SetOpenShop(nullptr);
    EXPECT_TRUE(Strings(*Fill("SShop", ""), "itmReferences").empty());
}

TEST_F(PanelsTest, EquipmentFillsWornSlotsOnly) {
    DbItem* sword = Carried<DbItem>("ITM_Sword");
    DbItem* ring = Carried<DbItem>("ITM_Ring");
    hero_->Weapon = sword;
    *hero_->Rings.AppendOne() = ring;
    *hero_->Rings.AppendOne() = nullptr;
    auto doll = Fill("IEquipment", "");
    EXPECT_EQ(Strings(*doll, "weaponR"), (Texts{PanelHandle(sword).CStr()}));
    EXPECT_EQ(Ints(*doll, "weapon"), (Values{16 | 8}));
    EXPECT_TRUE(Strings(*doll, "shieldR").empty());
    EXPECT_TRUE(Ints(*doll, "shield").empty());
    EXPECT_EQ(Strings(*doll, "ringR"), (Texts{PanelHandle(ring).CStr(), ""}));
    EXPECT_EQ(Ints(*doll, "ring"), (Values{64 | 8, 0}));
}

TEST_F(PanelsTest, ItemCardComposesItsDescription) {
    auto* potion = Instance<DbItem>("ITM_Potion");
    auto card = Fill("IItem", PanelHandle(potion).CStr());
    EXPECT_EQ(Text(*card, "Desc"), "ITEM:1potionITEM:2\n");
    EXPECT_EQ(Strings(*card, "Class"), (Texts{""}));
    EXPECT_TRUE(Strings(*card, "Mods").empty());
    // Only the known lines among the first four, each a paragraph.
    potion->STR_Desc = test_support::Atoms({"D0", "D1", "D2", "D3", "D4"});
    potion->KnownDescFlags = 0x16;  // lines 1, 2 and 4
    EXPECT_EQ(Text(*Fill("IItem", PanelHandle(potion).CStr()), "Desc"),
              "ITEM:1potionITEM:2\nD1\n\nD2\n\n");

    // A rare weapon: the rarity, a blank, its type; its property rows.
    auto* sword = Instance<DbWeapon>("ITM_Sword");
    sword->Class = A("rare");
    sword->WeaponType = A("axe");
    sword->Weight = 2.35f;
    sword->DamageBashing = 7.9f;
    // Modifiers: only as many as have both a name and a factor.
    sword->ModNames = test_support::Atoms({"Strength", "Agility", "Fluidity"});
    sword->ModFactors = FloatArray(2);
    sword->ModFactors[0] = -12.7f;
    sword->ModFactors[1] = 0.0f;
    sword->Materials = test_support::Atoms({"oak", "iron"});
    card = Fill("IItem", PanelHandle(sword).CStr());
    EXPECT_EQ(Text(*card, "Desc"),
              "ITEM:1rare axeITEM:2ITEM:MAT:1oakITEM:MAT:2ironITEM:MAT:3\n"
              "MODNEG:1StrengthMODNEG:212MODNEG:3MODPOS:1AgilityMODPOS:20MODPOS:3\n");
    EXPECT_EQ(Strings(*card, "Props"),
              (Texts{"Weight", "Balance", "Grip", "DBashing", "DPiercing"}));
    EXPECT_EQ(Ints(*card, "Props"), (Values{23, 0, 0, 7, 0}));

    // The monster card of a gem holding one: its name with its level.
    auto* gem = Instance<DbGem>("ITM_Gem");
    auto* wolf = Record<DbCharacter>("CHA_WOLF");
    wolf->Level = 3.47f;
    wolf->HealthMax = 250.0f;
    gem->Monster = wolf;
    card = Fill("IMonster", PanelHandle(gem).CStr());
    EXPECT_EQ(Text(*card, "Name"), "CHA_WOLF (Level 3.4)");
    EXPECT_EQ(Text(*card, "ReferenceGem"), PanelHandle(gem).CStr());
    EXPECT_EQ(Ints(*card, "stat_L")[3], 2);
    EXPECT_TRUE(Strings(*card, "Class").empty());
}

// The card's effect rows: a worn item's magnitude is worked out for the hero,
// another item's is its base, and the item keeps its own; an effect without
// a table entry adds no row. The hero's alignment with the item is worked out
// first, and an interaction shows whether it is available.
TEST_F(PanelsTest, ItemCardEffectsAlignmentAndInteraction) {
    GetCharacterQueryServices().getItemValue = [](DbCharacter*, DbObject*) { return 100.0f; };
    auto entry = std::make_shared<MagicTableEntry>();
    entry->Icon = A("ico_ward");
    MagicEffect ward;
    ward.entry = entry;
    ward.strength = 1;
    ward.operation = kEffectModulate;
    ward.base = 40.0f;
    ward.magnitude = 40.0f;
    auto* ring = Instance<DbItem>("ITM_Ring");
    auto* potion = Instance<DbItem>("ITM_Potion");
    for (DbItem* item : {ring, potion}) {
        auto effects = std::make_shared<MagicEffectArray>();
        *effects->AppendOne() = ward;
        *effects->AppendOne() = MagicEffect();
        item->runTimeMagic = effects;
    }
    // A worn effect of strength 1 at the full item value: (1 x 0.5 + 0.25) of its base.
    auto card = Fill("IItem", PanelHandle(ring).CStr());
    EXPECT_EQ(Strings(*card, "Effect"), (Texts{"ico_ward"}));
    EXPECT_NE(Text(*card, "EffectTipA").find("EFFPOW:PLUS30"), std::string::npos)
        << Text(*card, "EffectTipA");
    EXPECT_FLOAT_EQ((*FindRecordEffects(ring))[0].magnitude, 40.0f);

    hero_->SphereTerran = 10.0f;
    hero_->SphereLunar = 0.0f;
    hero_->SphereSolar = 0.0f;
    potion->SphereTerran = 10.0f;
    potion->UserAlignment = 0.9f;
    ASSERT_TRUE(
        test_support::DefineTemplates({{"INT_Drink", "interaction"}, {"CND_Thirst", "condition"}}));
    auto* drink = Record<DbInteraction>("INT_Drink");
    potion->Interaction = drink;
    card = Fill("IItem", PanelHandle(potion).CStr());
    EXPECT_NE(Text(*card, "EffectTipA").find("EFFPOW:PLUS40"), std::string::npos)
        << Text(*card, "EffectTipA");
    EXPECT_NEAR(potion->UserAlignment, 0.5f + 10.0f / 600.0f, 1e-5f);
    EXPECT_EQ(Text(*card, "Desc"), "ITEM:1potionITEM:2ITEM:INT:1ITEM:INT:2INT_DrinkITEM:INT:3\n\n");

    // Not available: the interaction is named without its framing.
    const LogicRecordHooks savedLogic = GetLogicRecordHooks();
    GetLogicRecordHooks().conditionTestFor = [](DbCondition&, DbCharacter*) { return false; };
    drink->Condition = Record("CND_Thirst");
    card = Fill("IItem", PanelHandle(potion).CStr());
    GetLogicRecordHooks() = savedLogic;
    EXPECT_EQ(Text(*card, "Desc"), "ITEM:1potionITEM:2ITEM:INT:1INT_Drink\n\n");
}

class DialogPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        guard_ = Record<DbCharacter>("CHA_GUARD");
        SetTexts({{"LINE_1", "Well met."},
                  {"LINE_2", "Who goes?"},
                  {"CONTINUE", "Go on"},
                  {"CHA_HERO", "Edrith"}});
        int n = 0;
        for (DbDialog* d : {&main_, &passA_, &passB_, &keyed_, &plain_, &deep_}) {
            d->SetId(A(("DLG_" + std::to_string(n++)).c_str()));
            d->AttitudeMin = -100.0f;
            d->AttitudeMax = 100.0f;
        }
        for (DbDialog* d : {&passA_, &passB_})
            d->STR_Text = test_support::Atoms({"empty"});
        deep_.Answer_STR_0 = A("ANS_Deeper");
        *deep_.AnswerDirections_0.AppendOne() = &keyed_;
    }
    static void Answer(DbDialog& from, RecordArray DbDialog::*directions, DbDialog& to,
                       Atom DbDialog::*key = nullptr, const char* text = nullptr) {
        *(from.*directions).AppendOne() = &to;
        if (key) from.*key = A(text);
    }
    auto Open() {
        interface_.DialogOn(&main_, guard_);
        interface_.events.clear();
        return Fill("UDialog", "");
    }

    DbDialog main_, passA_, passB_, keyed_, plain_, deep_;
    DbCharacter* guard_ = nullptr;
};

TEST_F(DialogPanelTest, LinesShowEvenBeyondTheSpeakerList) {
    main_.STR_Text = test_support::Atoms({"LINE_1", "empty", "LINE_X", "LINE_2"});
    main_.Speaker = test_support::Atoms({"Player", "partner", "partner"});
    Answer(main_, &DbDialog::AnswerDirections_0, keyed_, &DbDialog::Answer_STR_0, "ANS_Bye");
    auto panel = Open();
    EXPECT_EQ(Strings(*panel, "Texts"), (Texts{"Well met.", "Who goes?"}));
    EXPECT_EQ(Strings(*panel, "Speakers"), (Texts{"Edrith", ""}));
    EXPECT_EQ(Strings(*panel, "Sounds"), (Texts{"LINE_1", "LINE_2"}));
    EXPECT_EQ(Strings(*panel, "Answers"), (Texts{"ANS_Bye"}));
}

TEST_F(DialogPanelTest, PassThroughDialogsAreExpandedOnce) {
    // main -> A (unkeyed), A <-> B, B -> keyed answer.
    Answer(main_, &DbDialog::AnswerDirections_0, passA_);
    Answer(passA_, &DbDialog::AnswerDirections_0, passB_);
    Answer(passB_, &DbDialog::AnswerDirections_0, passA_);
    Answer(passB_, &DbDialog::AnswerDirections_1, keyed_, &DbDialog::Answer_STR_1, "ANS_Bye");
    auto panel = Open();
    EXPECT_EQ(Strings(*panel, "Answers"), (Texts{"ANS_Bye"}));
    ASSERT_EQ(interface_.DialogAnswers.Count(), 1);
    EXPECT_EQ(interface_.DialogAnswers[0], &keyed_);
}

TEST_F(DialogPanelTest, AnUnkeyedFollowUpContinues) {
    // Alone, with answers of its own: "@".
    Answer(main_, &DbDialog::AnswerDirections_0, deep_);
    EXPECT_EQ(Strings(*Open(), "Answers"), (Texts{"@"}));
    // Alone, without answers: the continue text; an answer whose text is
    // "empty" counts as unkeyed.
    main_.AnswerDirections_0 = RecordArray();
    Answer(main_, &DbDialog::AnswerDirections_0, plain_);
    EXPECT_EQ(Strings(*Open(), "Answers"), (Texts{"Go on"}));
    main_.Answer_STR_0 = A("empty");
    EXPECT_EQ(Strings(*Open(), "Answers"), (Texts{"Go on"}));
    main_.Answer_STR_0 = Atom();
    // After keyed answers: the continue text, last, even with answers of its own.
    main_.AnswerDirections_0 = RecordArray();
    Answer(main_, &DbDialog::AnswerDirections_0, keyed_, &DbDialog::Answer_STR_0, "ANS_Bye");
    Answer(main_, &DbDialog::AnswerDirections_1, deep_);
    EXPECT_EQ(Strings(*Open(), "Answers"), (Texts{"ANS_Bye", "Go on"}));
    EXPECT_EQ(interface_.DialogAnswers.Count(), 2);
    EXPECT_EQ(interface_.DialogAnswers[1], &deep_);
    EXPECT_TRUE(interface_.IsInDialog());
}

TEST_F(DialogPanelTest, NothingToAnswerEndsTheDialogAndTheAnswerPicksAFollowUp) {
    main_.STR_Text = test_support::Atoms({"LINE_1"});
    auto panel = Open();
    EXPECT_EQ(Strings(*panel, "Texts"), (Texts{"Well met."}));
    EXPECT_TRUE(Strings(*panel, "Answers").empty());
    EXPECT_EQ(interface_.events, (Texts{"dialog_off"}));
    EXPECT_EQ(heroEvents_.back(), "DIALOG END");
    EXPECT_FALSE(interface_.IsInDialog());

    // One answer; an index equal to the count, or one beyond the int range,
    // only closes the shop.
    Answer(main_, &DbDialog::AnswerDirections_0, keyed_, &DbDialog::Answer_STR_0, "ANS_Bye");
    keyed_.AttitudeGain = 0.25f;
    Open();
    for (const char* index : {"1", "4294967296", "-1"}) {
        interface_.SetOpenShop(shop_);
        Command("dlgans", index);
        EXPECT_EQ(interface_.GetOpenShop(), nullptr) << index;
        EXPECT_EQ(interface_.GetDialog(), &main_) << index;
    }
    EXPECT_TRUE(interface_.events.empty());
    Command("dlgans", "0");
    EXPECT_EQ(interface_.GetDialog(), &keyed_);
    EXPECT_EQ(keyed_.WasTriggered, 1);
    EXPECT_EQ(interface_.events, (Texts{"dialog_on"}));
}

TEST_F(PanelsTest, JournalIndexLinksEachDateOnceNewestFirst) {
    auto* log = Record<DbQuestLog>("QLG_HERO");
    hero_->QuestLog = log;
    game_->CurrentEpisode = Record("EPI_One");
    log->STR_Journal = test_support::Atoms({"JRN_A", "JRN_B", "JRN_C", "JRN_D", "JRN_E"});
    log->EPI_Journal = test_support::Atoms({"EPI_One", "EPI_One", "EPI_One", "EPI_One", "EPI_Two"});
    log->TimeJournal = IntArray(5);
    const int32_t dates[] = {3, 5, 3, 8, 9};
    for (int i = 0; i < 5; ++i)
        log->TimeJournal[i] = dates[i];
    const std::string index = Text(*Fill("JEntry", "J"), "Text");
    const size_t d8 = index.find("[l LOG|J#EPI_One.8]");
    const size_t d5 = index.find("[l LOG|J#EPI_One.5]");
    const size_t d3 = index.find("[l LOG|J#EPI_One.3]");
    ASSERT_NE(d8, std::string::npos);
    EXPECT_LT(d8, d5);
    EXPECT_LT(d5, d3);
    EXPECT_EQ(index.find("[l LOG|J#EPI_One.3]", d3 + 1), std::string::npos);
    EXPECT_EQ(index.find(".9]"), std::string::npos);
    // Any episode named without a date gives the same index.
    EXPECT_EQ(Text(*Fill("JEntry", "J#EPI_Two"), "Text"), index);

    // One date's entries, the line in force marked.
    game_->LockJournal = A("JRN_C");
    EXPECT_EQ(Text(*Fill("JEntry", "J#EPI_One.3"), "Text"), "JRN_A\n\n[f stat]JRN_C[/f]\n\n");
    // A line of the none episode is one of the episode named by "", never of
    // an episode named by a text no atom has.
    log->EPI_Journal[1] = Atom();
    EXPECT_EQ(Text(*Fill("JEntry", "J#.5"), "Text"), "JRN_B\n\n");
    EXPECT_EQ(Text(*Fill("JEntry", "J#ZZ_NoEpisode.5"), "Text"), "");

    SetTexts({{"DAY:X", "0 days"}});
    EXPECT_STREQ(FormatDayCount(9).CStr(), "9 days");
    EXPECT_STREQ(FormatDayCount(7).CStr(), "DAY:7");
    EXPECT_STREQ(FormatDayCount(-2).CStr(), "DAY:-2");
}

// The journal index's head: the hero's summary, then the days left, with the
// bonus days among them, only when some are left; a date page's title; the
// menu's episode pages list the episodes done and then the current one once;
// credits and the help index.
TEST_F(PanelsTest, JournalHeadDatesAndMenuSubPages) {
    SetTexts({{"JRN:FMTCHAR", "0 of level 1, 2"},
              {"TTL_Squire", "squire"},
              {"FMT:DATE", "0, 1 2 3"},
              {"DAY:X", "0 days"},
              {"DAY:3", "three days"}});
    hero_->QuestLog = Record("QLG_HERO");
    hero_->Title = A("TTL_Squire");
    hero_->Level = 4.7f;
    game_->CurrentEpisode = Record("EPI_One");
    const std::string summary = "JRN:HEAD:1CHA_HERO of level 4, squireJRN:HEAD:2";
    struct Head {
        int32_t bonus;
        int32_t limit;
        int32_t spent;
        const char* days;
    };
    for (const Head& h :
         {Head{3, 10, 4, "JRN:HEAD:39 daysJRN:HEAD:4JRN:HEAD:5three daysJRN:HEAD:6"},
          Head{0, 10, 7, "JRN:HEAD:3three daysJRN:HEAD:4"}, Head{0, 6, 6, ""}, Head{2, 4, 6, ""}}) {
        hero_->TimeBonus = h.bonus;
        game_->TimeLimit = h.limit;
        game_->DaysSpent = h.spent;
        EXPECT_EQ(Text(*Fill("JEntry", "J"), "Text"), summary + h.days + "JRN:HEAD:7")
            << h.bonus << " " << h.limit << " " << h.spent;
    }
    // Year 3, day 4 (the fifth), March, Tuesday.
    const int32_t date = 3 << 16 | 4 << 8 | 2 << 4 | 1;
    const std::string page = "J#EPI_One." + std::to_string(date);
    EXPECT_EQ(Text(*Fill("JEntry", page.c_str()), "Title"), "Tuesday, 5 March 3");

    hero_->EpisodesDone = test_support::Atoms({"EPI_Zero"});
    for (const char* word : {"epi_load", "epi_restart"}) {
        const std::string address = std::string("M#") + word;
        std::string upper = word;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string link = std::string("[l MENU|") + word + "|";
        auto menu = Fill("JEntry", address.c_str());
        EXPECT_EQ(Text(*menu, "Title"), "T:" + upper);
        EXPECT_EQ(Text(*menu, "Text"), "TITLE:" + upper + link + "EPI_Zero]EPI_Zero[/l]\n" + link +
                                           "EPI_One]EPI_One[/l]\n");
    }
    *hero_->EpisodesDone.AppendOne() = A("EPI_One");  // the current episode, done once
    EXPECT_EQ(Text(*Fill("JEntry", "M#epi_load"), "Text"),
              "TITLE:EPI_LOAD[l MENU|epi_load|EPI_Zero]EPI_Zero[/l]\n"
              "[l MENU|epi_load|EPI_One]EPI_One[/l]\n");
    auto credits = Fill("JEntry", "M#credits");
    EXPECT_EQ(Text(*credits, "Title"), "HELP:T:CREDITS");
    EXPECT_EQ(Text(*credits, "Text"), "HELP:CREDITS");
    auto help = Fill("JEntry", "M#help");
    EXPECT_EQ(Text(*help, "Title"), "HELP:T:INDEX");
    EXPECT_EQ(Text(*help, "Text"), "HELP:INDEX");
}

TEST_F(PanelsTest, QuestLogAndMenuPages) {
    hero_->QuestLog = Record("QLG_HERO");
    // A quest that is not live is not made by asking for its page.
    auto page = Fill("JEntry", "Q#QST_Rope");
    EXPECT_EQ(Text(*page, "Text"), "");
    EXPECT_EQ(DbFindObject(A("QST_Rope"), 0), nullptr);
    auto* quest = Record<DbQuest>("QST_Rope");
    quest->STR_QuestLog = A("QLG_Rope");
    *hero_->QuestsActive.AppendOne() = quest;
    EXPECT_EQ(Text(*Fill("JEntry", "Q#QST_Rope"), "Text"), "QLG_Rope");
    EXPECT_EQ(Text(*Fill("JEntry", "Q"), "Text"),
              "QLG:HEAD:1[l LOG|Q#QST_Rope]QST_Rope[/l]\nQLG:HEAD:2");
    // A name that is no quest, an atom or not, gives the empty quest page.
    for (const char* address : {"Q#CHA_GUARD", "Q#ZZ_NoQuest", "Q#ZZ_NoQuest.2"})
        EXPECT_EQ(Text(*Fill("JEntry", address), "Text"), "") << address;

    // The main menu: the resurrection links only for the dead.
    std::string menu = Text(*Fill("JEntry", "M"), "Text");
    EXPECT_EQ(menu.find("res_home"), std::string::npos);
    EXPECT_NE(menu.find("[l MENU|QUIT]MENU:QUIT[/l]\n"), std::string::npos);
    hero_->IsDead = 1;
    hero_->TimeBonus = 1;
    menu = Text(*Fill("JEntry", "M"), "Text");
    EXPECT_EQ(menu.rfind("[l MENU|res_home]MENU:RES_HOME[/l]\n"
                         "[l MENU|res_replay]MENU:RES_REPLAY[/l]\n"
                         "[l MENU|res_leveldown]MENU:RES_LEVELDOWN[/l]\n\n",
                         0),
              0u);
    EXPECT_NE(menu.find("MENU:RES_QUIT"), std::string::npos);
    // A named home takes the replay and level-down choices away.
    hero_->SetVarAtom(A("resurrectLocation"), A("LOC_HOME"));
    menu = Text(*Fill("JEntry", "M"), "Text");
    EXPECT_EQ(menu.find("res_replay"), std::string::npos);

    EXPECT_EQ(Text(*Fill("JEntry", "M#set_game"), "Text"), "");
    EXPECT_EQ(Text(*Fill("JEntry", "X"), "Title"), "");
    EXPECT_EQ(Text(*Fill("JEntry", "M#fishing"), "Text"),
              "HELP:fishing\n\n[l LOG|M#help]HELP:LINK:INDEX[/l]\n");
    EXPECT_EQ(Text(*Fill("HInfo", ""), "Text"), "HELP:");
}

}  // namespace
