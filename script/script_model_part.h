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

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"

class DbObject;
struct ModelDefinition;
class ModelDefinitionFile;
struct ModelVariant;
class RecordProxy;
class ScriptHost;
class TLTOModel;
class WNode;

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
    // Takes the model definition of (kind, name) under the folder word as the
    // part's definition, with its first definition and first variant current;
    // this base keeps none.
    virtual void ReadDefinition(Atom kind, Atom name, const char* folder);

    // Set by the part's own update when it hits the world; read and cleared by
    // the host's logic pass.
    bool worldCollision = false;

    // The part as the world object's model part, which places, turns and
    // scales the object; null for a part without placement (decor).
    virtual TLTOModel* AsModel();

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

// TLTOModel: the model part that every scriptable world object owns and
// answers to the component name "TLTOModel". This class holds its game-side
// state: the owner and host links of ScriptModelPart, the definition document,
// definition and variant the host selects (kept, not owned), the placement
// (position, rotation, pending moves and turns, scale) and the floor placement
// values that scripts bind as properties. The engine side (scene node and
// pivot, model resource and instance, colliders, the per-frame placement with
// the floor probe, effects and the "VISUAL" and "FX" commands) is the world
// layer's ModelPart (world/model_part.h), which derives from this class; a
// TLTOModel by itself counts as having its object while it is shown, keeps
// its placement as it was set and handles no "VISUAL" or "FX" command.
class TLTOModel : public ScriptModelPart {
public:
    TLTOModel() = default;
    ~TLTOModel() override;

    // True while the part has its engine object.
    bool HasObject() const { return HasEngineObject(); }

    // position := (x, y, z).
    void SetPosition(const Vec3& position);
    // Each angle brought into [0, 360] (NormalizeAngle) and stored.
    void SetRotation(const Vec3& rotation);
    const Vec3& GetPosition() const { return position_; }
    const Vec3& GetRotation() const { return rotation_; }
    // Position or rotation was set since the flag was last taken.
    bool PlacementDirty() const { return placementDirty_; }
    // Reads and clears the placement flag.
    bool TakePlacementDirty();

    // A local move (scaled by the model scale and turned by the object's
    // orientation) and a turn, both applied by the next Update.
    void AddMove(const Vec3& move);
    void AddTurn(const Vec3& turn);
    // The displacement and the turn of the last Update.
    const Vec3& GetMoveSpeed() const { return lastMove_; }
    const Vec3& GetTurnSpeed() const { return lastTurn_; }
    // The unscaled dimensions times the scale, per axis.
    Vec3 GetSize() const;
    // The effective scale per axis (1, 1, 1 until a scale is set).
    const Vec3& GetScale() const { return scale_; }
    float ScaleY() const { return scaleY_; }
    // The larger of scale x and scale z.
    float ScaleH() const { return scaleH_; }
    // The bounding radius.
    float Radius() const { return radius_; }
    // The value multiplied by the scale on each axis.
    void ApplyScale(Vec3& value) const;
    // The scale becomes (x, y, z); the engine side multiplies in the variant's
    // base scale and sizes the instance and colliders.
    virtual void SetScale(const Vec3& scale);
    void SetUniformScale(float s) { SetScale(Vec3(s, s, s)); }
    // The per-frame placement: pending placement, turns and moves are applied
    // to the scene node. This part has no node: the pending values wait and the
    // last move and turn read 0. 0.
    virtual int32_t Update();

    // The variant called `variant` becomes current (the current one stays when
    // none is called so); answers the current variant's name, -1 without one.
    // Without a definition the name comes back unchanged.
    Atom SelectVariant(Atom variant) override;
    // The current variant's Script node ids.
    AtomArray CurrentScriptNodes() const override;
    // Through ModelDefinitionServices::loadDefinition; nothing until the world
    // layer fills it.
    void ReadDefinition(Atom kind, Atom name, const char* folder) override;

    // The "FX" and "VISUAL" commands: true when the word is one of them
    // (whatever they did), false for any other word. False here: this part
    // handles none.
    virtual bool RunVisualCommand(Atom word, Atom subWord, const TypedValueArray& arguments);

    TLTOModel* AsModel() override { return this; }
    // The unscaled dimensions of the model.
    const Vec3& GetDims() const { return dims; }
    // The engine node of the socket of that name on the model; null when
    // there is none (always so without a model instance).
    virtual WNode* FindNode(Atom socket) const;
    // Hangs the engine object under the node (null: under the scene root);
    // nothing without an engine side.
    virtual void SetParentNode(WNode* node);
    // The model's access point in world space; without a model it is the
    // default access spot (0, 0, -50) scaled per axis.
    virtual Vec3 GetAccessPoint() const;
    // The object path text of a socket of the model; empty without a model.
    virtual SharedString GetSocketAddress(Atom kind, Atom name, int32_t number) const;

    // The definition the host selected (not owned; null until selected).
    void SetDefinition(ModelDefinitionFile* file, const ModelDefinition* definition,
                       const ModelVariant* variant) {
        definitionFile_ = file;
        definition_ = definition;
        variant_ = variant;
    }
    ModelDefinitionFile* DefinitionFile() const { return definitionFile_; }
    const ModelDefinition* Definition() const { return definition_; }
    const ModelVariant* Variant() const { return variant_; }

    // Set when the node was moved, and when it was placed or turned; the script
    // host takes (reads and clears) them.
    int32_t moved = 0;
    int32_t changed = 0;
    // The floor placement values, bound as the script properties fDropFac,
    // fDropMin, fDropFloor, fRiseFac, fRiseMin, fRiseFloor, fFloor, fType,
    // fColliding, fSurfLimit and fCollision. A grounded object ("fType" is
    // "grounded") sinks toward the floor by at least dropMin per second (or
    // dropFac per unit moved) and rises by riseMin / riseFac; its floor probe
    // starts riseFloor + floor above the target and ends dropFloor below it; a
    // floor whose normal's y is below surfLimit is refused; a non-zero
    // headroomTest also probes for room above the floor.
    float dropFac = 1.0f;
    float dropMin = 30.0f;
    float dropFloor = 100.0f;
    float riseFac = 1.0f;
    float riseMin = 30.0f;
    float riseFloor = 20.0f;
    float floor = 40.0f;
    Atom placement = AtomOf<"floating">();
    int32_t colliding = 1;
    float surfLimit = 0.5f;
    int32_t headroomTest = 0;

protected:
    bool TakeMoveDirty();
    bool TakeTurnDirty();
    void SetPlacementDirty(bool dirty) { placementDirty_ = dirty; }
    Vec3& PositionRef() { return position_; }
    Vec3& RotationRef() { return rotation_; }
    Vec3& PendingMove() { return pendingMove_; }
    Vec3& PendingTurn() { return pendingTurn_; }
    void SetLastMove(const Vec3& move) { lastMove_ = move; }
    void SetLastTurn(const Vec3& turn) { lastTurn_ = turn; }
    bool MoveDirty() const { return moveDirty_; }
    void SetMoveDirty(bool dirty) { moveDirty_ = dirty; }
    void ClearPendingFlags() {
        placementDirty_ = false;
        moveDirty_ = false;
        turnDirty_ = false;
    }
    // The scale, its y copy and horizontal value, and the radius.
    void StoreScale(const Vec3& scale);
    void SetRadius(float radius) { radius_ = radius; }
    // The unscaled dimensions of the model.
    Vec3 dims;

private:
    ModelDefinitionFile* definitionFile_ = nullptr;
    const ModelDefinition* definition_ = nullptr;
    const ModelVariant* variant_ = nullptr;
    Vec3 position_;
    Vec3 rotation_;
    Vec3 pendingMove_;
    Vec3 pendingTurn_;
    Vec3 lastMove_;
    Vec3 lastTurn_;
    Vec3 scale_{1.0f, 1.0f, 1.0f};
    float scaleY_ = 1.0f;
    float scaleH_ = 1.0f;
    float radius_ = 50.0f;
    bool placementDirty_ = false;
    bool moveDirty_ = false;
    bool turnDirty_ = false;
};

// How the model part reaches model definitions, which the world layer reads
// (world/model_definition.h) and fills these with at start-up. While they are
// empty the part keeps no definition, its variant stays as it is (its name and
// Script nodes read -1 and none) and "VISUAL" "Skin" does nothing.
struct ModelDefinitionServices {
    // Looks up the document of (kind, name) and sets it as the definition.
    SeamEntry<void(TLTOModel& model, Atom kind, Atom name, const char* folder)> loadDefinition{
        "ModelDefinitionServices::loadDefinition"};
    // The definition's variant of exactly that name; null when none.
    SeamEntry<const ModelVariant*(const ModelDefinition* definition, Atom name)> findVariantNamed{
        "ModelDefinitionServices::findVariantNamed"};
    SeamEntry<Atom(const ModelVariant* variant)> variantName{
        "ModelDefinitionServices::variantName"};
    SeamEntry<AtomArray(const ModelVariant* variant)> variantScripts{
        "ModelDefinitionServices::variantScripts"};
    // The variant the atoms choose among the definition's (its filters); null
    // when none.
    SeamEntry<const ModelVariant*(const ModelDefinition* definition, const AtomArray& atoms)>
        chooseVariant{"ModelDefinitionServices::chooseVariant"};
};
ModelDefinitionServices& GetModelDefinitionServices();
