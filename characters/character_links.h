#pragma once
// What the character record's own operations ask of the combat brain's
// behaviour, item moves, the location's reach and the character's world
// object, and of the player's interface, which sits above the characters.
// Each part fills its entries when the server starts; tests fake them. An
// empty entry gives its quiet result (nothing done, false, null), and the
// first use of each is logged (foundation/seam.h). The statistics, death and
// the brain's data are the characters' and the rules' own and are called
// directly.

#include "foundation/atom.h"
#include "foundation/seam.h"

class DbCharacter;
class DbObject;
class RecordProxy;
class TextDocument;

// How far and at which yaw offsets an actor action reaches.
struct ActionReach {
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    float yawMin = 0.0f;
    float yawMax = 0.0f;
};

struct CharacterLinks {
    // ---- the combat brain's behaviour
    // The brain's frame step and its tick.
    SeamEntry<void(DbCharacter& character)> brainFrameStep{"CharacterLinks::brainFrameStep"};
    SeamEntry<void(DbCharacter& character)> brainTick{"CharacterLinks::brainTick"};

    // ---- items and places
    // The scythe's gem pass of its holder's frame step.
    SeamEntry<void(DbCharacter& character)> scytheGemPass{"CharacterLinks::scytheGemPass"};
    // The arena instance builds its location for the exit's destination and
    // destination exit (the arena's Location names it).
    SeamEntry<void(DbObject* arena, DbObject* destination, Atom destinationExit)> buildArena{
        "CharacterLinks::buildArena"};

    // ---- the world object
    // A new world object for the character (null when none can be made).
    SeamEntry<RecordProxy*(DbCharacter& character)> createProxy{"CharacterLinks::createProxy"};
    // The definition block of the character's actor action: block is left at
    // it; false when the actor has no such action.
    SeamEntry<bool(DbCharacter& character, Atom action, TextDocument& block)> actionBlock{
        "CharacterLinks::actionBlock"};
    // The reach of the character's actor action (the character's "range"
    // shape value included); false when the world object cannot tell.
    SeamEntry<bool(DbCharacter& character, Atom action, ActionReach& reach)> actionReach{
        "CharacterLinks::actionReach"};
    // Whether the character's actor has an action of that name.
    SeamEntry<bool(DbCharacter& character, Atom action)> hasAction{"CharacterLinks::hasAction"};
    // The character's world object takes the guard's pose at that speed.
    SeamEntry<void(DbCharacter& character, Atom guard, float speed)> playGuardPose{
        "CharacterLinks::playGuardPose"};

    // ---- the player's interface (a record of the kind "interface")
    // Whether the interface has a dialog open.
    SeamEntry<bool(DbObject* interface)> isInDialog{"CharacterLinks::isInDialog"};
    // The interface opens the dialog with the partner.
    SeamEntry<void(DbObject* interface, DbObject* dialog, DbObject* partner)> dialogOn{
        "CharacterLinks::dialogOn"};
};

// The one set of links; every entry empty until its owner fills it.
CharacterLinks& GetCharacterLinks();
