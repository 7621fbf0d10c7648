/*
 * Checks how the effect macros and powers on a database record become a list of parsed effects.
 * Each case fills in fields, calls RebuildRecordEffects and reads the result through
 * FindRecordEffects; a field change shows up in the list only after another rebuild. Weapons and
 * locations get compact lists, while spells keep one entry per macro slot.
 */
#include "rules/record_effects.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_world.h"
#include "rules/magic_table.h"
#include "rules/rules_constants.h"

namespace {

// Interns the words in the given order, which matters because a macro's words are told apart by
// position.
AtomArray Words(std::initializer_list<const char*> texts) {
    AtomArray out;
    for (const char* text : texts)
        *out.AppendOne() = AtomTable::Intern(text);
    return out;
}

class RecordEffectsTest : public ::testing::Test {
protected:
    // The constants and the magic table are process-wide, so values left by an earlier test could
    // otherwise leak into the parsed effects.
    void SetUp() override {
        TheRulesConstants = RulesConstants();
        MagicTable::Load(nullptr);
    }
};

TEST_F(RecordEffectsTest, ListsAreRebuiltFromTheFieldsEveryTime) {
    DbWeapon sword;
    EXPECT_EQ(FindRecordEffects(&sword), nullptr);  // never built
    sword.EffectMacro_0 = Words({"u", "f", "wear", "modulate", "p", "+", "Strength", "X"});
    sword.EffectPower_0 = 4.0f;
    sword.EffectMacro_1 = Words({"u", "f"});  // does not parse: dropped
    sword.EffectMacro_2 = Words({"u", "f", "strike", "damage", "i", "+", "fire", "X"});
    RebuildRecordEffects(&sword);
    MagicEffectArray* effects = FindRecordEffects(&sword);
    ASSERT_NE(effects, nullptr);
    // Macros 0 and 2 survive, so macro 2 sits at index 1: a weapon's list index is not its macro
    // number.
    ASSERT_EQ(effects->Count(), 2);
    EXPECT_EQ((*effects)[0].operation, kEffectModulate);
    EXPECT_FLOAT_EQ((*effects)[0].base, 4.0f);
    EXPECT_EQ((*effects)[0].castKind, 0);
    EXPECT_EQ((*effects)[1].delivery, kDeliveryStrike);

    // A copy held elsewhere keeps its effects when the record rebuilds.
    const MagicEffectArray held = *effects;
    sword.EffectMacro_2 = AtomArray();
    RebuildRecordEffects(&sword);
    EXPECT_EQ(FindRecordEffects(&sword)->Count(), 1);
    EXPECT_EQ(held.Count(), 2);

    // A spell always has its six, in macro order, with its cast kind.
    DbSpell spell;
    spell.IsAggressive = 1;
    spell.EffectMacro_3 = Words({"u", "f", "wear", "damage", "t", "+", "cold", "X"});
    RebuildRecordEffects(&spell);
    ASSERT_NE(FindRecordEffects(&spell), nullptr);
    // Unparsed slots stay as kEffectInvalid entries, so macro 3 is found at index 3.
    ASSERT_EQ(FindRecordEffects(&spell)->Count(), 6);
    EXPECT_EQ((*FindRecordEffects(&spell))[3].operation, kEffectDamage);
    EXPECT_EQ((*FindRecordEffects(&spell))[0].operation, kEffectInvalid);
    EXPECT_EQ((*FindRecordEffects(&spell))[3].castKind, 1);

    DbLocation yard;
    yard.EffectMacro_1 = Words({"u", "f", "wear", "modulate", "p", "+", "Agility", "X"});
    RebuildRecordEffects(&yard);
    ASSERT_NE(FindRecordEffects(&yard), nullptr);
    EXPECT_EQ(FindRecordEffects(&yard)->Count(), 1);

    // Other records keep no effect list.
    DbCharacter hero;
    RebuildRecordEffects(&hero);
    EXPECT_EQ(FindRecordEffects(&hero), nullptr);
    RebuildRecordEffects(nullptr);
    EXPECT_EQ(FindRecordEffects(nullptr), nullptr);
}

}  // namespace
