// The world hooks through which spell requests and magic objects reach magic
// effects.

#include <gtest/gtest.h>

#include <vector>

#include "rules/magic_effect.h"
#include "rules/magic_table.h"
#include "rules/rules_constants.h"
#include "script/script_craft.h"
#include "world/world_hooks.h"

namespace {

AtomArray Words(std::initializer_list<const char*> texts) {
    AtomArray words;
    for (const char* text : texts)
        *words.AppendOne() = AtomTable::Intern(text);
    return words;
}

class MagicEffectHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheRulesConstants = RulesConstants();
        MagicTable::Load(nullptr);
        GetWorldHooks() = WorldHooks();
        GetCraftServices() = CraftServices();
        InstallMagicEffectHooks();
    }
    void TearDown() override {
        GetWorldHooks() = WorldHooks();
        GetCraftServices() = CraftServices();
        MagicTable::Load(nullptr);
    }
};

TEST_F(MagicEffectHooksTest, CraftedWordsParseIntoAnOwnedEffectOrNothing) {
    WorldHooks& hooks = GetWorldHooks();
    CraftServices& craft = GetCraftServices();
    // Too few words, or an operation short of its parameters: no effect.
    for (const AtomArray& words :
         {Words({"s", "s", "trap"}), Words({"u", "f", "wear", "modulate", "i", "+", "MAGIC"})})
        EXPECT_EQ(craft.parseEffect(words, 3.0f), nullptr);

    const AtomArray lasting = Words({"u", "f", "trap", "damage", "t", "-", "fire", "MAGIC"});
    MagicEffect* effect = craft.parseEffect(lasting, 3.0f);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(*hooks.magicEffectCraft(effect), 3.0f);
    *hooks.magicEffectDuration(effect) = 2.0f;
    // A lasting effect counts its 0.1-second steps.
    EXPECT_GT(hooks.magicEffectStepCount(effect), 1);
    EXPECT_EQ(hooks.magicEffectStepCount(effect), effect->GetStepCount());
    EXPECT_EQ(hooks.magicEffectCaster(effect), nullptr);

    // A copy is whole and its own; its lists are shared.
    MagicEffect* copy = craft.copyEffect(effect);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, effect);
    EXPECT_TRUE(copy->words.SharesWith(effect->words));
    craft.setEffectDuration(copy, 0.5f);
    EXPECT_EQ(*hooks.magicEffectDuration(copy), 0.5f);
    EXPECT_EQ(*hooks.magicEffectDuration(effect), 2.0f);
    EXPECT_EQ(hooks.magicEffectBranch(copy), effect->branch);
    craft.destroyEffect(copy);
    craft.destroyEffect(effect);

    // An instant effect counts one step.
    MagicEffect* instant =
        craft.parseEffect(Words({"u", "f", "trap", "damage", "i", "-", "MAGIC"}), 0.0f);
    ASSERT_NE(instant, nullptr);
    EXPECT_EQ(hooks.magicEffectStepCount(instant), 1);
    craft.destroyEffect(instant);
}

}  // namespace
