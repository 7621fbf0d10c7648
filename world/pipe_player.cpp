#include "world/pipe_player.h"

#include <cmath>
#include <unordered_set>
#include <utility>

#include "foundation/text_document.h"

namespace {

// Holds one reference to a node for a scope: a script run meanwhile may drop
// the queue's own.
class NodeHold {
public:
    explicit NodeHold(PipeAction* node) : node_(node) {
        if (node_) node_->AddRef();
    }
    ~NodeHold() {
        if (node_) node_->Release();
    }
    NodeHold(const NodeHold&) = delete;
    NodeHold& operator=(const NodeHold&) = delete;

private:
    PipeAction* node_;
};

// True when `target` is the node or lies in its next steps or children.
bool Reaches(const PipeAction* node, const PipeAction* target) {
    std::vector<const PipeAction*> open{node};
    std::unordered_set<const PipeAction*> seen;
    while (!open.empty()) {
        const PipeAction* at = open.back();
        open.pop_back();
        if (!at || !seen.insert(at).second) continue;
        if (at == target) return true;
        open.push_back(at->Next());
        open.push_back(at->FirstChild());
    }
    return false;
}

// Every node of a tree once: the root, its next steps and its children.
template <typename F>
void ForEachNode(PipeAction* root, F&& visit) {
    std::vector<PipeAction*> open{root};
    std::unordered_set<PipeAction*> seen;
    while (!open.empty()) {
        PipeAction* at = open.back();
        open.pop_back();
        if (!at || !seen.insert(at).second) continue;
        visit(at);
        open.push_back(at->Next());
        open.push_back(at->FirstChild());
    }
}

}  // namespace

// ---- PipeAction

PipeAction::~PipeAction() = default;

void PipeAction::Release() {
    if (references_ > 0) --references_;
    if (references_ > 0) return;
    // Deleted one after another rather than recursively: a long sequence
    // would otherwise nest one call per step.
    std::vector<PipeAction*> doomed{this};
    while (!doomed.empty()) {
        PipeAction* node = doomed.back();
        doomed.pop_back();
        for (PipeAction* owned : {node->next_, node->firstChild_}) {
            if (!owned) continue;
            if (owned->references_ > 0) --owned->references_;
            if (owned->references_ == 0) doomed.push_back(owned);
        }
        node->next_ = nullptr;
        node->firstChild_ = nullptr;
        delete node;
    }
}

void PipeAction::SetNext(PipeAction* node) {
    // A link back into the node's own tree would make a sequence endless.
    if (node && Reaches(node, this)) return;
    if (node) node->AddRef();
    PipeAction* old = next_;
    next_ = node;
    if (old) old->Release();
}

void PipeAction::AddChild(PipeAction* node) {
    if (!node || Reaches(node, this)) return;
    if (!firstChild_) {
        node->AddRef();
        firstChild_ = node;
        return;
    }
    PipeAction* last = firstChild_;
    while (last->next_)
        last = last->next_;
    if (Reaches(node, last)) return;
    last->SetNext(node);
}

// ---- tPipePlayer

tPipePlayer::tPipePlayer(t3dActor* actor)
    : actor_(actor), tracks_(std::allocate_shared<Tracks>(PoolAllocator<Tracks>())) {}

tPipePlayer::~tPipePlayer() {
    // No links are cancelled here: their events would reach scripts of an
    // object that is going away.
    for (TrackSlot& track : *tracks_)
        track.owner = nullptr;
    foreground_ = nullptr;
    for (int32_t i = 0; i < count_; ++i) {
        PipeAction* root = slots_[i].root;
        slots_[i] = Slot();
        root->Release();
    }
    count_ = 0;
}

void tPipePlayer::ResetTracks() {
    const int32_t count = actor_ ? actor_->GroupCount() : 0;
    // The empty array a new player starts with, held by nothing else, takes
    // the tracks itself: a world object resets its tracks once as it is built.
    if (tracks_.use_count() == 1 && tracks_->empty()) {
        tracks_->resize(static_cast<size_t>(count));
        return;
    }
    tracks_ = std::allocate_shared<Tracks>(PoolAllocator<Tracks>(), static_cast<size_t>(count));
}

int32_t tPipePlayer::FindSlot(const PipeAction* root) const {
    if (!root) return -1;
    for (int32_t i = 0; i < count_; ++i)
        if (slots_[i].root == root) return i;
    return -1;
}

PipeAction* tPipePlayer::CurrentOf(const PipeAction* root) const {
    const int32_t slot = FindSlot(root);
    return slot < 0 ? nullptr : slots_[slot].current;
}

void tPipePlayer::Prepare(PipeAction* node) {
    // The whole tree at once: next steps and children alike. A node that has
    // its binding keeps it (its wait may be counting down).
    ForEachNode(node, [this](PipeAction* at) {
        if (at->binding_) return;
        auto binding = std::make_unique<TrackBinding>();
        if (actor_) {
            binding->allTracks = actor_->GroupTracks(at->action, true);
            binding->vitalTracks = actor_->GroupTracks(at->action, false);
        }
        binding->wait = at->wait;
        at->binding_ = std::move(binding);
    });
}

bool tPipePlayer::Enqueue(PipeAction* node, int32_t flags) {
    if (!node) return false;
    NodeHold hold(node);
    // A full queue refuses before anything starts; so does a root that is
    // queued already.
    if (count_ >= kMaxSlots || FindSlot(node) >= 0) return false;

    Prepare(node);
    bool started = false;
    if (!foreground_ && node->wait.kind == 0) {
        started = TryStart(node);
        if (started) RemoveEnded();
    }
    if (!started && (flags & kQueueAnyway) == 0) return false;
    if (count_ >= kMaxSlots || FindSlot(node) >= 0) {
        // Scripts run by the start filled the queue (or queued this root):
        // what the node took goes back before it is let go.
        Stop(node);
        FreeTreeTracks(node);
        return false;
    }

    Slot slot;
    slot.root = node;
    slot.current = node;
    slot.stopOnFailure = (flags & kStopOnFailure) != 0;
    if ((flags & kAtBack) != 0) {
        slots_[count_] = slot;
    } else {
        for (int32_t i = count_; i > 0; --i)
            slots_[i] = slots_[i - 1];
        slots_[0] = slot;
    }
    ++count_;
    node->AddRef();  // the slot's reference
    return true;
}

bool tPipePlayer::TryStart(PipeAction* node) {
    if (!node->binding_) Prepare(node);
    const IntArray list =
        node->vitalTracksOnly ? node->binding_->vitalTracks : node->binding_->allTracks;
    {
        const std::shared_ptr<Tracks> tracks = tracks_;
        for (const int32_t g : list) {
            if (g < 0 || static_cast<size_t>(g) >= tracks->size()) continue;
            const PipeAction* holder = (*tracks)[static_cast<size_t>(g)].owner;
            if (!holder || holder == node) continue;
            if (!node->force || !holder->interruptible) return false;
        }
    }
    if (node->force) {
        Interrupt(node, list);
        // A script run by the interruption may have stopped or started it.
        if (node->done || node->started) return true;
    }
    if (!node->background) foreground_ = node;
    if (StartNode(node)) node->started = true;
    return true;
}

void tPipePlayer::Interrupt(PipeAction* node, const IntArray& list) {
    for (const int32_t g : list) {
        const std::shared_ptr<Tracks> tracks = tracks_;
        if (g < 0 || static_cast<size_t>(g) >= tracks->size()) continue;
        TrackSlot& track = (*tracks)[static_cast<size_t>(g)];
        PipeAction* holder = track.owner;
        if (!holder || holder == node) continue;
        if (!track.vital) {
            track.owner = nullptr;
            track.link.Cancel();
            continue;
        }
        if (!holder->done) Stop(holder);
        if (track.owner == holder) {
            track.owner = nullptr;
            track.vital = false;
        }
    }
}

bool tPipePlayer::StartNode(PipeAction* node) {
    PlayRequest request;
    request.action = node->action;
    request.branch = node->branch;
    request.speed = node->speed;
    request.clipStartChoice = node->clipStartChoice;
    request.clipEndChoice = node->clipEndChoice;
    bool ok = actor_ && actor_->Select(request);
    if (ok) {
        // The bones follow the limits of the action that starts.
        actor_->ApplyBoneLimits();
        const IntArray all = node->binding_->allTracks;
        for (int32_t i = 0; i < all.Count(); ++i) {
            const int32_t g = all[i];
            const std::shared_ptr<Tracks> tracks = tracks_;
            if (g < 0 || static_cast<size_t>(g) >= tracks->size()) continue;
            TrackSlot& track = (*tracks)[static_cast<size_t>(g)];
            const bool vital = g == 0 || actor_->IsAnimationVital(i);
            if (track.owner) {
                // Two animations of one action on one group: the first plays.
                if (track.owner == node) continue;
                if (vital) {
                    ok = false;
                    break;
                }
                continue;
            }
            track.owner = node;
            track.vital = vital;
            actor_->PlayAnimation(i, track.link);
        }
    }
    if (ok) return true;
    node->done = true;
    node->succeeded = false;
    node->started = false;
    if (foreground_ == node) foreground_ = nullptr;
    FreeTracks(node, true);
    return false;
}

void tPipePlayer::Stop(PipeAction* node) {
    if (node->done) return;
    // The node's state first: a script run by a cancelled link that stops it
    // again finds it stopped.
    node->succeeded = node->resultOnStop;
    node->done = !node->restartAfterStop;
    node->started = false;
    if (foreground_ == node) foreground_ = nullptr;
    for (PipeAction* child = node->firstChild_; child; child = child->next_)
        Stop(child);
    FreeTracks(node, true);
}

void tPipePlayer::FreeTracks(PipeAction* node, bool cancelLinks) {
    // Each track is freed before its link is cancelled, so that a script run
    // by the cancel may take it at once.
    for (size_t g = 0;; ++g) {
        const std::shared_ptr<Tracks> tracks = tracks_;
        if (g >= tracks->size()) break;
        TrackSlot& track = (*tracks)[g];
        if (track.owner != node) continue;
        track.owner = nullptr;
        track.vital = false;
        if (cancelLinks) track.link.Cancel();
    }
}

void tPipePlayer::FreeTreeTracks(PipeAction* root) {
    std::vector<PipeAction*> nodes;
    ForEachNode(root, [&nodes](PipeAction* at) { nodes.push_back(at); });
    for (PipeAction* at : nodes) {
        if (foreground_ == at) foreground_ = nullptr;
        FreeTracks(at, true);
    }
}

bool tPipePlayer::WaitElapsed(PipeAction* node, const AnimTimeValue& time) {
    if (!node->binding_) Prepare(node);
    AnimTimeValue& wait = node->binding_->wait;
    if (wait.kind == 0) return true;
    wait.seconds -= time.seconds;
    wait.percent -= time.percent;
    double whole = static_cast<double>(wait.count) + wait.fraction -
                   (static_cast<double>(time.count) + time.fraction);
    if (!(whole > -2e9)) whole = -2e9;
    if (whole > 2e9) whole = 2e9;
    const double count = std::floor(whole);
    wait.count = static_cast<int32_t>(count);
    wait.fraction = static_cast<float>(whole - count);
    bool lasts = true;
    if ((wait.kind & AnimTimeValue::kCount) != 0)
        lasts = static_cast<double>(wait.count) + wait.fraction > 0.0;
    else if ((wait.kind & AnimTimeValue::kSeconds) != 0)
        lasts = wait.seconds > 0.0f;
    else if ((wait.kind & AnimTimeValue::kPercent) != 0)
        lasts = wait.percent > 0.0f;
    if (lasts) return false;
    wait = AnimTimeValue();
    return true;
}

bool tPipePlayer::Advance(PipeAction* step, const AnimTimeValue& time) {
    if (step->done) return true;
    if (!step->started) {
        if (foreground_) return false;
        if (!WaitElapsed(step, time)) return false;
        if (!TryStart(step)) return false;
    }
    if (step->started) Run(step, time);
    return step->done;
}

void tPipePlayer::Run(PipeAction* node, const AnimTimeValue& time) {
    bool ownDone = true;
    for (const TrackSlot& track : *tracks_)
        if (track.owner == node && track.link.IsActive()) ownDone = false;
    if (ownDone) node->succeeded = true;
    const bool wasForeground = foreground_ == node;
    if (wasForeground) foreground_ = nullptr;

    bool unfinished = false;
    for (PipeAction* child = node->firstChild_; child; child = child->next_) {
        if (child->done) {
            if (!child->succeeded) {
                node->succeeded = false;
                if (!node->keepGoingOnChildFailure) {
                    node->succeeded = node->resultOnStop;
                    unfinished = false;
                }
            }
            continue;
        }
        if (child->started) {
            Run(child, time);
        } else if (!foreground_ && WaitElapsed(child, time) && TryStart(child) && child->started) {
            Run(child, time);
        }
        unfinished = true;
        node->succeeded = false;
        // A script stopped the node meanwhile: its state is settled.
        if (node->done || !node->started) return;
    }

    if (ownDone && !unfinished) {
        node->done = true;
        node->started = false;
        if (foreground_ == node) foreground_ = nullptr;
        // A child failure may finish the node while other children still
        // play: they stop with it rather than keep tracks of a done node.
        for (PipeAction* child = node->firstChild_; child; child = child->next_)
            if (!child->done) Stop(child);
        FreeTracks(node, true);
    } else if (wasForeground) {
        foreground_ = node;
    }
}

void tPipePlayer::Tick(const AnimTimeValue& time) {
    if (count_ == 0) return;
    ++ticking_;
    PipeAction* snapshot[kMaxSlots];
    const int32_t taken = count_;
    for (int32_t i = 0; i < taken; ++i) {
        snapshot[i] = slots_[i].root;
        snapshot[i]->AddRef();
    }

    // 1. The tracks: messages, "END", the collected acts and positions.
    {
        const std::shared_ptr<Tracks> tracks = tracks_;
        for (size_t g = 0; g < tracks->size() && tracks_ == tracks; ++g) {
            TrackSlot& track = (*tracks)[g];
            PipeAction* owner = track.owner;
            if (track.link.IsActive()) {
                track.link.Update();
                if (owner && track.owner == owner) {
                    const AtomArray acts = track.link.TakeActs();
                    for (const Atom act : acts)
                        *owner->acts.AppendOne() = act;
                    owner->position = track.link.Position();
                }
            }
            if (track.owner && track.owner == owner && !track.link.IsActive()) {
                track.owner = nullptr;
                track.vital = false;
            }
        }
    }

    // 2. Every sequence that was queued when the tick began.
    const AnimTimeValue none;
    for (int32_t i = 0; i < taken; ++i) {
        PipeAction* root = snapshot[i];
        int32_t slot = FindSlot(root);
        if (slot < 0) continue;
        PipeAction* step = slots_[slot].current;
        const AnimTimeValue* stepTime = &time;
        while (step) {
            const bool done = Advance(step, *stepTime);
            slot = FindSlot(root);
            if (slot < 0 || slots_[slot].current != step || !done) break;
            stepTime = &none;
            PipeAction* next =
                slots_[slot].stopOnFailure && !step->succeeded ? nullptr : step->next_;
            slots_[slot].current = next;
            step = next;
        }
    }

    // 3. Ended sequences go.
    --ticking_;
    if (ticking_ == 0) RemoveEnded();
    for (int32_t i = 0; i < taken; ++i)
        snapshot[i]->Release();
}

void tPipePlayer::RemoveEnded() {
    if (ticking_ > 0) {
        removalPending_ = true;
        return;
    }
    removalPending_ = false;
    for (int32_t i = 0; i < count_;) {
        if (slots_[i].current) {
            ++i;
            continue;
        }
        RemoveSlot(i);
    }
}

void tPipePlayer::RemoveSlot(int32_t index) {
    PipeAction* root = slots_[index].root;
    for (int32_t i = index; i + 1 < count_; ++i)
        slots_[i] = slots_[i + 1];
    --count_;
    slots_[count_] = Slot();
    // A node of an ended sequence still holding a track (a child left
    // playing) gives it back before the tree may go.
    FreeTreeTracks(root);
    root->Release();
}

bool tPipePlayer::Cancel(const PipeAction* root, bool force) {
    const int32_t slot = FindSlot(root);
    if (slot < 0) return true;
    PipeAction* step = slots_[slot].current;
    if (step) {
        if (!step->interruptible && !force) return false;
        NodeHold hold(slots_[slot].root);
        Stop(step);
    }
    RemoveEnded();
    return true;
}

bool tPipePlayer::CancelAll(bool force) {
    bool all = true;
    PipeAction* roots[kMaxSlots];
    const int32_t taken = count_;
    for (int32_t i = 0; i < taken; ++i) {
        roots[i] = slots_[i].root;
        roots[i]->AddRef();
    }
    for (int32_t i = 0; i < taken; ++i) {
        PipeAction* step = CurrentOf(roots[i]);
        if (!step) continue;
        if (force || step->interruptible)
            Stop(step);
        else
            all = false;
    }
    RemoveEnded();
    for (int32_t i = 0; i < taken; ++i)
        roots[i]->Release();
    return all;
}

bool tPipePlayer::Clear(bool force) {
    if (!force) {
        for (int32_t i = 0; i < count_; ++i)
            if (slots_[i].current && !slots_[i].current->interruptible) return false;
    }
    PipeAction* roots[kMaxSlots];
    const int32_t taken = count_;
    for (int32_t i = 0; i < taken; ++i) {
        roots[i] = slots_[i].root;
        roots[i]->AddRef();
    }
    for (int32_t i = 0; i < taken; ++i)
        if (PipeAction* step = CurrentOf(roots[i])) Stop(step);
    RemoveEnded();
    for (int32_t i = 0; i < taken; ++i)
        roots[i]->Release();
    return true;
}

bool tPipePlayer::Terminate(const PipeAction* root, Atom name, float value) {
    const int32_t slot = FindSlot(root);
    if (slot < 0) return false;
    PipeAction* step = slots_[slot].current;
    if (!step || !step->binding_) return true;
    // Only the tracks the step still holds: another node's animation on a
    // track it once listed is not its to cut short.
    const std::shared_ptr<Tracks> tracks = tracks_;
    for (const int32_t g : step->binding_->allTracks) {
        if (g < 0 || static_cast<size_t>(g) >= tracks->size()) continue;
        TrackSlot& track = (*tracks)[static_cast<size_t>(g)];
        if (track.owner == step) track.link.Terminate(name, value);
    }
    return true;
}

bool tPipePlayer::ChangeSpeed(const PipeAction* root) {
    const int32_t slot = FindSlot(root);
    if (slot < 0) return false;
    PipeAction* step = slots_[slot].current;
    if (!step) return false;
    PlayRequest request;
    request.action = step->action;
    request.speed = step->speed;
    if (!actor_ || !step->binding_ || !actor_->Select(request)) return true;
    const std::shared_ptr<Tracks> tracks = tracks_;
    for (const int32_t g : step->binding_->allTracks) {
        if (g < 0 || static_cast<size_t>(g) >= tracks->size()) continue;
        TrackSlot& track = (*tracks)[static_cast<size_t>(g)];
        if (track.owner == step) actor_->ApplySpeed(track.link);
    }
    return true;
}

bool tPipePlayer::ActionProps(const PipeAction* node, TextDocument& target) {
    if (!node || !actor_) return false;
    PlayRequest request;
    request.action = node->action;
    request.speed = node->speed;
    if (!actor_->Select(request)) return false;
    actor_->SelectedProps(target);
    return true;
}

bool tPipePlayer::ActionGeometry(const PipeAction* node, ActionGeometryRecord& out) {
    if (!node || !actor_) return false;
    PlayRequest request;
    request.action = node->action;
    request.speed = node->speed;
    if (!actor_->Select(request)) return false;
    actor_->SelectedRanges(out.rangeMin, out.rangeMax);
    actor_->SelectedAngles(out.angleMin, out.angleMax);
    out.moveSpeed = actor_->SelectedMoveSpeed();
    out.turnSpeed = actor_->SelectedTurnSpeed();
    out.scale = 1.0f;
    return true;
}
