#pragma once
// What the world objects ask of the layers above them: the game session
// (saving, the just-loaded flag, loading a world file), the player interface's
// UI documents (a location's environment is a UiDocument), the game rules'
// magic effects and item generation, and the characters' magic. Three layers
// fill these entries when the game starts: the game shell those of the session
// and the documents (shell/game/session_services.cpp), the rules the magic
// effects' and generateItem, the characters applyMagic; tests fake them. With
// an entry left null the step that needs it is skipped: no autosave, no world
// load (answered false), no document, no item made on a spot, no effect applied
// (an effect's fields read as none); the first use of each empty entry is
// noted on the standard error (foundation/seam.h).

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/seam.h"

class DbObject;
class MagicEffect;
class UiDocument;

struct WorldHooks {
    // ---- the game session
    // Saves the game into the current save slot (the autosave on entering a
    // location).
    SeamEntry<void()> saveGame{"WorldHooks::saveGame"};
    // True while a save slot was just loaded (entering a location then does
    // not autosave).
    SeamEntry<bool()> justLoaded{"WorldHooks::justLoaded"};
    // Loads the world file "worlds/<name>.dat" ("worlds/LINGO.dat" for an
    // empty name) through the game shell; its result.
    SeamEntry<bool(const char* name)> loadWorldFile{"WorldHooks::loadWorldFile"};

    // ---- UI documents (the location's environment document)
    // A new document bound to the schema of that name and reset; destroys one.
    SeamEntry<UiDocument*(Atom schema)> createDocument{"WorldHooks::createDocument"};
    SeamEntry<void(UiDocument* document)> destroyDocument{"WorldHooks::destroyDocument"};
    // Rebinds the document to the schema and resets it (every field empty).
    SeamEntry<void(UiDocument* document, Atom schema)> resetDocument{"WorldHooks::resetDocument"};
    SeamEntry<void(UiDocument* document, Atom field, int32_t value)> setDocumentInt{
        "WorldHooks::setDocumentInt"};
    SeamEntry<void(UiDocument* document, Atom field, float value)> setDocumentFloat{
        "WorldHooks::setDocumentFloat"};
    SeamEntry<void(UiDocument* document, Atom field, const char* text)> setDocumentString{
        "WorldHooks::setDocumentString"};

    // ---- magic effects (game rules), which spell requests hold by pointer
    // (their copy and destruction are the craft services', script/script_craft.h)
    // The address of the effect's duration field (seconds); null when none.
    SeamEntry<float*(MagicEffect* effect)> magicEffectDuration{"WorldHooks::magicEffectDuration"};
    // The remaining 0.1-second steps of the effect's duration, at least 1; 1
    // for an effect without a mode.
    SeamEntry<int32_t(const MagicEffect* effect)> magicEffectStepCount{
        "WorldHooks::magicEffectStepCount"};
    // The address of the effect's craft value (the strength it was made with).
    SeamEntry<float*(MagicEffect* effect)> magicEffectCraft{"WorldHooks::magicEffectCraft"};
    // The record the effect carries (its caster) and its branch atom.
    SeamEntry<DbObject*(const MagicEffect* effect)> magicEffectCaster{
        "WorldHooks::magicEffectCaster"};
    SeamEntry<Atom(const MagicEffect* effect)> magicEffectBranch{"WorldHooks::magicEffectBranch"};

    // ---- records
    // A new item made from the item template of that name; null when none is
    // made.
    SeamEntry<DbObject*(Atom name)> generateItem{"WorldHooks::generateItem"};

    // ---- characters
    // Adds or renews a copy of the effect on the character.
    SeamEntry<void(DbObject* character, const MagicEffect* effect)> applyMagic{
        "WorldHooks::applyMagic"};
};

// The one set of hooks; every entry null until its owner fills it.
WorldHooks& GetWorldHooks();
