/*
 * Answers calls about an object's model: it looks up names and numbers in the model data, and
 * reads or changes the trackers and piece flags kept on the server object. Every call resolves the
 * handle again through server_, so no pointer is held from one call to the next. The model data is
 * only read here; whatever changes lives in ServerObject. Outputs are written only on success, and
 * both success and failure leave through server_->Log, whose return value goes to the caller.
 */
#include "platform/engine/model.h"

#include <cmath>
#include <string>

namespace platform::engine {

namespace {

// Makes a name fit for the log. The null test must come first, since a std::string can't be built
// from a null pointer. A name longer than kModelMaxName keeps its first kModelMaxName characters
// and gains three dots, so the result can be three longer than the limit.
std::string Text(const char* name) {
    if (name == nullptr) return "(null)";
    std::string text(name);
    return text.size() > kModelMaxName ? text.substr(0, kModelMaxName) + "..." : text;
}

std::string Num(uint32_t value) {
    return std::to_string(value);
}

std::string Flag(bool value) {
    return value ? "1" : "0";
}

// A name found in a model: 0 and the number written back, else an error.
uint32_t Found(uint32_t index, uint32_t* out) {
    // Tests the output pointer as well as the index, so the lookups by name can pass theirs on
    // unchecked. On failure the caller's variable keeps its old value.
    if (index == kModelNone || out == nullptr) return kEngineNotFound;
    *out = index;
    return kEngineOk;
}

}  // namespace

// Gives null for an unknown handle, for an object that is being removed and for one without a
// model, so callers need a single test for all three.
const ModelData* Model::ModelOf(EngineHandle object) const {
    const ServerObject* entry = server_->FindObject(object);
    return entry != nullptr && !entry->removing ? entry->model.get() : nullptr;
}

// Refuses the same objects as ModelOf, so a tracker found here means ModelOf gives a model for
// that handle too. Several methods below dereference ModelOf(object) on that ground alone; keep
// the two conditions in step.
AnimTracker* Model::TrackerOf(EngineHandle object, ModelTracker tracker) const {
    ServerObject* entry = server_->FindObject(object);
    if (entry == nullptr || entry->removing || !entry->model) return nullptr;
    return entry->trackers.Find(tracker);
}

// Shared body of the plain tracker getters. T comes from the output pointer, and read runs only
// when both the tracker and that pointer exist.
template <typename T, typename Read>
uint32_t Model::ReadTracker(const char* call, EngineHandle object, ModelTracker tracker, T* out,
                            Read read) {
    AnimTracker* state = TrackerOf(object, tracker);
    uint32_t result = kEngineNotFound;
    if (state != nullptr && out != nullptr) {
        *out = read(*state);
        result = kEngineOk;
    }
    // The text is handed over as a callable and is built only if Log runs it. It captures this
    // call's parameters by reference, so it must not be kept past the return.
    return server_->Log(
        call, object, [&] { return "tracker=" + Num(tracker); }, result);
}

// Shared body of the setters that take any value; those that can refuse one, such as SetCurAnim
// and SetAnimRate, do their own checks. The detail begins with a space because it is appended to
// the tracker number: SetLooping on tracker 2 with true logs "tracker=2 looping=1".
template <typename Change>
uint32_t Model::ChangeTracker(const char* call, EngineHandle object, ModelTracker tracker,
                              const std::string& detail, Change change) {
    AnimTracker* state = TrackerOf(object, tracker);
    if (state != nullptr) change(*state);
    return server_->Log(
        call, object, [&] { return "tracker=" + Num(tracker) + detail; },
        state != nullptr ? kEngineOk : kEngineNotFound);
}

// Leaves the transform in model space unless world is set and the object exists.
EngineTransform Model::Place(EngineHandle object, const EngineTransform& model, bool world) const {
    const ServerObject* entry = server_->FindObject(object);
    if (!world || entry == nullptr) return model;
    EngineTransform scaled = model;
    // Scale is applied per axis before Compose, while the position still lies along the model's
    // own axes. A position of (1, 2, 3) under a scale of (2, 2, 1) goes in as (2, 4, 3). The
    // rotation is passed on unscaled.
    scaled.position =
        EngineVector{model.position.x * entry->scale.x, model.position.y * entry->scale.y,
                     model.position.z * entry->scale.z};
    return Compose(EngineTransform{entry->position, entry->rotation}, scaled);
}

// ---- nodes, sockets, pieces ----

uint32_t Model::GetNextNode(EngineHandle object, ModelNode node, ModelNode* next) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    if (model != nullptr && next != nullptr) {
        // kModelNone starts the walk at node 0. With three nodes, the calls give 0, 1 and 2, and
        // asking after 2 makes the candidate 3, which ends the walk with kEngineNotFound. The sum
        // is taken in 64 bits so that the highest node number can't wrap to 0 and start over.
        uint64_t candidate = node == kModelNone ? 0 : static_cast<uint64_t>(node) + 1;
        if (candidate < model->nodes.size()) {
            *next = static_cast<ModelNode>(candidate);
            result = kEngineOk;
        }
    }
    return server_->Log(
        "GetNextNode", object, [&] { return "node=" + Num(node); }, result);
}

uint32_t Model::GetNodeName(EngineHandle object, ModelNode node, char* buffer, uint32_t size) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    if (model != nullptr && buffer != nullptr && node < model->nodes.size()) {
        // The outcome of the copy isn't looked at: kEngineOk tells that the node exists, not that
        // its whole name fitted into size.
        CopyBounded(buffer, size, model->nodes[node].name.c_str());
        result = kEngineOk;
    }
    return server_->Log(
        "GetNodeName", object, [&] { return "node=" + Num(node); }, result);
}

uint32_t Model::GetNode(EngineHandle object, const char* name, ModelNode* node) {
    const ModelData* model = ModelOf(object);
    // Found covers both an unknown name and a null node pointer, so only the model is tested here.
    // GetSocket and GetPiece work the same way.
    uint32_t result = model != nullptr ? Found(model->FindNode(name), node) : kEngineNotFound;
    return server_->Log(
        "GetNode", object, [&] { return "name=" + Text(name); }, result);
}

uint32_t Model::GetSocket(EngineHandle object, const char* name, ModelSocket* socket) {
    const ModelData* model = ModelOf(object);
    uint32_t result = model != nullptr ? Found(model->FindSocket(name), socket) : kEngineNotFound;
    return server_->Log(
        "GetSocket", object, [&] { return "name=" + Text(name); }, result);
}

uint32_t Model::GetPiece(EngineHandle object, const char* name, ModelPiece* piece) {
    const ModelData* model = ModelOf(object);
    uint32_t result = model != nullptr ? Found(model->FindPiece(name), piece) : kEngineNotFound;
    return server_->Log(
        "GetPiece", object, [&] { return "name=" + Text(name); }, result);
}

uint32_t Model::GetNodeTransform(EngineHandle object, ModelNode node, EngineTransform* transform,
                                 bool world) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    // The transform is the one stored in the model data. The trackers play no part, so the current
    // animation doesn't move the result.
    if (model != nullptr && transform != nullptr && node < model->nodes.size()) {
        *transform = Place(object, model->nodes[node].model, world);
        result = kEngineOk;
    }
    return server_->Log(
        "GetNodeTransform", object, [&] { return "node=" + Num(node) + " world=" + Flag(world); },
        result);
}

uint32_t Model::GetSocketTransform(EngineHandle object, ModelSocket socket,
                                   EngineTransform* transform, bool world) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    // Uses the socket's own stored transform as it is, without combining it with a node's.
    if (model != nullptr && transform != nullptr && socket < model->sockets.size()) {
        *transform = Place(object, model->sockets[socket].model, world);
        result = kEngineOk;
    }
    return server_->Log(
        "GetSocketTransform", object,
        [&] { return "socket=" + Num(socket) + " world=" + Flag(world); }, result);
}

uint32_t Model::GetPieceHideStatus(EngineHandle object, ModelPiece piece, bool* hidden) {
    const ServerObject* entry = server_->FindObject(object);
    uint32_t result = kEngineNotFound;
    // ModelOf comes first because its success proves that entry is not null. The bound is the
    // object's own pieceHidden list, not the piece list of the model.
    if (ModelOf(object) != nullptr && hidden != nullptr && piece < entry->pieceHidden.size()) {
        *hidden = entry->pieceHidden[piece] != 0;
        result = kEngineOk;
    }
    return server_->Log(
        "GetPieceHideStatus", object, [&] { return "piece=" + Num(piece); }, result);
}

uint32_t Model::SetPieceHideStatus(EngineHandle object, ModelPiece piece, bool hidden) {
    ServerObject* entry = server_->FindObject(object);
    uint32_t result = kEngineNotFound;
    if (ModelOf(object) != nullptr && piece < entry->pieceHidden.size()) {
        // Hiding is kept per object, so the model data stays untouched. Setting a piece to the
        // state it already has also succeeds.
        entry->pieceHidden[piece] = hidden ? 1 : 0;
        result = kEngineOk;
    }
    return server_->Log(
        "SetPieceHideStatus", object,
        [&] { return "piece=" + Num(piece) + " hidden=" + Flag(hidden); }, result);
}

// ---- trackers and animations ----

uint32_t Model::AddTracker(EngineHandle object, ModelTracker tracker) {
    ServerObject* entry = server_->FindObject(object);
    uint32_t result = kEngineNotFound;
    // ModelOf also turns away objects without a model or in removal, which a null test on entry
    // would let through. A refused Add gives kEngineError, so callers can tell it from a missing
    // object.
    if (ModelOf(object) != nullptr) {
        // The main tracker and ids already there stay as they are.
        result = entry->trackers.Add(tracker) ? kEngineOk : kEngineError;
    }
    return server_->Log(
        "AddTracker", object, [&] { return "tracker=" + Num(tracker); }, result);
}

uint32_t Model::RemoveTracker(EngineHandle object, ModelTracker tracker) {
    ServerObject* entry = server_->FindObject(object);
    uint32_t result = kEngineNotFound;
    if (ModelOf(object) != nullptr) {
        // The main tracker is refused before Remove is reached, so it stays for as long as the
        // object has its trackers. The object is checked earlier still: on an unknown handle even
        // kMainTracker gives kEngineNotFound.
        if (tracker == kMainTracker) {
            result = kEngineInvalidParams;
        } else if (entry->trackers.Remove(tracker)) {
            result = kEngineOk;
        }
    }
    return server_->Log(
        "RemoveTracker", object, [&] { return "tracker=" + Num(tracker); }, result);
}

uint32_t Model::GetAnimIndex(EngineHandle object, const char* name, ModelAnim* anim) {
    const ModelData* model = ModelOf(object);
    uint32_t result = model != nullptr ? Found(model->FindAnim(name), anim) : kEngineNotFound;
    return server_->Log(
        "GetAnimIndex", object, [&] { return "name=" + Text(name); }, result);
}

uint32_t Model::SetCurAnim(EngineHandle object, ModelTracker tracker, ModelAnim anim) {
    AnimTracker* state = TrackerOf(object, tracker);
    uint32_t result = kEngineNotFound;
    // The bound keeps a number outside the model from being stored; on failure the tracker goes on
    // with its old animation and time.
    if (state != nullptr && anim < ModelOf(object)->anims.size()) {
        state->anim = anim;
        // Time belongs to the animation being replaced. If it were kept, a shorter new animation
        // without looping could count as finished at once in GetPlaybackState. Choosing the
        // current animation again therefore restarts it, while looping, playing and rate carry
        // over.
        state->time = 0.0;
        result = kEngineOk;
    }
    return server_->Log(
        "SetCurAnim", object, [&] { return "tracker=" + Num(tracker) + " anim=" + Num(anim); },
        result);
}

uint32_t Model::GetCurAnim(EngineHandle object, ModelTracker tracker, ModelAnim* anim) {
    return ReadTracker("GetCurAnim", object, tracker, anim,
                       [](const AnimTracker& state) { return state.anim; });
}

// The flag also decides what GetPlaybackState says: turning looping on for a finished tracker
// makes it report 0 again.
uint32_t Model::SetLooping(EngineHandle object, ModelTracker tracker, bool looping) {
    return ChangeTracker("SetLooping", object, tracker, " looping=" + Flag(looping),
                         [looping](AnimTracker& state) { state.looping = looping; });
}

uint32_t Model::GetLooping(EngineHandle object, ModelTracker tracker, bool* looping) {
    return ReadTracker("GetLooping", object, tracker, looping,
                       [](const AnimTracker& state) { return state.looping; });
}

// Changes the flag alone. The time stays where it is, so stopping doesn't rewind.
uint32_t Model::SetPlaying(EngineHandle object, ModelTracker tracker, bool playing) {
    return ChangeTracker("SetPlaying", object, tracker, " playing=" + Flag(playing),
                         [playing](AnimTracker& state) { state.playing = playing; });
}

uint32_t Model::GetPlaying(EngineHandle object, ModelTracker tracker, bool* playing) {
    return ReadTracker("GetPlaying", object, tracker, playing,
                       [](const AnimTracker& state) { return state.playing; });
}

uint32_t Model::GetPlaybackState(EngineHandle object, ModelTracker tracker, uint32_t* state) {
    AnimTracker* tracked = TrackerOf(object, tracker);
    uint32_t result = kEngineNotFound;
    if (tracked != nullptr && state != nullptr) {
        const ModelData* model = ModelOf(object);
        // Finished is worked out on each call, not stored. For a length of 1000 without looping, a
        // time of 999.5 gives 0 and 1000 gives kPlaybackFinished; a looping tracker never reports
        // it. An animation number outside the model counts as length 0, so time 0 is already
        // finished. The playing flag isn't considered.
        double length =
            tracked->anim < model->anims.size() ? model->anims[tracked->anim].length : 0.0;
        *state = !tracked->looping && tracked->time >= length ? kPlaybackFinished : 0;
        result = kEngineOk;
    }
    return server_->Log(
        "GetPlaybackState", object, [&] { return "tracker=" + Num(tracker); }, result);
}

uint32_t Model::GetCurAnimLength(EngineHandle object, ModelTracker tracker, uint32_t* length) {
    AnimTracker* state = TrackerOf(object, tracker);
    uint32_t result = kEngineNotFound;
    // Unlike GetPlaybackState, this fails when the current animation is not in the model, as there
    // is no length to give.
    if (state != nullptr && length != nullptr && state->anim < ModelOf(object)->anims.size()) {
        *length = ModelOf(object)->anims[state->anim].length;
        result = kEngineOk;
    }
    return server_->Log(
        "GetCurAnimLength", object, [&] { return "tracker=" + Num(tracker); }, result);
}

uint32_t Model::GetCurAnimTime(EngineHandle object, ModelTracker tracker, uint32_t* time) {
    // The tracker keeps time as a double; the cast drops the fraction, so 41.9 is returned as 41.
    return ReadTracker("GetCurAnimTime", object, tracker, time,
                       [](const AnimTracker& state) { return static_cast<uint32_t>(state.time); });
}

uint32_t Model::SetCurAnimTime(EngineHandle object, ModelTracker tracker, uint32_t time) {
    AnimTracker* state = TrackerOf(object, tracker);
    uint32_t result = kEngineNotFound;
    if (state != nullptr && state->anim < ModelOf(object)->anims.size()) {
        uint32_t length = ModelOf(object)->anims[state->anim].length;
        // A time past the end is cut to the length instead of refused: 1500 in an animation of
        // 1000 stores 1000, which counts as finished without looping. The log still shows the
        // requested 1500.
        state->time = time < length ? time : length;
        result = kEngineOk;
    }
    return server_->Log(
        "SetCurAnimTime", object, [&] { return "tracker=" + Num(tracker) + " time=" + Num(time); },
        result);
}

uint32_t Model::GetAnimRate(EngineHandle object, ModelTracker tracker, float* rate) {
    return ReadTracker("GetAnimRate", object, tracker, rate,
                       [](const AnimTracker& state) { return state.rate; });
}

uint32_t Model::SetAnimRate(EngineHandle object, ModelTracker tracker, float rate) {
    AnimTracker* state = TrackerOf(object, tracker);
    uint32_t result = kEngineNotFound;
    if (state != nullptr) {
        result = kEngineInvalidParams;
        // NaN and infinities are refused and the old rate stays; zero and negative rates are
        // accepted. The tracker is looked up first, so a bad rate on a missing tracker gives
        // kEngineNotFound.
        if (std::isfinite(rate)) {
            state->rate = rate;
            result = kEngineOk;
        }
    }
    return server_->Log(
        "SetAnimRate", object,
        [&] { return "tracker=" + Num(tracker) + " rate=" + std::to_string(rate); }, result);
}

uint32_t Model::GetAnimDims(EngineHandle object, ModelAnim anim, EngineVector* dims) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    // Needs only the model, so the dimensions of an animation can be read without any tracker
    // playing it.
    if (model != nullptr && dims != nullptr && anim < model->anims.size()) {
        *dims = model->anims[anim].dims;
        result = kEngineOk;
    }
    return server_->Log(
        "GetAnimDims", object, [&] { return "anim=" + Num(anim); }, result);
}

// ---- weight sets ----

uint32_t Model::FindWeightSet(EngineHandle object, const char* name, ModelWeightSet* weightSet) {
    const ModelData* model = ModelOf(object);
    uint32_t result =
        model != nullptr ? Found(model->FindWeightSet(name), weightSet) : kEngineNotFound;
    return server_->Log(
        "FindWeightSet", object, [&] { return "name=" + Text(name); }, result);
}

uint32_t Model::SetWeightSet(EngineHandle object, ModelTracker tracker, ModelWeightSet weightSet) {
    AnimTracker* state = TrackerOf(object, tracker);
    uint32_t result = kEngineNotFound;
    // kModelNone is accepted as a value of its own and takes the tracker's weight set away; any
    // other number must lie within the model's list.
    if (state != nullptr &&
        (weightSet == kModelNone || weightSet < ModelOf(object)->weightSets.size())) {
        state->weightSet = weightSet;
        result = kEngineOk;
    }
    return server_->Log(
        "SetWeightSet", object,
        [&] { return "tracker=" + Num(tracker) + " weightset=" + Num(weightSet); }, result);
}

// Can succeed and still write kModelNone, when the tracker has no weight set; callers should test
// the value as well as the result.
uint32_t Model::GetWeightSet(EngineHandle object, ModelTracker tracker, ModelWeightSet* weightSet) {
    return ReadTracker("GetWeightSet", object, tracker, weightSet,
                       [](const AnimTracker& state) { return state.weightSet; });
}

// Stores the flag only; the tracker's animation, time and weight set are left as they are.
uint32_t Model::SetTrackerBlending(EngineHandle object, ModelTracker tracker, bool on) {
    return ChangeTracker("SetTrackerBlending", object, tracker, " on=" + Flag(on),
                         [on](AnimTracker& state) { state.blending = on; });
}

}  // namespace platform::engine
