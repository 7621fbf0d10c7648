#pragma once
// The seam between the record classes and the parts of the game above the
// database that records forward to: the running world (a record's world proxy),
// the characters' action protocol, items and strikes, and the rules' magic
// effects. Records only see the narrow interfaces below; the subsystems that
// own the real objects fill them in when they start, and tests fake them. With
// nothing filled in every forwarding operation of a record quietly gives its
// neutral answer (false, -1, 0, null). The registry and the routine scheduler
// are the database's own: records call them directly.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"

class DbAction;
class DbActionGeneric;
class DbActionMove;
class DbCharacter;
class DbInteraction;
class DbItem;
class DbObject;
class DbSpell;
class DbStrike;
class RoutineCallList;
struct ActionRequest;

// What a record asks of the object that stands for it in the running world.
// The world objects' proxy class implements it; the record owns its proxy and
// deletes it through the virtual destructor. Every body here is the neutral
// answer of a proxy that has nothing to say, so a fake overrides only what a
// test needs.
class RecordProxy {
public:
    // World objects come from the array pool: a world makes and drops them by
    // the ten thousand.
    POOL_ALLOCATED_OBJECT()

    virtual ~RecordProxy() = default;

    // Sets (creating when absent) a REFERENCE script variable.
    virtual void SetVarReference(Atom name, DbObject* record);
    // Sets (creating when absent) an ATOM script variable.
    virtual void SetVarAtom(Atom name, Atom value);
    // The view of a script variable; {INVALID, null} when absent.
    virtual TypedValue FindVariable(Atom name);
    // Per-tick (phase 0) or per-frame (phase 1) update.
    virtual void Update(int32_t phase);
    virtual void SetShown(bool shown);
    // True when the proxy's model has no engine object.
    virtual bool IsHidden();
    // The proxy's routine lists (every proxy of the game has none).
    virtual int32_t GetRoutineListCount();
    virtual RoutineCallList* GetRoutineList(int32_t index);
    virtual Atom GetRoutineListName(int32_t index);
    // Runs a script command; true when it was handled. The arguments are the
    // proxy's own reference.
    virtual bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t extra);
    // Fires a script event (delay 0: at once); true when it was fired.
    virtual bool FireEvent(Atom event, Atom param, float delay);
    // The proxy's value for a name (asked with "icon" for the record's icon).
    virtual Atom GetIcon(Atom name);
    // Location spots: leave the held spot, take a free one of a group or a
    // given one, and move the model to the spot.
    virtual void LeaveSpot();
    virtual void TakeFreeSpot(Atom group, Atom name);
    virtual void TakeSpot(Atom group, Atom name, int32_t index);
    virtual void ApplyPlacement();
    // Ends the proxy once its record lets it go; the default deletes it at
    // once. A proxy may defer the deletion while its own code is running.
    virtual void Release();
};

// Services of the game above the database (action requests, items, strikes,
// magic effects) that the record classes call. Each entry is filled by the
// part that owns the service; an empty entry gives the neutral answer, and the
// first use of each empty entry is noted on the standard error (foundation/seam.h).
struct RecordServices {
    // The action protocol's shared bodies (requests are a type of the
    // characters' combat code):
    // every field of the request takes the value of a new request (no action);
    SeamEntry<void(ActionRequest& request)> makeEmptyRequest{"RecordServices::makeEmptyRequest"};
    // the target place is resolved and the approach point tested against the reach;
    SeamEntry<bool(DbAction* action, DbCharacter* owner, ActionRequest& request)> isInReach{
        "RecordServices::isInReach"};
    // the request that brings the owner within reach of the request's target
    // (the empty request when it is in reach already).
    SeamEntry<void(DbAction* action, DbCharacter* owner, ActionRequest& request,
                   ActionRequest& approach)>
        makeApproachRequest{"RecordServices::makeApproachRequest"};

    // The characters' item rules:
    // an item's after-create step (its magic effects made anew, then its world
    // object: at once, or during a load once its values are in, DbDeferProxy);
    SeamEntry<void(DbItem* item)> itemCreated{"RecordServices::itemCreated"};
    // the item's world object made anew from its fields as they are;
    SeamEntry<void(DbItem* item)> rebuildItemProxy{"RecordServices::rebuildItemProxy"};
    // the item's move to a new holder (a character, a location or null).
    SeamEntry<void(DbItem* item, DbObject* holder)> moveItem{"RecordServices::moveItem"};

    // The game rules' magic effects: a spell's or a location's after-create
    // step rebuilds the record's effect list from its fields.
    SeamEntry<void(DbObject* record)> rebuildMagicEffects{"RecordServices::rebuildMagicEffects"};

    // The characters' strikes: one step of a strike request of the owner (the
    // blow from its start to the marks its animation delivers).
    SeamEntry<void(DbStrike* strike, DbCharacter* owner, ActionRequest& request)> performStrike{
        "RecordServices::performStrike"};
    // The characters' spells: one step of a cast request of the owner (the
    // cast from its start event to the completion once its animation ran).
    SeamEntry<void(DbSpell* spell, DbCharacter* owner, ActionRequest& request)> performSpell{
        "RecordServices::performSpell"};

    // The characters' generic verbs, movement and interactions: the action
    // operations their kinds override.
    SeamEntry<void(DbActionGeneric* action, DbCharacter* owner, ActionRequest& request)>
        performGeneric{"RecordServices::performGeneric"};
    SeamEntry<void(DbActionGeneric* action, DbCharacter* owner, ActionRequest& request)>
        finishGeneric{"RecordServices::finishGeneric"};
    SeamEntry<void(DbActionGeneric* action, DbCharacter* owner, ActionRequest& request)>
        genericPrerequisite{"RecordServices::genericPrerequisite"};
    SeamEntry<void(DbActionMove* action, DbCharacter* owner, ActionRequest& request)> performMove{
        "RecordServices::performMove"};
    SeamEntry<void(DbActionMove* action, DbCharacter* owner, ActionRequest& request)> finishMove{
        "RecordServices::finishMove"};
    SeamEntry<void(DbInteraction* action, DbCharacter* owner, ActionRequest& request)>
        performInteraction{"RecordServices::performInteraction"};
    SeamEntry<void(DbInteraction* action, DbCharacter* owner, ActionRequest& request)>
        interactionPrerequisite{"RecordServices::interactionPrerequisite"};
};

// The one set of services, filled at start-up; every entry null until then.
RecordServices& GetRecordServices();
