#pragma once
// What the game record's clock, frame and world linking, the costs and rewards,
// the magic effects, the character generator, the statistics and the combat
// rolls ask of the characters, built above the rules. The characters fill the
// entries when they start; tests fake them. With an entry left null the step
// that needs it is skipped; the first use of each empty entry is noted on the
// standard error (foundation/seam.h).

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"

class DbObject;
class MagicEffect;
struct CombatMotion;

struct GameServices {
    // ---- characters
    // The character's magic effects advance by one frame.
    SeamEntry<void(DbObject* character)> updateMagic{"GameServices::updateMagic"};
    // The character's frame update with its combat brain (after every
    // character's OnFrame).
    SeamEntry<void(DbObject* character)> updateCombatBrain{"GameServices::updateCombatBrain"};
    // Cancels every action of the character, forced (a location that is no
    // longer active).
    SeamEntry<void(DbObject* character)> cancelAllActions{"GameServices::cancelAllActions"};
    // Finishes the player's statistics (world linking).
    SeamEntry<void(DbObject* player)> finishStatistics{"GameServices::finishStatistics"};
    // The player gives up every item whose name is in the list.
    SeamEntry<void(DbObject* player, const AtomArray& names)> removeItemsByName{
        "GameServices::removeItemsByName"};
    // The running priority of the character's combat brain (0: idle), which
    // the statistics read for stamina refill and stealth.
    SeamEntry<int32_t(DbObject* character)> runningPriority{"GameServices::runningPriority"};
    // The combat brain's running priority, movement mode, hand table and path
    // move, which the combat rolls read (rules/combat_rolls.h).
    SeamEntry<CombatMotion(DbObject* character)> combatMotion{"GameServices::combatMotion"};

    // ---- costs and rewards: what they take from and give to a character
    // Cash up or down (never below 0 by removeCash).
    SeamEntry<void(DbObject* character, int32_t amount)> addCash{"GameServices::addCash"};
    SeamEntry<void(DbObject* character, int32_t amount)> removeCash{"GameServices::removeCash"};
    SeamEntry<void(DbObject* character, float delta)> addAlignment{"GameServices::addAlignment"};
    SeamEntry<void(DbObject* character, Atom ability)> learnAbility{"GameServices::learnAbility"};
    // The items move to the character.
    SeamEntry<void(DbObject* character, const RecordArray& items)> receiveItems{
        "GameServices::receiveItems"};
    // The character puts on the item it holds (a generated character's
    // equipment).
    SeamEntry<void(DbObject* character, DbObject* item)> equipItem{"GameServices::equipItem"};
    // Whether every name matches a different carried item by definition.
    SeamEntry<bool(DbObject* character, const AtomArray& names)> hasItemsByName{
        "GameServices::hasItemsByName"};

    // ---- magic effects
    // The character loses that much health (resistances already applied).
    SeamEntry<void(DbObject* character, float damage)> drainHealth{"GameServices::drainHealth"};
    // The character's list of active magic effects; null when it has none.
    SeamEntry<SharedArray<MagicEffect, 8>*(DbObject* character)> activeMagicEffects{
        "GameServices::activeMagicEffects"};
};

GameServices& GetGameServices();
