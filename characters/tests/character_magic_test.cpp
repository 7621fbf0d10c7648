/*
 * Applies magic effects to a character, steps them through time and checks both the events fired
 * and the lists they end up in. Effects are built from word lists, and ApplyMagic decides whether
 * one is ignored, acts at once, merges or joins the active list, which UpdateMagicEffects then
 * runs down. The character's world object writes each event name into a shared list that Take
 * reads and empties, so every check sees just what happened since the last one. A test can also
 * set a handler that runs inside an event and changes the lists during an update.
 */
#include "characters/character_magic.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/record_services.h"
#include "foundation/atom.h"
#include "rules/magic_table.h"
#include "rules/rules_constants.h"
#include "world/record_proxy.h"

namespace {

AtomArray Words(std::initializer_list<const char*> texts) {
    AtomArray out;
    for (const char* text : texts)
        *out.AppendOne() = AtomTable::Intern(text);
    return out;
}

// Magnitude and duration are set after Parse, so the values given here hold whatever Parse has put
// into those fields.
MagicEffect Effect(std::initializer_list<const char*> texts, float magnitude,
                   float duration = 0.0f) {
    MagicEffect effect;
    effect.Parse(Words(texts), 1, 0.0f);
    effect.magnitude = magnitude;
    effect.duration = duration;
    return effect;
}

// A world object that notes the events fired at it, then runs the test's
// handler.
class NotingProxy : public world::RecordProxy<DbCharacter> {
public:
    // Both are kept as references: a handler that a test assigns later is seen at once, but the
    // vector and the function must outlive this object.
    NotingProxy(DbCharacter* record, std::vector<std::string>& heard,
                std::function<void(Atom)>& handler)
        : world::RecordProxy<DbCharacter>(record), heard_(heard), handler_(handler) {}
    bool FireEvent(Atom event, Atom, float) override {
        // The name is noted before the handler runs, so events that the handler causes come after
        // it, as in "Craft:OFF", "Craft:ON". The check below is needed because calling an empty
        // std::function throws.
        heard_.push_back(event.Text());
        if (handler_) handler_(event);
        return true;
    }

private:
    std::vector<std::string>& heard_;
    std::function<void(Atom)>& handler_;
};

class CharacterMagicTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheRulesConstants = RulesConstants();
        MagicTable::Load(nullptr);
        character.SetProxy(new NotingProxy(&character, heard, handler));
    }
    // The world object refers to heard and handler, so it is let go while both still exist.
    void TearDown() override { character.ReleaseProxy(); }

    std::vector<std::string> Take() { return std::exchange(heard, {}); }
    // FindLists may return null for a character that has no lists yet; that counts as no active
    // effects.
    int32_t ActiveCount() {
        CharacterMagicLists* lists = CharacterMagic::FindLists(character);
        return lists ? lists->activeEffects.Count() : 0;
    }

    std::vector<std::string> heard;
    std::function<void(Atom)> handler;
    DbCharacter character;
};

using Lines = std::vector<std::string>;

TEST_F(CharacterMagicTest, ALastingEffectRunsOutOnItsLastStep) {
    // Each update takes 0.1 off the duration, so 0.25 lasts through two passes and runs out in the
    // third.
    CharacterMagic::ApplyMagic(
        character, Effect({"u", "f", "wear", "modulate", "p", "+", "Strength", "X"}, 5.0f, 0.25f));
    EXPECT_EQ(Take(), Lines{"Craft:ON"});
    ASSERT_EQ(ActiveCount(), 1);
    // 0.15 and 0.05 left: still active, and delivered to the worn list.
    for (int pass = 0; pass < 2; ++pass) {
        CharacterMagic::UpdateMagicEffects(character);
        EXPECT_EQ(Take(), Lines{}) << pass;
        // Still one after the second pass, so an active effect is not delivered again on top of
        // its earlier delivery.
        EXPECT_EQ(CharacterMagic::ListsOf(character).wornEffects.Count(), 1);
    }
    CharacterMagic::UpdateMagicEffects(character);
    EXPECT_EQ(Take(), Lines{"Craft:OFF"});
    EXPECT_EQ(ActiveCount(), 0);
    EXPECT_EQ(CharacterMagic::ListsOf(character).wornEffects.Count(), 0);
    // A character without a weapon has no weapon spheres.
    EXPECT_EQ(character.WFTerran + character.WFLunar + character.WFSolar, 0.0f);
}

// An effect that runs out is off the active list before its "Craft:OFF" is
// published and fired, so the event's handler cannot lose what it does to
// the list: an effect it renews stays (it would have joined the ending one
// and gone with it), and a list it empties, as a death does, ends the pass.
TEST_F(CharacterMagicTest, ACraftOffHandlerFindsTheEndedEffectOffTheList) {
    const auto strength = [](float magnitude, float duration) {
        return Effect({"u", "f", "wear", "modulate", "p", "+", "Strength", "X"}, magnitude,
                      duration);
    };
    // 0.05 is less than one step, so a single update ends the effect.
    CharacterMagic::ApplyMagic(character, strength(5.0f, 0.05f));
    Take();
    bool renewed = false;
    handler = [&](Atom event) {
        // The flag limits the renewal to one, and the name check skips the "Craft:ON" that the
        // renewal itself fires from inside this handler.
        if (!event.IsText("Craft:OFF") || renewed) return;
        renewed = true;
        CharacterMagic::ApplyMagic(character, strength(2.0f, 1.0f));
    };
    CharacterMagic::UpdateMagicEffects(character);
    EXPECT_EQ(Take(), (Lines{"Craft:OFF", "Craft:ON"}));
    ASSERT_EQ(ActiveCount(), 1);
    // Alike effects add up when they merge, so 7 here would mean that the new one had joined the
    // ending one.
    EXPECT_FLOAT_EQ(CharacterMagic::ListsOf(character).activeEffects[0].magnitude, 2.0f);

    CharacterMagic::DropActiveEffects(character);
    CharacterMagic::ApplyMagic(character, strength(5.0f, 0.05f));
    // Agility instead of Strength keeps this effect from merging with the one above, so two
    // entries are due to end in the same pass.
    CharacterMagic::ApplyMagic(
        character, Effect({"u", "f", "wear", "modulate", "p", "+", "Agility", "X"}, 5.0f, 0.05f));
    ASSERT_EQ(ActiveCount(), 2);
    Take();
    handler = [&](Atom event) {
        if (event.IsText("Craft:OFF")) CharacterMagic::DropActiveEffects(character);
    };
    CharacterMagic::UpdateMagicEffects(character);
    // Both effects were due, but the first one's handler empties the list, so no second event may
    // follow.
    EXPECT_EQ(Take(), Lines{"Craft:OFF"});
    EXPECT_EQ(ActiveCount(), 0);
    // Cleared so that nothing fired while the fixture is taken down can run it.
    handler = nullptr;
}

TEST_F(CharacterMagicTest, WhatAnIncomingEffectBecomes) {
    struct Case {
        std::vector<const char*> words;
        float magnitude;
        Lines heard;
        int32_t active;
    };
    const auto words = [](std::initializer_list<const char*> list) {
        return std::vector<const char*>(list);
    };
    const Case kCases[] = {
        // No magnitude: nothing at all.
        {words({"u", "f", "wear", "modulate", "p", "+", "Strength", "X"}), 0.0f, {}, 0},
        // An instant worn effect acts at once.
        {words({"u", "f", "wear", "modulate", "i", "+", "Strength", "X"}), 3.0f, {"Craft:IN"}, 0},
        // An instant effect of another delivery stays active.
        {words({"u", "f", "strike", "modulate", "i", "+", "Strength", "X"}), 3.0f, {"Craft:ON"}, 1},
    };
    for (const Case& c : kCases) {
        // A new character for each row, so no effect from one case can merge with or cancel the
        // next.
        DbCharacter target;
        target.SetProxy(new NotingProxy(&target, heard, handler));
        MagicEffect effect;
        AtomArray list;
        for (const char* w : c.words)
            *list.AppendOne() = AtomTable::Intern(w);
        effect.Parse(list, 1, 0.0f);
        effect.magnitude = c.magnitude;
        CharacterMagic::ApplyMagic(target, effect);
        EXPECT_EQ(Take(), c.heard) << c.words[2] << " " << c.words[4] << " " << c.magnitude;
        // The lists may not exist after the row without magnitude, hence the null check.
        CharacterMagicLists* lists = CharacterMagic::FindLists(target);
        EXPECT_EQ(lists ? lists->activeEffects.Count() : 0, c.active) << c.words[2];
        // Released by hand before the character goes out of scope at the end of the row.
        target.ReleaseProxy();
    }
}

TEST_F(CharacterMagicTest, AWornCancelStopsWhatItOvercomes) {
    // The cancelling effect is placed straight into the worn list, so no event of its own is
    // heard.
    CharacterMagicLists& lists = CharacterMagic::ListsOf(character);
    *lists.wornEffects.AppendOne() = Effect({"u", "f", "wear", "cancel", "p", "+", "MAGIC"}, 20.0f);
    CharacterMagic::ApplyMagic(
        character, Effect({"u", "f", "wear", "modulate", "p", "+", "Strength", "X"}, 5.0f, 10.0f));
    // 5 against a cancel of 20 leaves nothing: no event fires and nothing becomes active.
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(ActiveCount(), 0);
    // One it only weakens goes on with what is left.
    CharacterMagic::ApplyMagic(
        character, Effect({"u", "f", "wear", "modulate", "p", "+", "Strength", "X"}, 30.0f, 10.0f));
    EXPECT_EQ(Take(), Lines{"Craft:ON"});
    ASSERT_EQ(ActiveCount(), 1);
    // 30 less 20 leaves 10. The full 20 is still there after stopping the first effect, so a
    // cancel is not used up by what it stops.
    EXPECT_FLOAT_EQ(lists.activeEffects[0].magnitude, 10.0f);
}

TEST_F(CharacterMagicTest, AlikeLastingEffectsMergeAndTheListKeepsItsLength) {
    const MagicEffect strength =
        Effect({"u", "f", "wear", "modulate", "p", "+", "Strength", "X"}, 4.0f, 10.0f);
    CharacterMagic::ApplyMagic(character, strength);
    CharacterMagic::ApplyMagic(character, strength);
    // The second application announces itself too, although it adds no entry and only raises the
    // magnitude from 4 to 8.
    EXPECT_EQ(Take(), (Lines{"Craft:ON", "Craft:ON"}));
    ASSERT_EQ(ActiveCount(), 1);
    EXPECT_FLOAT_EQ(CharacterMagic::ListsOf(character).activeEffects[0].magnitude, 8.0f);
    // Delivered effects of unlisted deliveries are not kept.
    CharacterMagic::AddDeliveredEffect(
        character, Effect({"u", "f", "elsewhere", "modulate", "p", "+", "Strength", "X"}, 1.0f));
    const CharacterMagicLists& lists = CharacterMagic::ListsOf(character);
    // All four delivery lists must be empty together, which shows that the unknown delivery was
    // not put into some other list.
    EXPECT_EQ(lists.wornEffects.Count() + lists.strikeEffects.Count() + lists.trapEffects.Count() +
                  lists.bfireEffects.Count(),
              0);
    // Death's drop empties the active list.
    CharacterMagic::DropActiveEffects(character);
    EXPECT_EQ(ActiveCount(), 0);
}

}  // namespace
