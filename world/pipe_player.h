#pragma once
// tPipePlayer: a character's action queue (component name "tPipePlayer"). It
// plays trees of PipeAction nodes that the character's commands and its
// combat code build: a node names an actor action; the nodes linked by
// "next" form a sequence played one step after another; a node's children run
// beside it. The queue keeps at most kMaxSlots sequences, gives every actor
// group one animation track (a BranchLink to the model channel of the group's
// name), decides which node may take which tracks (vital animations,
// interruptible holders, forced starts), starts nodes through the actor,
// advances the sequences every tick and stops or cancels nodes on request.
//
// Scripts run from inside the queue: the links send the animations' messages
// and the "END" and "CANCEL" events to the character's world object, whose
// scripts may enqueue, cancel, clear or hide the character right then. The
// queue stays sound through that: a tick walks a snapshot of its sequences
// with a reference held to each, looks again at every node and track after
// each call that may run a script, and removes finished sequences only at
// the end of the tick.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"
#include "world/actor_branch_link.h"
#include "world/actor_set.h"
#include "world/anim_channel.h"

class TextDocument;

// What the queue prepares for a node: the group of every animation of the
// node's action (all) and of its vital ones, in animation order, and the
// node's wait as it counts down.
struct TrackBinding {
    IntArray allTracks;
    IntArray vitalTracks;
    AnimTimeValue wait;
};

// One step of an action tree. Nodes are reference-counted and made with new;
// a new node holds no reference. Release drops one reference (a node holding
// none is deleted at once); the last one deletes the node together with its
// next step and its children, which it owns through SetNext and AddChild.
class PipeAction {
public:
    PipeAction() = default;
    virtual ~PipeAction();
    PipeAction(const PipeAction&) = delete;
    PipeAction& operator=(const PipeAction&) = delete;

    void AddRef() { ++references_; }
    void Release();
    int32_t References() const { return references_; }

    // Links the next step of the sequence (one reference taken; a step
    // linked before is released). Null unlinks. A link that would lead back
    // into the node's own tree is refused and nothing changes.
    void SetNext(PipeAction* node);
    // Appends a child that runs beside this node (one reference taken); a
    // child that would close a loop is refused likewise.
    void AddChild(PipeAction* node);
    PipeAction* Next() const { return next_; }
    PipeAction* FirstChild() const { return firstChild_; }
    const TrackBinding* Binding() const { return binding_.get(); }

    // Time to wait before the node may start; kind 0: none.
    AnimTimeValue wait;
    Atom action;
    // Parameter of the branch messages and of the "END" and "CANCEL" events.
    Atom branch;
    float speed = 1.0f;
    float clipStartChoice = 0.0f;
    float clipEndChoice = 0.0f;
    // A forced start or a non-forced cancel may stop it.
    bool interruptible = true;
    // Clear: the node holds the foreground while it plays, and no other node
    // (its own children aside) starts meanwhile.
    bool background = true;
    // A stopped node is not done and starts again once it can.
    bool restartAfterStop = false;
    // Occupancy is judged on the tracks of its vital animations only.
    bool vitalTracksOnly = false;
    // A failed child does not finish the node at once.
    bool keepGoingOnChildFailure = false;
    // The success given to a stopped node and to one finished by a failed child.
    bool resultOnStop = false;
    // It may take tracks from interruptible holders.
    bool force = false;

    // State.
    bool done = false;
    bool succeeded = false;
    bool started = false;
    // Last animation position (percent) that one of its tracks reported.
    float position = 0.0f;
    // Names that its animations' "act" messages collected.
    AtomArray acts;

private:
    friend class tPipePlayer;

    int32_t references_ = 0;
    PipeAction* next_ = nullptr;
    PipeAction* firstChild_ = nullptr;
    std::unique_ptr<TrackBinding> binding_;
};

// One animation track of the queue: the node holding it and the link to the
// model channel of its group.
struct TrackSlot {
    PipeAction* owner = nullptr;
    bool vital = false;
    BranchLink link;
};

// What ActionGeometry answers for a node's action.
struct ActionGeometryRecord {
    Vec3 rangeMin;
    Vec3 rangeMax;
    Vec3 angleMin;  // (0, angle min, 0)
    Vec3 angleMax;  // (0, angle max, 0)
    Vec3 moveSpeed;
    Vec3 turnSpeed;
    float scale = 1.0f;
};

class tPipePlayer {  // NOLINT(readability-identifier-naming)
public:
    static constexpr int32_t kMaxSlots = 16;
    // Enqueue flags.
    static constexpr int32_t kQueueAnyway = 1;    // queue it even when it cannot start now
    static constexpr int32_t kAtBack = 2;         // append at the back (clear: at the front)
    static constexpr int32_t kStopOnFailure = 4;  // a failed step drops the rest of its sequence

    explicit tPipePlayer(t3dActor* actor);
    // Every sequence is released; tracks still held are freed without events.
    ~tPipePlayer();
    tPipePlayer(const tPipePlayer&) = delete;
    tPipePlayer& operator=(const tPipePlayer&) = delete;

    // One fresh track per actor group.
    void ResetTracks();

    // Hands a tree to the queue. Enqueue takes one reference to the node for
    // the call. True: the queue keeps it until its sequence has ended. False:
    // the reference is dropped before Enqueue returns, so a node that nobody
    // else holds is deleted, whatever the reason (a full queue, a node that
    // cannot start now and was not to be queued anyway, a start that failed);
    // a caller that wants to read the node after a false answer holds its own
    // reference first. A queue already holding kMaxSlots sequences refuses
    // before starting anything, so a refused node never holds a track.
    bool Enqueue(PipeAction* node, int32_t flags);

    // The step of the root's sequence being played; null when the root is not
    // queued or its sequence has ended.
    PipeAction* CurrentOf(const PipeAction* root) const;
    PipeAction* Foreground() const { return foreground_; }
    // Stops the root's current step when it is interruptible or force is
    // set; false (nothing changes) for a non-interruptible step without force.
    // True when the root is not queued.
    bool Cancel(const PipeAction* root, bool force);
    // Stops every current step (without force only the interruptible ones;
    // false when any was not).
    bool CancelAll(bool force);
    // Without force and with any non-interruptible current step: nothing,
    // false. Otherwise every current step is stopped; true.
    bool Clear(bool force);
    // Hands the name to the links of the root's current step ("Termination"
    // cuts the animations short); false when the root is not queued.
    bool Terminate(const PipeAction* root, Atom name, float value);
    // The root's current step plays at its node's speed again; false when the
    // root is not queued or its sequence has ended.
    bool ChangeSpeed(const PipeAction* root);
    int32_t Count() const { return count_; }
    // Callers pass 0 <= index < Count().
    PipeAction* RootAt(int32_t index) const { return slots_[index].root; }
    void SetOwnerWord(int32_t word) { ownerWord_ = word; }
    int32_t OwnerWord() const { return ownerWord_; }

    // Updates the tracks (messages, "END"), then advances every sequence.
    void Tick(const AnimTimeValue& time);

    // The props of the node's action into the document; false when the
    // action cannot be selected. Selects the action on the actor.
    bool ActionProps(const PipeAction* node, TextDocument& target);
    // Ranges, angles and speeds of the node's action; false when it cannot
    // be selected. Selects the action on the actor.
    bool ActionGeometry(const PipeAction* node, ActionGeometryRecord& out);

    int32_t TrackCount() const { return static_cast<int32_t>(tracks_->size()); }
    // Callers pass 0 <= index < TrackCount().
    const TrackSlot& TrackAt(int32_t index) const { return (*tracks_)[static_cast<size_t>(index)]; }
    t3dActor* Actor() const { return actor_; }

private:
    struct Slot {
        PipeAction* root = nullptr;
        PipeAction* current = nullptr;
        bool stopOnFailure = false;
    };
    // On the array pool, with the shared block that holds it: every
    // character's queue keeps one, made and dropped with the world.
    using Tracks = std::vector<TrackSlot, PoolAllocator<TrackSlot>>;

    int32_t FindSlot(const PipeAction* root) const;
    void Prepare(PipeAction* node);
    bool TryStart(PipeAction* node);
    bool StartNode(PipeAction* node);
    void Interrupt(PipeAction* node, const IntArray& list);
    void Stop(PipeAction* node);
    bool Advance(PipeAction* step, const AnimTimeValue& time);
    void Run(PipeAction* node, const AnimTimeValue& time);
    bool WaitElapsed(PipeAction* node, const AnimTimeValue& time);
    void FreeTracks(PipeAction* node, bool cancelLinks);
    void FreeTreeTracks(PipeAction* root);
    void RemoveEnded();
    void RemoveSlot(int32_t index);

    t3dActor* actor_;
    Slot slots_[kMaxSlots];
    int32_t count_ = 0;
    // Replaced only by ResetTracks; a loop over the tracks holds the array it
    // walks, so a script that resets them meanwhile frees nothing under it.
    std::shared_ptr<Tracks> tracks_;
    PipeAction* foreground_ = nullptr;
    int32_t ownerWord_ = 0;
    // Above 0 while a tick runs: ended sequences are removed at its end.
    int32_t ticking_ = 0;
    bool removalPending_ = false;
};
