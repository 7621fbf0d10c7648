#pragma once
// t3dActor: a character's actor animation set, read once from the character's
// "Actor" document. It holds the animation groups (the skeletal model's
// layers, one animation track each; group 0 is always "ALL"), the named
// actions (one animation per group, with movement, turning, reach and bone
// limits) and the base action that every group falls back to.
//
// The actor reaches the skeletal model only through ActorModel, the model's
// animation-channel side, so that it neither owns nor builds the model.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "world/bone_tracking.h"

class BranchLink;
class TextDocument;
struct AnimChannelDescription;

// What the actor and its track links need of the character's skeletal model:
// animation lookup, the animation channels by index, and the road back to the
// owning world object's command list. Channel indices come from FindChannel
// and are never -1 when passed back.
class ActorModel {
public:
    virtual ~ActorModel() = default;
    // True when the engine model has an animation of that name.
    virtual bool HasAnimation(Atom name) const = 0;
    // Index of the first channel of that name; -1 when none.
    virtual int32_t FindChannel(Atom name) const = 0;
    // Plays the description on the channel; true when the channel plays after.
    virtual bool StartChannel(int32_t channel, const AnimChannelDescription* description) = 0;
    // Gives the channel the description's speed.
    virtual bool UpdateChannel(int32_t channel, const AnimChannelDescription* description) = 0;
    virtual bool StopChannel(int32_t channel) = 0;
    // The channel's running flag; position := its position in percent.
    virtual bool GetChannelState(int32_t channel, float& position) = 0;
    virtual float GetChannelPosition(int32_t channel) = 0;
    virtual void SetChannelPosition(int32_t channel, float percent) = 0;
    // Hands an atom list to the owning world object's command list.
    virtual void RunOwnerCommands(const AtomArray& list) = 0;
    // True when the model has its engine object and instance: only then are
    // animations played on it.
    virtual bool HasObject() const { return true; }
    // The description becomes the model's base layer, which every channel
    // without a play of its own plays.
    virtual void SetBaseLayer(const AnimChannelDescription& description) { (void)description; }
    // The body that bone tracking turns and bends; null (no tracking) here.
    virtual TrackedBody* Body() { return nullptr; }
};

// One animation group; only the name takes part in behaviour.
struct AnimGroup {
    Atom name;
    int32_t word1 = -1;
    int32_t word2 = -1;
    int32_t word3 = 0;
};

using AtomListArray = SharedArray<AtomArray, 1>;

// One animation of an action on one group. Times are percent of the
// animation's length; blend times are seconds.
struct ActorAnimation {
    int32_t vital = 0;  // bit 0: the animation must get its track
    int32_t group = -1;
    int32_t loops = 0;
    Atom si;
    Atom weightSet;
    FloatArray messageTimes;
    AtomListArray messages;
    AtomListArray cancelMessages;
    float clipStart[2] = {0.0f, 0.0f};
    float clipEnd[2] = {0.0f, 0.0f};
    float termination[2] = {0.0f, 0.0f};
    float blendIn = 0.3f;
    float blendOut = 0.25f;
};

// One bone's limits while an action runs ("root" is the whole body).
struct BoneLimit {
    Atom bone;
    Vec3 limitMin{-180.0f, -180.0f, -180.0f};
    Vec3 limitMax{180.0f, 180.0f, 180.0f};
    float weight = 1.0f;
    Vec3 speed{360.0f, 360.0f, 360.0f};
};

// One action; copies share its arrays.
struct ActorAction {
    static constexpr int32_t kTurnBody = 1;

    Atom name;
    SharedArray<ActorAnimation, 1> animations;
    SharedArray<BoneLimit, 1> boneLimits;
    Vec3 spineLimitMin{-180.0f, -180.0f, -180.0f};
    Vec3 spineLimitMax{180.0f, 180.0f, 180.0f};
    Vec3 spineReset{0.0f, 0.0f, 0.0f};
    Atom moveGroup;
    Atom turnGroup;
    Vec3 moveSpeed{0.0f, 0.0f, 0.0f};
    Vec3 turnSpeed{0.0f, 0.0f, 0.0f};  // degrees per second
    Vec3 rangeMin{100.0f, 100.0f, 100.0f};
    Vec3 rangeMax{115.0f, 115.0f, 115.0f};
    float angleMin = -45.0f;
    float angleMax = 45.0f;
    float speed = 1.0f;
    int32_t flags = 0;
    AtomArray branch;
    SharedStringArray props;
};

// What the action queue and the character ask the actor to play.
struct PlayRequest {
    Atom action;
    Atom branch;
    float speed = 1.0f;
    float clipStartChoice = 0.0f;  // 0 to 1 within the action's clip start range
    float clipEndChoice = 0.0f;    // 0 to 1 within the action's clip end range
};

class t3dActor {  // NOLINT(readability-identifier-naming)
public:
    // Track ids are 8-bit and 255 is the engine's main tracker, so an actor
    // keeps at most this many groups ("ALL" included).
    static constexpr int32_t kMaxGroups = 250;

    explicit t3dActor(ActorModel* model);
    t3dActor(const t3dActor&) = delete;
    t3dActor& operator=(const t3dActor&) = delete;

    // Reads the "Actor" document of that name from the database sources. The
    // group list starts again from "ALL"; actions already present stay, and a
    // block of an existing action's name overrides what it gives. Groups past
    // kMaxGroups are dropped with one line in the main log.
    void Load(Atom actorName);
    // Reads an already found "Actor" document (Load's work after the lookup),
    // then starts the action "DEFAULT" as base layer.
    void LoadDocument(TextDocument& document);

    // The action of that name; without one, and with allowModel, the base
    // action playing the model's animation of that name on every group.
    ActorAction* FindAction(Atom name, bool allowModel);
    // Selects the action of the request (model animations allowed); false,
    // and nothing changes, when there is none.
    bool Select(const PlayRequest& request);
    // Plays the selected action's animation of that index through the link
    // of its group's track: the link is bound to the model channel of the
    // group's name, takes the animation's messages, the selection's branch
    // and the termination window, and starts the channel. Nothing without
    // engine object or selection.
    void PlayAnimation(int32_t index, BranchLink& link);
    // Selects the request's action, gives its bone limits and turning to the
    // tracking as rest (ApplyRestLimits) and makes its first animation the
    // model's base layer, looping at the action's own Speed; false when the action
    // is not found or has no animation (the selection stays changed then).
    bool StartBase(const PlayRequest& request);
    // Gives the link's running channel the selection's speed.
    void ApplySpeed(BranchLink& link);

    int32_t GroupCount() const { return groups_.Count(); }
    // Callers pass 0 <= index < GroupCount().
    AnimGroup GroupAt(int32_t index) const { return groups_[index]; }
    // Actions whose name begins with the name's text.
    int32_t CountActionsWithPrefix(Atom name) const;
    // The group of every animation (all) or of the vital ones of the action
    // (model fallback included); empty without such an action.
    IntArray GroupTracks(Atom actionName, bool all);
    // Queries of the selected action; false and zero values when none.
    bool IsAnimationVital(int32_t index) const;
    void SelectedRanges(Vec3& rangeMin, Vec3& rangeMax) const;
    void SelectedAngles(Vec3& angleMin, Vec3& angleMax) const;
    Vec3 SelectedMoveSpeed() const;
    Vec3 SelectedTurnSpeed() const;
    // Parses the selected action's props into the document, every block kept.
    void SelectedProps(TextDocument& target) const;

    // ---- bone tracking (world/bone_tracking.h), on the model's body; without
    // a body the nodes stay empty and nothing turns.
    void BuildNodes();
    // The limits of the selected action.
    void ApplyBoneLimits();
    // The selected action's bone limits become the nodes' rest limits and its
    // turning (with kTurnBody) the body's rest speed: what a base action
    // started by StartBase gives the tracking.
    void ApplyRestLimits();
    void ResetTracking() { tracking_.ResetTracking(); }
    void SetTrackTarget(Atom name, const Vec3& angles) { tracking_.SetTrackTarget(name, angles); }
    void ClearTrackTarget(Atom name) { tracking_.ClearTrackTarget(name); }
    Vec3 TurnOffset() const { return tracking_.TurnOffset(); }
    Vec3 SpineLeftover() const { return tracking_.SpineLeftover(); }
    void Track(float dt);
    ActorTracking& Tracking() { return tracking_; }

    ActorModel* Model() const { return model_; }
    const SharedArray<AnimGroup, 1>& Groups() const { return groups_; }
    const SharedArray<ActorAction, 1>& Actions() const { return actions_; }
    const ActorAction& BaseAction() const { return base_; }
    const ActorAction* SelectedAction() const { return selected_; }
    const PlayRequest& Selection() const { return selection_; }

private:
    ActorModel* model_;
    SharedArray<AnimGroup, 1> groups_;
    SharedArray<ActorAction, 1> actions_;
    ActorAction base_;
    ActorAction* selected_ = nullptr;
    PlayRequest selection_;
    ActorTracking tracking_;
};

// The time and atom list of every "time: words" item of a "Messages" text, in
// item order; items without a ":" part are dropped.
void ParseActorMessages(const SharedString& text, FloatArray& times, AtomListArray& messages);
// One atom list per ","-separated item of a "MessagesCancel" text.
AtomListArray ParseActorCancelMessages(const SharedString& text);
