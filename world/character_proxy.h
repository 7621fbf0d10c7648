#pragma once
// CharacterProxy: the world object of a character record (players, monsters
// and every other character). It joins what a character needs in the running
// world: the skeletal model part (TLTOCharacter), the actor animation set
// (t3dActor) that knows the character's actions, the action queue
// (tPipePlayer) that plays them, the script host, two footprints in its
// location (the body, shape value "outer", and the senses, "sense"), and the
// state of body turning, spine tracking and the idle pose.
//
// Script properties, after the common ones (world/proxy_properties.h):
// "Pose", "PoseSpeed", "bTrackSpine", "bTrackTurn" (object paths the spine
// and the body follow), "fCollider"; with a character record also the combat
// brain's properties "bFOV" ... "bState" (bound by the characters through
// CharacterProxyHooks::bindBrain), the ten "lock..." words bound to the
// record's Lock fields, and the variables "Craft" and "Duration". "fType" is
// "grounded".
//
// Commands of its own: "PLAY" "Pose" [pose] ["SPEED" s]; "PLAY" "Action"
// "CANCEL" / "END" / action ["BRANCH" b] ["SPEED" s] ["WAIT"]; "SYSTEM"
// "PoseReset". Everything else goes to the host.
//
// The record's active magic effects drive the crafting visual: the logic pass
// fires "Craft:FX:ON" once when an effect begins and "Craft:FX:OFF" once when
// it ends, with the effect's branch as parameter.
//
// A created character is hidden until SetShown (true). The object is neither
// copyable nor movable: the bound views and the actor's model point into it.

#include <cstdint>
#include <typeinfo>

#include "database/db_character.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"
#include "script/script_host.h"
#include "world/actor_set.h"
#include "world/bone_tracking.h"
#include "world/character_hooks.h"
#include "world/location_proxy.h"
#include "world/object_path.h"
#include "world/path_footprint.h"
#include "world/pipe_player.h"
#include "world/record_proxy.h"
#include "world/scripted_proxy.h"
#include "world/skeletal_model.h"

struct PathRecord;

class CharacterProxy : public world::ScriptedSocketProxy<world::RecordProxy<DbCharacter>> {
public:
    // A target a track follows: the path text last parsed and the wanted one.
    struct Track {
        Atom last;
        Atom target;
    };

    // A new, hidden world object for the record; a record whose family is not
    // "character" gives one without a record. Null when memory cannot be had.
    static CharacterProxy* Create(DbObject* record);
    ~CharacterProxy() override;
    CharacterProxy(const CharacterProxy&) = delete;
    CharacterProxy& operator=(const CharacterProxy&) = delete;

    // ---- the world-object operations
    // "tModel" the host, "TLTOModel" and "TLTOCharacter" the skeletal model,
    // "t3dActor" the actor, "tPipePlayer" the queue, else the placed answer.
    void* QueryComponent(Atom name) override;
    bool Save(Archive& archive) override;
    bool Load(Archive& archive) override;
    void Update(int32_t phase) override;
    void SetShown(bool shown) override;
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                    int32_t tableIndex) override;
    // The objects the sense footprint touches (the mask is not used).
    WorldProxyList GetContactProxies(int32_t mask) override;

    // ---- the body
    void RefreshPathCell(int32_t word, int32_t code) override;
    // -1.0 without a path cell; 0.0 when the cell lies behind, farther than
    // the grid's cell scale; else the blocked distance in the cone ahead (a
    // player's cone is wider, and an answer of exactly 0.0 for a player is
    // -1.0).
    float BlockedDistanceAhead(float yaw) override;
    bool Enqueue(PipeAction* node, int32_t flags) override;
    bool Terminate(PipeAction* node, Atom name, float value) override;
    bool CancelAll(bool force) override;
    bool Cancel(PipeAction* node, bool force) override;
    bool ChangeSpeed(PipeAction* node) override;
    PipeAction* CurrentOf(PipeAction* root) override;
    PipeAction* Foreground() override;
    PipeAction* RootAt(int32_t index) override;
    int32_t Count() override;
    // Terminate on every queued root; true.
    bool TerminateAll(Atom name, float value) override;
    bool Clear(bool force) override;
    void SetOwnerWord(int32_t word) override;
    // The queue's geometry of the node's action, with the ranges and the move
    // scaled by the model's scale and the shape value "range" added to the
    // largest range.
    bool ActionGeometry(PipeAction* node, ActionGeometryRecord& out) override;
    bool ActionProps(PipeAction* node, TextDocument& target) override;
    int32_t CountActionsWithPrefix(Atom name) override;
    // The actor's own action of that name (not the model's); its block is
    // the action's ("props", name) block.
    bool HasAction(Atom name) override;
    bool ActionBlock(Atom name, TextDocument& block) override;
    // An explicit target replaces a tracked one (tracking off).
    void SpineLookAt(const Vec3& point) override;
    void SpineTo(const Vec3& angles) override;
    void SpineRelease() override;
    Vec3 SpineLeftover() override;
    void TurnToward(const Vec3& point) override;
    void TurnTo(const Vec3& angles) override;
    void TurnRelease() override;
    Vec3 TurnOffset() override;
    // Starts the pose on the model's base layer unless it plays already at
    // that speed (within 0.001); -1 / below 0 read "Pose" / "PoseSpeed", and
    // then "DEFAULT" / 1.0.
    void PlayPose(Atom pose, float speed) override;

    // ---- the logic pass's steps
    // Follows the track's target path: a new target is parsed (-1 or a path
    // without parts clears the actor's target); a path that resolves turns the
    // body or spine toward what it names; one that does not switches the
    // track off (both words -1).
    void TrackTarget(Atom kind, Track& track, ObjectPath& path);
    void UpdateCraftEffects();
    // Binds the combat brain's properties again (after the record rebuilt its
    // brain).
    void BindBrainProperties();

    // ---- state (read by the characters and tests)
    ScriptHost& Host() { return host_; }
    TLTOCharacter& Model() { return model_; }
    t3dActor& Actor() { return actor_; }
    tPipePlayer& Queue() { return queue_; }
    PathFootprint& Body() { return body_; }
    PathFootprint& Sense() { return sense_; }
    const Track& SpineTrack() const { return spineTrack_; }
    const Track& TurnTrack() const { return turnTrack_; }
    // The path cell under the character; null while none was looked up in the grid
    // loaded now (a reload of the grid drops the cell of the grid before).
    PathRecord* PathCell() const;
    // Sets the path cell, as one of the grid loaded now.
    void SetPathCell(PathRecord* cell);
    Atom CurrentPose() const { return currentPose_; }
    float CurrentPoseSpeed() const { return currentPoseSpeed_; }
    Atom ActorName() const { return actorName_; }
    const CraftFxList& CraftEffects() const { return craftEffects_; }
    bool CellDirty() const { return cellDirty_ != 0; }

private:
    // The actor's road to the skeletal model (channels, base layer, the
    // owner's command list) and the body its tracking turns and bends.
    class ActorBridge : public CharacterActorModel, public TrackedBody {
    public:
        explicit ActorBridge(TLTOCharacter& model) : CharacterActorModel(model), body_(model) {}
        TrackedBody* Body() override { return this; }
        bool CanTrack() const override { return HasObject(); }
        Vec3 GetBodyRotation() const override { return body_.GetRotation(); }
        void SetBodyRotation(const Vec3& angles) override { body_.SetRotation(angles); }
        int32_t GetNodeCount() const override { return body_.GetNodeCount(); }
        Atom GetNodeName(int32_t index) const override { return body_.GetNodeName(index); }
        void SetNodeRotation(int32_t index, const Vec3& angles) override {
            body_.SetNodeRotation(index, angles);
        }

    private:
        TLTOCharacter& body_;
    };

    explicit CharacterProxy(DbObject* record);
    ScriptHost& Script() override { return host_; }
    void Build();
    // The character's own properties, after the common ones in the batch.
    void BindProperties(ScriptVariableBatch& batch);
    // A footprint enters or leaves the location, or follows a move.
    void EnterFootprints();
    void LeaveFootprints();
    void UpdateFootprint(PathFootprint& footprint, bool moved);
    // Every record of the Inventory gets the phase / is hidden.
    void UpdateInventory(int32_t phase);
    void RunPlayAction(const TypedValueArray& arguments);
    // Track := {-1, -1} and the path emptied: tracking off.
    static void StopTracking(Track& track, ObjectPath& path);

    TLTOCharacter model_;
    ActorBridge bridge_;
    t3dActor actor_;
    tPipePlayer queue_;
    ScriptHost host_;
    PathFootprint body_;
    PathFootprint sense_;
    Track spineTrack_;
    Track turnTrack_;
    ObjectPath spinePath_;
    ObjectPath turnPath_;
    PathRecord* pathCell_ = nullptr;
    // The path grid's generation when pathCell_ was set: the cell belongs to that
    // grid and is never read once the grid was replaced.
    uint32_t pathCellGeneration_ = 0;
    Atom pose_;
    float poseSpeed_ = 1.0f;
    Atom currentPose_;
    float currentPoseSpeed_ = 1.0f;
    int32_t collider_ = 1;
    uint8_t cellDirty_ = 1;
    CraftFxList craftEffects_;
    Atom actorName_;
};

// The object as a character's body; null for null and for any other object.
// A CharacterProxy is recognised by its exact type before the general cast:
// the brains ask this of every character several times a tick.
world::CharacterLevel* CharacterBodyOf(RecordProxy* proxy);

// The object as a character's own world object; null for null and for any other
// object. Such an object is its own placement, its kind is "character" and it
// binds only a character's record, so a walk over many of them reads their
// position and record without asking each for its kind, placement and record.
inline CharacterProxy* AsCharacterProxy(WorldProxy* proxy) {
    if (!proxy || typeid(*proxy) != typeid(CharacterProxy)) return nullptr;
    return static_cast<CharacterProxy*>(proxy);
}

// Visits the world objects of the placement's contacts, as GetContactProxies
// lists them. A character's own world object walks its sense footprint's
// contacts in place, without the list made and let go for each walk.
template <class Visit>
void ForEachContactProxy(PlacedProxy& self, Visit visit) {
    if (CharacterProxy* character = AsCharacterProxy(&self)) {
        const PathFootprint& sense = character->Sense();
        for (const PathFootprint* contact : sense.contacts)
            visit(ContactModelOf(sense, contact));
        return;
    }
    const WorldProxyList contacts = self.GetContactProxies(0);
    for (WorldProxy* contact : contacts)
        visit(contact);
}
