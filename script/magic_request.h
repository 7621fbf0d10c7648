#pragma once
// The spell request: a magic effect with where it comes from, whom it is aimed
// at, where it is placed, how it looks and what touching each kind of
// character does. The Craft command fills one and hands it to the world
// objects' dispatcher; every magic object keeps a copy of the one it was made
// from.
//
// The request owns its effect, a game-rules type held by pointer (null for the
// empty effect): copying a request copies the effect whole (its lists shared),
// and the request destroys its own copy. Scripting sits below the rules, so the
// copy, the destruction and the dispatcher are reached through CraftServices
// (script/script_craft.h).

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/vec3.h"

class DbObject;
class MagicEffect;
class RecordProxy;

struct MagicRequest {
    MagicRequest() = default;
    // Copies every field; the effect is copied whole (its lists shared).
    MagicRequest(const MagicRequest& other);
    MagicRequest& operator=(const MagicRequest& other);
    // Destroys the effect.
    ~MagicRequest();

    // Hands the request to the dispatcher: with a visual and a location of
    // family "location" that has a world object, that location spawns a magic
    // object, which is answered; otherwise an effect aimed at a character is
    // applied to it and null answered; any other request is dropped.
    static RecordProxy* Dispatch(const MagicRequest& request);

    // The effect, owned by the request; null for the empty effect.
    MagicEffect* effect = nullptr;
    // The character the spell comes from.
    DbObject* owner = nullptr;
    // The location where a visible spell is spawned.
    DbObject* location = nullptr;
    // The visual of the magic object; -1 when the spell has none.
    Atom visual;
    // The record the spell is aimed at.
    DbObject* focus = nullptr;
    // A spot reference carried unresolved for the focus: group, name, index;
    // {-1, -1, 0} otherwise.
    Atom spotGroup;
    Atom spotName;
    int32_t spotIndex = 0;
    Vec3 targetPosition;
    Vec3 targetOrientation;
    Vec3 originPosition;
    Vec3 originOrientation;
    // What touching such a character does ("contact", "once" or another
    // word); -1 each until set.
    Atom hitEnemy;
    Atom hitAlly;
    Atom hitOwner;
    Atom hitFocus;

private:
    // Every field but the effect.
    void CopyFields(const MagicRequest& other);
};
