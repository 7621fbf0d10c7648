// The server's side of the model, physics and extension services: the call log, the
// handles of removed objects, model files, animation time, and the boxes that moves
// and segments meet.

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/engine/server.h"

namespace platform::engine {

namespace {

float Axis(const EngineVector& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Where the segment start + t * delta (0 <= t <= 1) enters the box, and the axis of
// the face it enters through. Nothing when it misses the box, and when the start lies
// inside the box (so that whatever starts inside can leave).
struct Entry {
    float t = 0.0f;
    int axis = 0;
};
std::optional<Entry> EnterBox(const EngineVector& start, const EngineVector& delta,
                              const EngineVector& min, const EngineVector& max) {
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    int enterAxis = 0;
    for (int axis = 0; axis < 3; ++axis) {
        float s = Axis(start, axis);
        float d = Axis(delta, axis);
        float lo = Axis(min, axis);
        float hi = Axis(max, axis);
        if (d == 0.0f) {
            if (s < lo || s > hi) return std::nullopt;
            continue;
        }
        float t1 = (lo - s) / d;
        float t2 = (hi - s) / d;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
            enter = t1;
            enterAxis = axis;
        }
        leave = std::fmin(leave, t2);
    }
    // Inside on every axis (no axis moves): the start is in the box.
    if (enter == -std::numeric_limits<float>::infinity()) return std::nullopt;
    if (enter > leave || enter > 1.0f || leave <= 0.0f) return std::nullopt;
    if (enter < 0.0f) return std::nullopt;  // starts inside
    return Entry{enter, enterAxis};
}

EngineVector Normal(int axis, const EngineVector& delta) {
    // Against the motion along the axis of the face entered.
    float sign = Axis(delta, axis) > 0.0f ? -1.0f : 1.0f;
    EngineVector n;
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
    return n;
}

}  // namespace

std::string ServiceCall::ToString() const {
    std::string text = name + "(" + std::to_string(object);
    if (!args.empty()) text += ", " + args;
    text += ") = " + std::to_string(result);
    if (!error.empty()) text += " error: " + error;
    return text;
}

bool Server::WasRemoved(EngineHandle object) const {
    return object != 0 && object < nextHandle_ && objects_.count(object) == 0;
}

ServerObject* Server::Live(EngineHandle object, const char* call) {
    ServerObject* entry = FindObject(object);
    if (entry == nullptr && WasRemoved(object)) Log(call, object, "", kEngineNotFound);
    return entry;
}

uint32_t Server::Log(const char* name, EngineHandle object, std::string args, uint32_t result) {
    ServiceCall call;
    call.name = name;
    call.object = object;
    call.args = std::move(args);
    call.result = result;
    if (WasRemoved(object)) {
        call.error = "handle of a removed object";
        if (call.result == kEngineOk) call.result = kEngineNotFound;
        removedHandleUses_.push_back(call);
    }
    callLog_.push_back(std::move(call));
    return callLog_.back().result;
}

// ---- models ----

std::shared_ptr<const ModelData> Server::LoadModel(const std::string& path) {
    std::optional<std::filesystem::path> file = files_->Resolve(path.c_str());
    if (!file) {
        CPrint(("model: no model file '" + path + "'").c_str());
        return nullptr;
    }
    std::string key = file->string();
    auto cached = models_.find(key);
    if (cached != models_.end()) return cached->second;

    std::ifstream in(*file, std::ios::binary);
    std::string text;
    if (in) {
        // One byte beyond the limit tells a file that is too large.
        text.resize(kModelMaxFileSize + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (!in && !in.eof()) {
        CPrint(("model: cannot read '" + path + "'").c_str());
        return nullptr;
    }
    ModelParse parse = ParseModel(text, path);
    for (const std::string& error : parse.errors)
        CPrint(("model: " + error).c_str());
    if (!parse.model) return nullptr;
    auto model = std::make_shared<const ModelData>(std::move(*parse.model));
    models_[key] = model;
    return model;
}

void Server::AttachModel(ServerObject& object, std::shared_ptr<const ModelData> model) {
    object.model = std::move(model);
    object.pieceHidden.clear();
    object.trackers.clear();
    if (!object.model) return;
    for (const ModelData::Piece& piece : object.model->pieces)
        object.pieceHidden.push_back(piece.hidden ? 1 : 0);
    object.trackers[kMainTracker] = AnimTracker();
}

void Server::AdvanceAnimations(float seconds) {
    for (auto& [handle, entry] : objects_) {
        if (!entry->model) continue;
        for (auto& [id, tracker] : entry->trackers) {
            if (!tracker.playing || tracker.anim >= entry->model->anims.size()) continue;
            double length = entry->model->anims[tracker.anim].length;
            tracker.time += static_cast<double>(seconds) * 1000.0 * tracker.rate;
            if (!std::isfinite(tracker.time)) tracker.time = 0.0;
            if (tracker.looping) {
                tracker.time = length > 0.0 ? std::fmod(tracker.time, length) : 0.0;
                if (tracker.time < 0.0) tracker.time += length;
            } else {
                tracker.time = std::fmin(std::fmax(tracker.time, 0.0), length);
            }
        }
    }
}

// ---- boxes ----

uint32_t Server::AddWorldBox(const EngineVector& min, const EngineVector& max, uint32_t surface) {
    worldBoxes_.push_back(WorldBox{min, max, surface});
    return static_cast<uint32_t>(worldBoxes_.size());
}

std::optional<Server::SweepHit> Server::Sweep(
    const EngineVector& from, const EngineVector& delta, const EngineVector& grow,
    EngineHandle skip, const std::function<bool(EngineHandle, uint16_t)>& accept) {
    std::optional<SweepHit> best;
    auto consider = [&](const EngineVector& min, const EngineVector& max, EngineHandle object,
                        uint16_t type, uint32_t polygon) {
        EngineVector lo{min.x - grow.x, min.y - grow.y, min.z - grow.z};
        EngineVector hi{max.x + grow.x, max.y + grow.y, max.z + grow.z};
        std::optional<Entry> entry = EnterBox(from, delta, lo, hi);
        if (!entry || (best && entry->t >= best->t)) return;
        if (!accept(object, type)) return;
        best = SweepHit{entry->t, object, polygon, Normal(entry->axis, delta)};
    };
    // The boxes are gathered first: the filter is the module's code, which may create
    // or remove objects while it is asked.
    struct Box {
        EngineVector min;
        EngineVector max;
        EngineHandle object = 0;
        uint16_t type = 0;
        uint32_t polygon = 0;
    };
    std::vector<Box> boxes;
    boxes.reserve(objects_.size() + worldBoxes_.size());
    for (const auto& [handle, entry] : objects_) {
        const EngineVector& d = entry->dims;
        if (handle == skip || entry->removing || (d.x <= 0.0f && d.y <= 0.0f && d.z <= 0.0f)) {
            continue;
        }
        const EngineVector& p = entry->position;
        boxes.push_back(Box{EngineVector{p.x - d.x, p.y - d.y, p.z - d.z},
                            EngineVector{p.x + d.x, p.y + d.y, p.z + d.z}, handle,
                            entry->objectType, 0});
    }
    for (std::size_t i = 0; i < worldBoxes_.size(); ++i) {
        boxes.push_back(
            Box{worldBoxes_[i].min, worldBoxes_[i].max, 0, 0, static_cast<uint32_t>(i + 1)});
    }
    for (const Box& box : boxes)
        consider(box.min, box.max, box.object, box.type, box.polygon);
    return best;
}

}  // namespace platform::engine
