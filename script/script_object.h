#pragma once
// The OBJECT command family and the families it reaches: Invoke (act on the
// records a list names), Queue (character action requests) and Contacts (the
// objects an object meets). The host's default list is a list of object names
// (ATOMs of printed handles); the commands read it, replace it by their
// results, or act on every record it names.
//
// Scripting sits below the world objects, the game rules and the characters:
// what these commands need of them (contacts, action requests, item and
// instance creation, a character's equipment) is reached through
// ObjectCommandServices, which those layers fill when they start. An entry
// left empty gives its quiet result: no contacts, no request made (nothing
// queued), nothing cancelled, no record created.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"
#include "script/script_value.h"

class DbCharacter;
class DbObject;
class RecordProxy;
class ScriptHost;

// One character a combat brain perceives, as its contact ring lists it.
struct ScriptContact {
    DbObject* record = nullptr;
    RecordProxy* proxy = nullptr;
    // Above 0 hostile, below 0 friendly, 0 neutral.
    float attitude = 0.0f;
    uint8_t hidden = 0;
};
using ScriptContactList = SharedArray<ScriptContact, 8>;

// The parts of a character's action request that a queued script action
// fills.
struct ScriptActionRequest {
    // The action record; null when the request has none (it is not queued).
    DbObject* action = nullptr;
    DbObject* focus = nullptr;
    DbObject* selected = nullptr;
    // The three parameter words.
    Atom word1;
    Atom word2;
    int32_t word3 = 0;
    Vec3 vector1;
    Vec3 vector2;
    // Bit 0 "GO", bit 1 "TURN".
    int32_t flags = 0;
    // -1.0: no reach limit.
    float reach = -1.0f;
    // On unless the script forces the request.
    uint8_t unforced = 0;
};

struct ObjectCommandServices {
    // ---- contacts
    // The world objects in contact with the object's footprint (a character's;
    // empty for every other kind of object), each with its record (null for
    // none); the attitude and hidden flag are not read.
    SeamEntry<ScriptContactList(RecordProxy* subject)> contactProxies{
        "ObjectCommandServices::contactProxies"};
    // The entries of contact ring 0 (nearest) to 4 of the character's brain.
    SeamEntry<ScriptContactList(DbCharacter* character, int32_t ring)> contactRing{
        "ObjectCommandServices::contactRing"};

    // ---- action requests
    // The character's request for the action record of that name (family
    // "action") with the object; the request keeps no action when there is
    // no such record.
    SeamEntry<void(DbCharacter* character, Atom action, DbObject* object,
                   ScriptActionRequest& request)>
        makeActionRequest{"ObjectCommandServices::makeActionRequest"};
    // Puts a copy of the request at the back (or, `front`, the front) of the
    // character's action request queue; refused while the queue is locked or
    // when the request has no action.
    SeamEntry<bool(DbCharacter* character, const ScriptActionRequest& request, bool front)>
        queueAction{"ObjectCommandServices::queueAction"};
    // Empties the character's action request queue (the brain is left alone).
    SeamEntry<void(DbCharacter* character)> clearActionQueue{
        "ObjectCommandServices::clearActionQueue"};
    // The brain drops its running and queued requests (forced), and the
    // action request queue is emptied.
    SeamEntry<void(DbCharacter* character)> cancelAllActions{
        "ObjectCommandServices::cancelAllActions"};
    // The brain's cancel that is not forced: its queued requests go, a running
    // strike, cast, defence, dodge, recovery or action stays.
    SeamEntry<void(DbCharacter* character)> cancelActions{"ObjectCommandServices::cancelActions"};
    // The brain's reach: -1 its default, 0..4 its five values, above its last.
    SeamEntry<float(DbCharacter* character, int32_t index)> getReach{
        "ObjectCommandServices::getReach"};

    // ---- records
    // A new item generated from the template of that name with the creation
    // parameter; null when none is made.
    SeamEntry<DbObject*(Atom name, const TypedValue& parameter)> generateItem{
        "ObjectCommandServices::generateItem"};
    // A new numbered instance of the definition, its creation handed the
    // parameter; null when none is made.
    SeamEntry<DbObject*(Atom id, const TypedValue& parameter)> createInstance{
        "ObjectCommandServices::createInstance"};
    // The character's worn items followed by its belt items.
    SeamEntry<RecordArray(DbCharacter* character)> equippedItems{
        "ObjectCommandServices::equippedItems"};
};

ObjectCommandServices& GetObjectCommandServices();

// The 1-based position of the first ATOM value equal to `atom` among the
// first (count - skip) values; -1 when there is none or fewer than one value
// is searched.
int32_t FindAtomInList(const ScriptValueList& list, Atom atom, int32_t skip);

// The record the item names: an ATOM read as an object path, relative ("@")
// from `base` (from the database root without one), any other from the
// database root; null for any other item or a path that does not resolve.
DbObject* ScriptValueToRecord(const ScriptValue& item, DbObject* base);

// One OBJECT command on the host: "Upload", "Download", "Contacts", "Select",
// "Forge", "Summon", "Craft", "Create", "Replicate", "Invoke", "Queue"; any
// other sub-word does nothing and answers false (the interpreter takes every
// OBJECT command all the same).
bool RunObjectCommand(Atom subWord, const TypedValueArray& arguments, ScriptHost& host);

// The Invoke word values[0] on the record `target`, which the list item
// `item` names; the item's replacement.
ScriptValue RunInvokeCommand(DbObject* target, const ScriptValue& item,
                             const ScriptValueList& values, DbObject* own);

// The Queue command's values on the record `target` (a character; nothing
// for any other record or for no values).
void RunQueueCommand(DbObject* target, const ScriptValueList& values, DbObject* own);

// The objects the host's object (or, with a leading "$", the "$" object)
// meets: its footprint's contacts, or, for a character asked with rings, the
// characters its brain perceives. Printed handles of their records.
ScriptValueList RunContactsCommand(const ScriptValueList& values, ScriptHost& host);
