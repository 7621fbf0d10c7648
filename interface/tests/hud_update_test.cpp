// The HUD update per game tick: which panels each tick refreshes and sends,
// the state word, the stance handed to the brain, UDate on a date change,
// the focus panel for every kind of focus and the status panel's sides.

#include <memory>
#include <string>

#include "characters/character_magic.h"
#include "database/db_item.h"
#include "database/record_body.h"
#include "interface/hud_panels.h"
#include "interface/tests/player_fixture.h"
#include "rules/magic_table.h"

namespace {

using interface_test::PlayerTest;

class HudUpdateTest : public PlayerTest {
protected:
    // One update at the tick with every compared copy reset first, so each
    // compared panel the tick refreshes is sent: the tags sent.
    std::vector<uint32_t> UpdateAt(int32_t tick) {
        game_->Tick = tick;
        interface_.ResetLastSentHud();
        engine_.ClearSent();
        interface_.UpdateHud();
        return SentTags();
    }

    // An effect with a MAGIC entry showing the icon.
    static MagicEffect EffectWithIcon(const char* icon, int32_t strength) {
        auto entry = std::make_shared<MagicTableEntry>();
        entry->Icon = A(icon);
        MagicEffect effect;
        effect.entry = entry;
        effect.strength = strength;
        effect.operation = kEffectModulate;
        effect.castKind = 1;
        return effect;
    }
};

TEST_F(HudUpdateTest, EachTickSendsItsPanels) {
    // The very first update also sends the date (its last date starts at -1).
    EXPECT_EQ(UpdateAt(3), (std::vector<uint32_t>{kHudDate, kHudFocus}));
    EXPECT_EQ(UpdateAt(5), (std::vector<uint32_t>{kHudFocus, kHudBelt, kHudBeltEx}));
    EXPECT_EQ(UpdateAt(10), (std::vector<uint32_t>{kHudHealth, kHudAction}));
    // Without an effect with an icon the status lists stay empty, as the
    // reset copy: UStatus is not sent.
    EXPECT_EQ(UpdateAt(18), (std::vector<uint32_t>{kHudHealth}));
    MagicEffect ward = EffectWithIcon("ico_ward", 1);
    ward.delivery = kDeliveryTrap;  // an overlay word: every slot holds a string
    *CharacterMagic::ListsOf(*hero_).wornEffects.AppendOne() = ward;
    EXPECT_EQ(UpdateAt(18), (std::vector<uint32_t>{kHudHealth, kHudStatus}));

    // An identical second update sends nothing.
    engine_.ClearSent();
    interface_.UpdateHud();
    EXPECT_TRUE(SentTags().empty());
    game_->Tick = 10;
    interface_.UpdateHud();
    engine_.ClearSent();
    interface_.UpdateHud();
    EXPECT_TRUE(SentTags().empty());
}

TEST_F(HudUpdateTest, DateStateWordAndStanceFollowTheGame) {
    game_->Tick = 1;
    interface_.UpdateHud();
    engine_.ClearSent();
    interface_.UpdateHud();
    EXPECT_TRUE(engine_.Sent().empty());

    // A new day: UDate alone (the focus is unchanged).
    game_->Day = 4;
    game_->Weekday = 2;
    interface_.UpdateHud();
    ASSERT_EQ(SentTags(), (std::vector<uint32_t>{kHudDate}));
    EXPECT_EQ(Ints(interface_.Live(DbInterface::kLiveDate), "Date"), (std::vector<int32_t>{4}));
    EXPECT_EQ(Ints(interface_.Live(DbInterface::kLiveDate), "Day"), (std::vector<int32_t>{2}));

    // The state word goes out once, when it changes.
    engine_.ClearSent();
    brain_->commandFlags = 1u | 16u;
    interface_.UpdateHud();
    interface_.UpdateHud();
    EXPECT_EQ(engine_.Events(), (std::vector<std::vector<int32_t>>{{4, 8 | 2, 0, 0}}));
    EXPECT_EQ(interface_.GetHudStateBits(), 10);

    // The stance reaches the brain, "attack" while the attack lock is set.
    interface_.OnActionKey(156, 1);
    interface_.UpdateHud();
    EXPECT_EQ(brain_->stance, A("defend"));
    interface_.OnActionKey(157, 0);
    interface_.UpdateHud();
    EXPECT_EQ(brain_->stance, Atom());

    // Without a client link nothing happens at all.
    engine_.ClearSent();
    game_->Day = 5;
    brain_->commandFlags = 0;
    interface_.SetClientLink(nullptr);
    for (int32_t tick : {0, 3, 5, 8}) {
        game_->Tick = tick;
        interface_.UpdateHud();
    }
    EXPECT_TRUE(engine_.Sent().empty());
}

// Every tick the last spot follows the spot the hero stands at (and stays
// while he stands at none), and a running dialog is nudged unless a speaker
// locks it; a partner that is no character locks nothing.
TEST_F(HudUpdateTest, TheLastSpotAndTheDialogNudgeFollowEveryTick) {
    heroProxy_->SpotGroup = A("EXITS");
    heroProxy_->SpotName = A("gate");
    heroProxy_->SpotIndex = 2;
    game_->Tick = 1;
    interface_.UpdateHud();
    heroProxy_->SpotGroup = A("PROPS");
    heroProxy_->SpotName = Atom();
    interface_.UpdateHud();
    const LastSpot& spot = interface_.GetLastSpot();
    EXPECT_EQ(spot.group, A("EXITS"));
    EXPECT_EQ(spot.name, A("gate"));
    EXPECT_EQ(spot.index, 2);

    ASSERT_TRUE(test_support::DefineTemplates({{"DLG_Talk", "dialog"}}));
    auto* guard = Record<DbCharacter>("CHA_GUARD");
    DbObject* lamp = Record("ITM_Lamp");
    struct Case {
        DbObject* partner;
        int32_t heroLock;
        int32_t guardLock;
        bool nudged;
    };
    for (const Case& c :
         {Case{guard, 0, 0, true}, Case{guard, 1, 0, false}, Case{guard, 0, 1, false},
          Case{lamp, 0, 1, true}, Case{lamp, 1, 0, false}}) {
        hero_->LockDialog = c.heroLock;
        guard->LockDialog = c.guardLock;
        interface_.DialogOn(Record("DLG_Talk"), c.partner);
        engine_.ClearSent();
        interface_.UpdateHud();
        interface_.UpdateHud();
        int nudges = 0;
        for (const test_support::DataChunk& blob : engine_.Blobs()) {
            if (blob.kind == kDataTextMessage && blob.bytes.size() > 4 &&
                std::string(reinterpret_cast<const char*>(blob.bytes.data() + 4)) == "dialog_next")
                ++nudges;
        }
        EXPECT_EQ(nudges, c.nudged ? 2 : 0)
            << c.partner->Id().Text() << " " << c.heroLock << " " << c.guardLock;
        interface_.DialogOff();
    }
    hero_->LockDialog = 0;
}

TEST_F(HudUpdateTest, TheFocusPanelShowsEveryKindOfFocus) {
    SetTexts({{"CHA_WOLF", "Grey wolf"}, {"CHA_GUARD", "Guard"}});
    UiDocument& focus = interface_.Live(DbInterface::kLiveFocus);
    game_->Tick = 1;
    struct Case {
        DbObject* target;
        const char* name;
        int32_t type;
    };
    auto* wolf = Record<DbMonster>("CHA_WOLF");
    wolf->Level = 3.7f;
    wolf->Health = 41.0f;
    hero_->ForcedEnemy = RecordArray();
    // The wolf is hostile to the hero: its level and health show.
    wolf->ForcedEnemy.Resize(1);
    wolf->ForcedEnemy[0] = hero_;
    auto* guard = Record<DbCharacter>("CHA_GUARD");
    guard->ForcedAlly.Resize(1);
    guard->ForcedAlly[0] = hero_;
    const Case cases[] = {
        {nullptr, "", 0},
        {wolf, "[f panel_Focus_Enemy]Level 3[/f] Grey wolf", 1},
        {guard, "Guard", 1},
        {Record("ITM_Potion"), "ITM_Potion", 2},
    };
    for (const Case& c : cases) {
        hero_->Focus = c.target;
        interface_.UpdateHud();
        EXPECT_EQ(Strings(focus, "Name"), std::vector<std::string>{c.name});
        EXPECT_EQ(Ints(focus, "Type"), std::vector<int32_t>{c.type});
    }
    // A friendly character's health shows as -1, a hostile one's its own.
    hero_->Focus = guard;
    interface_.UpdateHud();
    EXPECT_EQ(focus.FloatValues()[0][0], -1.0f);
    hero_->Focus = wolf;
    interface_.UpdateHud();
    EXPECT_EQ(focus.FloatValues()[0][0], 41.0f);
}

TEST_F(HudUpdateTest, StatusSidesFollowTheDeliveryAndTheLevel) {
    CharacterMagicLists& magic = CharacterMagic::ListsOf(*hero_);
    *magic.strikeEffects.AppendOne() = EffectWithIcon("ico_strike_low", -2);
    *magic.wornEffects.AppendOne() = EffectWithIcon("ico_worn_low", -2);
    MagicEffect worn = EffectWithIcon("ico_worn_high", 2);
    worn.castKind = 0;  // made by an item
    worn.delivery = kDeliveryTrap;
    *magic.wornEffects.AppendOne() = worn;
    *magic.wornEffects.AppendOne() = MagicEffect();  // no entry: skipped
    game_->Tick = 8;
    interface_.UpdateHud();
    UiDocument& status = interface_.Live(DbInterface::kLiveStatus);
    EXPECT_EQ(Strings(status, "PEffect"),
              (std::vector<std::string>{"ico_strike_low", "ico_worn_high"}));
    EXPECT_EQ(Strings(status, "NEffect"), std::vector<std::string>{"ico_worn_low"});
    // The overlay is the word of the list's delivery; a worn list takes the
    // effect's own, and a worn effect of its own delivery 0 has none.
    EXPECT_EQ(Strings(status, "PEffectOver"), (std::vector<std::string>{"strike", "retaliate"}));
    EXPECT_EQ(Strings(status, "NEffectOver"), std::vector<std::string>{"<none>"});
    EXPECT_EQ(Ints(status, "PType"), (std::vector<int32_t>{0, 1}));
    // The slot without a string makes the panel differ at every comparison.
    engine_.ClearSent();
    interface_.UpdateHud();
    EXPECT_EQ(SentTags(), std::vector<uint32_t>{kHudStatus});
}

TEST_F(HudUpdateTest, EffectTipsAreBuiltFromTheTextTable) {
    SetTexts({{"modulate_n_Strength", "weaker"},
              {"damage_p", "burns"},
              {"Health", "health"},
              {"EFFPOW:PLUS", " +"},
              {"EFFPOW:MINUS", " -"},
              {"EFFPOW:PERCENT", "%"},
              {"eff_strike", "by blow"},
              {"eff:2", ", "},
              {"eff_i", "at once"},
              {"eff_p", "lasting"}});
    MagicEffect effect;
    effect.operation = kEffectModulate;
    effect.strength = -1;
    effect.magnitude = 12.9f;
    effect.unitLetter = 'p';
    effect.words = AtomArray();
    for (const char* word : {"p", "s", "wear", "modulate", "m", "-", "Strength", "MAGIC"})
        *effect.words.AppendOne() = A(word);
    for (const char* word : {"m", "-", "Strength"})
        *effect.params.AppendOne() = A(word);
    EXPECT_STREQ(FormatEffectTipA(effect).CStr(), "weaker -12%");
    EXPECT_STREQ(FormatEffectTipB(effect).CStr(), "at once");

    EXPECT_STREQ(FormatEffectWord(A("damage"), A("Health"), false).CStr(), "burns health");
    EXPECT_STREQ(FormatEffectWord(A("modulate"), Atom(), true).CStr(), "modulate_n");
    EXPECT_STREQ(FormatEffectDelivery(A("trap")).CStr(), "");

    effect.delivery = kDeliveryStrike;
    effect.words[2] = A("strike");
    effect.mode = kModePrimary;
    EXPECT_STREQ(FormatEffectTipB(effect).CStr(), "by blow, lasting");
    // A magnitude below 1 shows no figure.
    effect.magnitude = 0.5f;
    EXPECT_STREQ(FormatEffectTipA(effect).CStr(), "weaker");
}

}  // namespace

namespace {

TEST_F(HudUpdateTest, TheScythesGemsFillTheGemBeltAndTheirCreaturesHealth) {
    DbObject* scythe = Record("ITM_SharpnessOfScythe");
    RecordArray* gems = GetProperty(scythe, A("RosetteGems")).AsReferences();
    ASSERT_NE(gems, nullptr) << "the scythe is a rosette weapon";
    auto* gem = Record<DbGem>("ITM_Gem");
    auto* wolf = Record<DbMonster>("CHA_WOLF");
    wolf->Health = 37.5f;
    gem->Monster = wolf;
    gems->Resize(2);
    (*gems)[0] = gem;
    (*gems)[1] = nullptr;
    hero_->Weapon = scythe;
    hero_->BeltSlot = 1;

    game_->Tick = 5;
    interface_.UpdateHud();
    UiDocument& beltEx = interface_.Live(DbInterface::kLiveBeltEx);
    EXPECT_EQ(Ints(beltEx, "valid"), std::vector<int32_t>{6});
    EXPECT_EQ(Ints(beltEx, "selected"), std::vector<int32_t>{1});
    EXPECT_EQ(Strings(beltEx, "tip_A"), (std::vector<std::string>{"CHA_WOLF", "<none>"}));

    game_->Tick = 6;
    interface_.UpdateHud();
    const UiDocument::FloatLists floats = interface_.Live(DbInterface::kLiveHealth).FloatValues();
    ASSERT_EQ(floats[0].Count(), 2);
    EXPECT_EQ(floats[0][0], 37.5f);
    EXPECT_EQ(floats[0][1], 0.0f);
}

}  // namespace
