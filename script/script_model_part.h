#pragma once
// ScriptModelPart: the model part of a world object as its script host sees
// it. The host and its model part reach each other through it, and it knows
// the world object that owns it (none for the decor objects of a location)
// together with that object's record. Whether the part has its engine object
// decides whether the object counts as shown.
//
// The world objects' model part (the model instance with its definition,
// placement, sockets and effects) derives from this class and overrides the
// engine-object operations; this base keeps only the shown state, so a part
// without a model instance behind it still shows and hides its object.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"

class DbObject;
class RecordProxy;
class ScriptHost;

class ScriptModelPart {
public:
    ScriptModelPart() = default;
    virtual ~ScriptModelPart();
    ScriptModelPart(const ScriptModelPart&) = delete;
    ScriptModelPart& operator=(const ScriptModelPart&) = delete;

    // True while the part has its engine object (the object is shown).
    virtual bool HasEngineObject() const;
    // Creates the engine object under the name; nothing when it exists.
    virtual void CreateEngineObject(const SharedString& name);
    // Releases the engine object; nothing when there is none.
    virtual void ReleaseEngineObject();
    // Starts the effects marked to run with the object (the first engine pass
    // after the object was shown).
    virtual void StartAutorunEffects();
    // The model variant called `variant` becomes current; answers the current
    // variant's name afterwards (-1 when the definition has no variant; the
    // given name unchanged when the part has no definition).
    virtual Atom SelectVariant(Atom variant);
    // The Script node ids of the current variant (empty without one).
    virtual AtomArray CurrentScriptNodes() const;
    // Selects the model's anchor entry (-1: none).
    virtual void SelectAnchor(Atom anchor);

    // Set by the part's own update when it hits the world; read and cleared by
    // the host's logic pass.
    bool worldCollision = false;

    ScriptHost* Host() const { return host_; }
    void SetHost(ScriptHost* host) { host_ = host; }
    // The world object that owns the part (as the database's proxy seam) and
    // that object's record; null for parts of no world object.
    RecordProxy* Owner() const { return owner_; }
    DbObject* OwnerRecord() const { return ownerRecord_; }
    void SetOwner(RecordProxy* owner, DbObject* record) {
        owner_ = owner;
        ownerRecord_ = record;
    }

private:
    ScriptHost* host_ = nullptr;
    RecordProxy* owner_ = nullptr;
    DbObject* ownerRecord_ = nullptr;
    bool hasEngineObject_ = false;
};
