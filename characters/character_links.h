#pragma once
// What the character record's own operations ask of the parts of the game that
// stand beside them: the statistics formulas and gain curves of the rules, the
// combat brain, death, item moves, the location's reach and the character's
// world object. Each part fills its entries when the game starts
// (InstallCharacterRecords joins them); tests fake them. An empty entry gives
// its quiet result (nothing done, false, 0, null: no gain from an empty gain
// curve), and the first use of each is logged (foundation/seam.h).

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/seam.h"

class DbCharacter;
class DbObject;
class RecordProxy;

struct CharacterLinks {
    // ---- statistics
    // The recomputation steps run by the after-create step, in this order:
    // reset, attributes, derived statistics; then, once the ability lists are
    // rebuilt, finish.
    SeamEntry<void(DbCharacter& character)> resetStatistics{"CharacterLinks::resetStatistics"};
    SeamEntry<void(DbCharacter& character)> computeAttributes{"CharacterLinks::computeAttributes"};
    SeamEntry<void(DbCharacter& character)> computeDerivedStatistics{
        "CharacterLinks::computeDerivedStatistics"};
    SeamEntry<void(DbCharacter& character)> finishStatistics{"CharacterLinks::finishStatistics"};
    // The full recomputation with items and magic, then the stamina refill (the
    // frame step of a living character).
    SeamEntry<void(DbCharacter& character)> recomputeStats{"CharacterLinks::recomputeStats"};
    SeamEntry<void(DbCharacter& character)> updateStamina{"CharacterLinks::updateStamina"};
    // The increase that an offered gain gives at a value: of an ability's
    // proficiency, of a statistic, of an aspect.
    SeamEntry<float(float value, float gain)> abilityGainCurve{"CharacterLinks::abilityGainCurve"};
    SeamEntry<float(float value, float gain)> statGainCurve{"CharacterLinks::statGainCurve"};
    SeamEntry<float(float value, float gain)> aspectGainCurve{"CharacterLinks::aspectGainCurve"};
    // A luck-widened random index for a list of n entries.
    SeamEntry<int32_t(float luck, int32_t n)> rollLuckyIndex{"CharacterLinks::rollLuckyIndex"};
    // Whether the character sees / hears the other in a perception band (0-4).
    SeamEntry<bool(DbCharacter& character, DbCharacter& other, int32_t band)> canSee{
        "CharacterLinks::canSee"};
    SeamEntry<bool(DbCharacter& character, DbCharacter& other, int32_t band)> canHear{
        "CharacterLinks::canHear"};

    // ---- death
    // The character dies with the death event (-1 for "Death").
    SeamEntry<void(DbCharacter& character, Atom event)> die{"CharacterLinks::die"};

    // ---- the combat brain
    // The brain's frame step and its tick.
    SeamEntry<void(DbCharacter& character)> brainFrameStep{"CharacterLinks::brainFrameStep"};
    SeamEntry<void(DbCharacter& character)> brainTick{"CharacterLinks::brainTick"};
    // The brain loads its fighting schools again at its next need (its school
    // key becomes -1).
    SeamEntry<void(DbCharacter& character)> reloadSchools{"CharacterLinks::reloadSchools"};
    // The priority of the request the brain runs (0 none) and the number of
    // entries of its follow-up list.
    SeamEntry<int32_t(DbCharacter& character)> runningPriority{"CharacterLinks::runningPriority"};
    SeamEntry<int32_t(DbCharacter& character)> followUpCount{"CharacterLinks::followUpCount"};

    // ---- items and places
    // The item moves to a new holder (a character or a location).
    SeamEntry<void(DbObject* item, DbObject* holder)> moveItem{"CharacterLinks::moveItem"};
    // Whether the location holds the record.
    SeamEntry<bool(DbObject* location, DbObject* record)> locationContains{
        "CharacterLinks::locationContains"};
    // The scythe's gem pass of its holder's frame step.
    SeamEntry<void(DbCharacter& character)> scytheGemPass{"CharacterLinks::scytheGemPass"};

    // ---- the world object
    // A new world object for the character (null when none can be made).
    SeamEntry<RecordProxy*(DbCharacter& character)> createProxy{"CharacterLinks::createProxy"};
};

// The one set of links; every entry empty until its owner fills it.
CharacterLinks& GetCharacterLinks();
