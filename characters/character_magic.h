#pragma once
// Magic on characters: the per-tick pass that gathers the effects of worn
// items and of lasting effects into four lists by delivery and counts the
// lasting ones down, the entry point by which spells, potions, traps and
// scripts put an effect on a character, and the script variables by which the
// character's world object shows the crafting visual. The lists live in the
// record's runTimeMagic and are never saved.
//
// Events fired at the character's world object:
//   ("Craft:ON", branch)   a lasting effect starts (or joins a like one)
//   ("Craft:IN", branch)   an instant worn effect acted at once
//   ("Craft:OFF", branch)  a lasting effect ran out

#include "rules/magic_effect.h"

class DbCharacter;

struct CharacterMagicLists {
    // Rebuilt on every pass from the worn items and the lasting effects.
    MagicEffectArray strikeEffects;
    MagicEffectArray trapEffects;
    MagicEffectArray bfireEffects;
    MagicEffectArray wornEffects;
    // The lasting effects put on the character; kept between passes.
    MagicEffectArray activeEffects;
};

class CharacterMagic {
public:
    // The character's lists, made empty on first use.
    static CharacterMagicLists& ListsOf(DbCharacter& character);
    // The lists when the character has any; null otherwise.
    static CharacterMagicLists* FindLists(DbCharacter& character);

    // The per-tick pass: the delivery lists emptied; the lore values and the
    // weapon's spheres; each equipped, wearable item's effects with their
    // magnitude for this character; each lasting effect one step on, those
    // run out published and ended with "Craft:OFF", the others delivered.
    static void UpdateMagicEffects(DbCharacter& character);
    // The statistics recomputation with the equipped items' hooks and the
    // worn effects' three phases between the rules' steps.
    static void RecomputeStats(DbCharacter& character);
    // The worn effects weaken the incoming one (a cancel that brings it to 0
    // stops it); an effect of no magnitude does nothing. An instant worn
    // effect acts at once ("Craft:IN"); any other joins a like active effect
    // or the active list ("Craft:ON").
    static void ApplyMagic(DbCharacter& character, MagicEffect effect);
    // Offers the effect to the list of its delivery; the first entry alike
    // absorbs it, else a copy is appended. Other deliveries are not kept.
    static void AddDeliveredEffect(DbCharacter& character, const MagicEffect& effect);
    // The crafting visual's variables on the character's world object:
    // "Craft", "Duration" (-1 for an item's effect), "Effect", "Target",
    // "Param" and "$". Nothing without a world object.
    static void PublishCraftEffect(DbCharacter& character, const MagicEffect& effect);
    static void ResetCraftVariables(DbCharacter& character, Atom effect, Atom target, Atom param);
    // Death and the "Craft:OFF" query: every active effect goes.
    static void DropActiveEffects(DbCharacter& character);
};
