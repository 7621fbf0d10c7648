// The server's side of the model, physics and extension services: the call log, the
// handles of removed objects, model files, animation time, and the boxes that moves
// and segments meet.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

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
    return object != 0 && object < nextHandle_ && byHandle_.count(object) == 0;
}

ServerObject* Server::Live(EngineHandle object, const char* call) {
    ServerObject* entry = FindObject(object);
    if (entry == nullptr && WasRemoved(object)) Log(call, object, "", kEngineNotFound);
    return entry;
}

uint32_t Server::Log(const char* name, EngineHandle object, std::string args, uint32_t result) {
    const bool removed = WasRemoved(object);
    if (!callLogOn_ && !removed) return result;
    ServiceCall call;
    call.name = name;
    call.object = object;
    call.args = std::move(args);
    call.result = result;
    if (removed) {
        call.error = "handle of a removed object";
        if (call.result == kEngineOk) call.result = kEngineNotFound;
        removedHandleUses_.push_back(call);
    }
    const uint32_t answer = call.result;
    callLog_.push_back(std::move(call));
    return answer;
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
        // Reads up to one byte beyond the limit, which tells a file that is
        // too large. The buffer starts at the file's size (a buffer of the
        // limit's size would be cleared for every model) and grows should
        // the file have grown since.
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(*file, error);
        std::size_t room =
            error ? kModelMaxFileSize
                  : static_cast<std::size_t>(std::min<std::uintmax_t>(size, kModelMaxFileSize));
        std::size_t got = 0;
        for (;;) {
            text.resize(room + 1);
            in.read(text.data() + got, static_cast<std::streamsize>(text.size() - got));
            got += static_cast<std::size_t>(in.gcount());
            if (!in || room >= kModelMaxFileSize) break;
            room = std::min(2 * room + 1, kModelMaxFileSize);
        }
        text.resize(got);
    }
    if (!in && !in.eof()) {
        CPrint(("model: cannot read '" + path + "'").c_str());
        return nullptr;
    }
    ModelParse parse = ParseModel(text, path);
    for (const std::string& error : parse.errors)
        CPrint(("model: " + error).c_str());
    if (parse.errorCount > parse.errors.size()) {
        CPrint(("model: " + path + ": " + std::to_string(parse.errorCount - parse.errors.size()) +
                " more errors")
                   .c_str());
    }
    if (!parse.model) return nullptr;
    auto model = std::make_shared<const ModelData>(std::move(*parse.model));
    models_[key] = model;
    return model;
}

std::vector<AnimTrackers::Entry>::iterator AnimTrackers::LowerBound(ModelTracker id) {
    return std::lower_bound(entries_.begin(), entries_.end(), id,
                            [](const Entry& entry, ModelTracker key) { return entry.first < key; });
}

std::vector<AnimTrackers::Entry>::const_iterator AnimTrackers::LowerBound(ModelTracker id) const {
    return std::lower_bound(entries_.begin(), entries_.end(), id,
                            [](const Entry& entry, ModelTracker key) { return entry.first < key; });
}

const AnimTracker* AnimTrackers::Find(ModelTracker id) const {
    auto it = LowerBound(id);
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

AnimTracker* AnimTrackers::Find(ModelTracker id) {
    auto it = LowerBound(id);
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

bool AnimTrackers::Add(ModelTracker id) {
    auto it = LowerBound(id);
    if (it != entries_.end() && it->first == id) return false;
    entries_.emplace(it, id, AnimTracker());
    return true;
}

bool AnimTrackers::Remove(ModelTracker id) {
    auto it = LowerBound(id);
    if (it == entries_.end() || it->first != id) return false;
    entries_.erase(it);
    return true;
}

AnimTracker& AnimTrackers::operator[](ModelTracker id) {
    auto it = LowerBound(id);
    if (it == entries_.end() || it->first != id) it = entries_.emplace(it, id, AnimTracker());
    return it->second;
}

AnimTracker& AnimTrackers::at(ModelTracker id) {
    AnimTracker* found = Find(id);
    if (found == nullptr) throw std::out_of_range("AnimTrackers::at: no tracker with that id");
    return *found;
}

const AnimTracker& AnimTrackers::at(ModelTracker id) const {
    const AnimTracker* found = Find(id);
    if (found == nullptr) throw std::out_of_range("AnimTrackers::at: no tracker with that id");
    return *found;
}

void Server::AttachModel(ServerObject& object, std::shared_ptr<const ModelData> model) {
    object.model = std::move(model);
    object.pieceHidden.clear();
    object.trackers.clear();
    if (!object.model) {
        Unanimate(object);
        return;
    }
    for (const ModelData::Piece& piece : object.model->pieces)
        object.pieceHidden.push_back(piece.hidden ? 1 : 0);
    object.trackers[kMainTracker] = AnimTracker();
    if (object.animatedIndex == ServerObject::kNotAnimated) {
        object.animatedIndex = animated_.size();
        animated_.push_back(&object);
    }
}

void Server::Unanimate(ServerObject& object) {
    const std::size_t index = object.animatedIndex;
    if (index >= animated_.size() || animated_[index] != &object) return;
    ServerObject* last = animated_.back();
    animated_[index] = last;
    last->animatedIndex = index;
    animated_.pop_back();
    object.animatedIndex = ServerObject::kNotAnimated;
}

void Server::AdvanceAnimations(float seconds) {
    // Each tracker moves on its own, so the order of the objects does not matter.
    for (ServerObject* entry : animated_) {
        for (auto& [id, tracker] : entry->trackers) {
            if (!tracker.playing || tracker.anim >= entry->model->anims.size()) continue;
            double length = entry->model->anims[tracker.anim].length;
            tracker.time += static_cast<double>(seconds) * 1000.0 * tracker.rate;
            if (!std::isfinite(tracker.time)) tracker.time = 0.0;
            if (tracker.looping) {
                // Most steps stay within the animation, where the remainder is the
                // time itself: the division is left for the steps that wrap.
                if (!(length > 0.0)) {
                    tracker.time = 0.0;
                } else if (tracker.time >= length || tracker.time < 0.0) {
                    tracker.time = std::fmod(tracker.time, length);
                }
                if (tracker.time < 0.0) tracker.time += length;
            } else {
                tracker.time = std::fmin(std::fmax(tracker.time, 0.0), length);
            }
        }
    }
}

// ---- boxes ----

namespace {

// The object grid's cells: squares of this side on x and z.
constexpr float kGridCell = 256.0f;
// Boxes that would span more cells, or lie beyond these coordinates, go to the list of
// wide boxes instead.
constexpr int64_t kGridMaxCellsPerBox = 64;
constexpr float kGridReach = 1.0e9f;

// The cells lo..hi reaches into on one axis; false when it lies beyond the grid or is
// not a number.
bool GridSpan(float lo, float hi, int32_t* first, int32_t* last) {
    if (!(lo >= -kGridReach && hi <= kGridReach && lo <= hi)) return false;
    *first = static_cast<int32_t>(std::floor(lo / kGridCell));
    *last = static_cast<int32_t>(std::floor(hi / kGridCell));
    return true;
}

uint64_t GridKey(int32_t x, int32_t z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

bool HasDims(const EngineVector& d) {
    return !(d.x <= 0.0f && d.y <= 0.0f && d.z <= 0.0f);
}

}  // namespace

uint32_t Server::AddWorldBox(const EngineVector& min, const EngineVector& max, uint32_t surface) {
    worldBoxes_.push_back(WorldBox{min, max, surface});
    const uint32_t index = static_cast<uint32_t>(worldBoxes_.size() - 1);
    // Filed in a grid of its own, as the objects are: a sweep meets only the world
    // boxes near it.
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t z0 = 0;
    int32_t z1 = 0;
    if (!GridSpan(min.x, max.x, &x0, &x1) || !GridSpan(min.z, max.z, &z0, &z1) ||
        (static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1) >
            kGridMaxCellsPerBox) {
        wideWorldBoxes_.push_back(index);
    } else {
        for (int32_t x = x0; x <= x1; ++x) {
            for (int32_t z = z0; z <= z1; ++z)
                worldGrid_[GridKey(x, z)].push_back(index);
        }
    }
    return index + 1;
}

void Server::ClearWorldBoxes() {
    worldBoxes_.clear();
    worldGrid_.clear();
    wideWorldBoxes_.clear();
}

void Server::FileInGrid(ServerObject& object) {
    UnfileFromGrid(object);
    const EngineVector& d = object.dims;
    if (!HasDims(d)) return;  // sweeps pass objects without dimensions by
    const EngineVector& p = object.position;
    object.inGrid = true;
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t z0 = 0;
    int32_t z1 = 0;
    if (!GridSpan(p.x - d.x, p.x + d.x, &x0, &x1) || !GridSpan(p.z - d.z, p.z + d.z, &z0, &z1) ||
        (static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1) >
            kGridMaxCellsPerBox) {
        object.gridWide = true;
        wideObjects_.insert(object.handle);
        return;
    }
    object.gridX0 = x0;
    object.gridX1 = x1;
    object.gridZ0 = z0;
    object.gridZ1 = z1;
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t z = z0; z <= z1; ++z)
            grid_[GridKey(x, z)].push_back(&object);
    }
}

void Server::UnfileFromGrid(ServerObject& object) {
    if (!object.inGrid) return;
    object.inGrid = false;
    if (object.gridWide) {
        object.gridWide = false;
        wideObjects_.erase(object.handle);
        return;
    }
    for (int32_t x = object.gridX0; x <= object.gridX1; ++x) {
        for (int32_t z = object.gridZ0; z <= object.gridZ1; ++z) {
            auto cell = grid_.find(GridKey(x, z));
            if (cell == grid_.end()) continue;
            std::vector<ServerObject*>& filed = cell->second;
            for (std::size_t i = 0; i < filed.size(); ++i) {
                if (filed[i] == &object) {
                    filed[i] = filed.back();
                    filed.pop_back();
                    break;
                }
            }
            if (filed.empty()) grid_.erase(cell);
        }
    }
}

std::optional<Server::SweepHit> Server::Sweep(
    const EngineVector& from, const EngineVector& delta, const EngineVector& grow,
    EngineHandle skip, const std::function<bool(EngineHandle, uint16_t)>& accept) {
    return SweepBoxes(from, delta, grow, skip, accept, true);
}

std::optional<Server::SweepHit> Server::SweepEveryObject(
    const EngineVector& from, const EngineVector& delta, const EngineVector& grow,
    EngineHandle skip, const std::function<bool(EngineHandle, uint16_t)>& accept) {
    return SweepBoxes(from, delta, grow, skip, accept, false);
}

std::optional<Server::SweepHit> Server::SweepBoxes(
    const EngineVector& from, const EngineVector& delta, const EngineVector& grow,
    EngineHandle skip, const std::function<bool(EngineHandle, uint16_t)>& accept, bool useGrid) {
    // Every object with dimensions is filed in the grid (FileInGrid follows each
    // change of place and size): when none is filed, no object box can be met, and
    // without world boxes neither can any box of the world. A world of objects
    // without boxes answers its rays at once. (The walk over every object, which
    // checks the grid's answers, does not rely on the grid.)
    const bool anyObjectBox = !useGrid || HasObjectBoxes();
    if (!anyObjectBox && worldBoxes_.empty()) return std::nullopt;
    // The boxes the sweep enters are gathered first, with where it enters them: the
    // filter is the module's code, which may create, move or remove objects (and sweep
    // again) while it is asked. Each sweep in progress has its own list, kept from one
    // sweep to the next so that a sweep allocates nothing.
    if (sweepEntered_.size() <= sweepDepth_) sweepEntered_.emplace_back();
    std::vector<SweepEntry>& entered = sweepEntered_[sweepDepth_];
    entered.clear();
    auto test = [&](const EngineVector& min, const EngineVector& max, EngineHandle object,
                    uint16_t type, uint32_t polygon) {
        EngineVector lo{min.x - grow.x, min.y - grow.y, min.z - grow.z};
        EngineVector hi{max.x + grow.x, max.y + grow.y, max.z + grow.z};
        if (std::optional<Entry> entry = EnterBox(from, delta, lo, hi))
            entered.push_back(SweepEntry{entry->t, entry->axis, object, type, polygon});
    };
    auto testObject = [&](const ServerObject& entry) {
        const EngineVector& d = entry.dims;
        if (entry.handle == skip || entry.removing || !HasDims(d)) return;
        const EngineVector& p = entry.position;
        test(EngineVector{p.x - d.x, p.y - d.y, p.z - d.z},
             EngineVector{p.x + d.x, p.y + d.y, p.z + d.z}, entry.handle, entry.objectType, 0);
    };
    // The cells the swept box reaches into, widened by a margin that covers the
    // rounding of the entry test: a box outside them cannot be entered. When they are
    // more than the objects (or the world boxes), testing every one is the cheaper way.
    int64_t cells = -1;
    int32_t cx0 = 0;
    int32_t cx1 = 0;
    int32_t cz0 = 0;
    int32_t cz1 = 0;
    if (useGrid) {
        float reach = std::fmax(std::fmax(std::fabs(from.x), std::fabs(from.z)),
                                std::fmax(std::fabs(delta.x), std::fabs(delta.z)));
        float margin = 1.0f + reach * 1.0e-4f;
        float x0 = std::fmin(from.x, from.x + delta.x) - grow.x - margin;
        float x1 = std::fmax(from.x, from.x + delta.x) + grow.x + margin;
        float z0 = std::fmin(from.z, from.z + delta.z) - grow.z - margin;
        float z1 = std::fmax(from.z, from.z + delta.z) + grow.z + margin;
        if (GridSpan(x0, x1, &cx0, &cx1) && GridSpan(z0, z1, &cz0, &cz1)) {
            cells = (static_cast<int64_t>(cx1) - cx0 + 1) * (static_cast<int64_t>(cz1) - cz0 + 1);
        }
    }
    if (!anyObjectBox) {
        // No object box to test.
    } else if (cells >= 0 && cells <= static_cast<int64_t>(objects_.size())) {
        // Only used before the filter is asked, so nested sweeps may share it.
        std::vector<ServerObject*>& near = sweepNear_;
        near.clear();
        for (EngineHandle handle : wideObjects_) {
            auto it = objects_.find(handle);
            if (it != objects_.end()) near.push_back(it->second.get());
        }
        for (int32_t x = cx0; x <= cx1; ++x) {
            for (int32_t z = cz0; z <= cz1; ++z) {
                auto cell = grid_.find(GridKey(x, z));
                if (cell != grid_.end())
                    near.insert(near.end(), cell->second.begin(), cell->second.end());
            }
        }
        // In handle order, as the walk over every object meets them.
        std::sort(near.begin(), near.end(), [](const ServerObject* a, const ServerObject* b) {
            return a->handle < b->handle;
        });
        near.erase(std::unique(near.begin(), near.end()), near.end());
        for (const ServerObject* entry : near)
            testObject(*entry);
    } else {
        for (const auto& [handle, entry] : objects_)
            testObject(*entry);
    }
    auto testWorldBox = [&](uint32_t index) {
        test(worldBoxes_[index].min, worldBoxes_[index].max, 0, 0, index + 1);
    };
    if (cells >= 0 && cells <= static_cast<int64_t>(worldBoxes_.size())) {
        // The world boxes in their own grid, the same way, in the order of their numbers.
        std::vector<uint32_t>& near = sweepWorldNear_;
        near.assign(wideWorldBoxes_.begin(), wideWorldBoxes_.end());
        for (int32_t x = cx0; x <= cx1; ++x) {
            for (int32_t z = cz0; z <= cz1; ++z) {
                auto cell = worldGrid_.find(GridKey(x, z));
                if (cell != worldGrid_.end())
                    near.insert(near.end(), cell->second.begin(), cell->second.end());
            }
        }
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        for (uint32_t index : near)
            testWorldBox(index);
    } else {
        for (std::size_t i = 0; i < worldBoxes_.size(); ++i)
            testWorldBox(static_cast<uint32_t>(i));
    }

    // The filter is asked about each box entered nearer than the best so far, in order.
    struct Nested {
        std::size_t& depth;
        explicit Nested(std::size_t& d) : depth(++d) {}
        ~Nested() { --depth; }
    } nested(sweepDepth_);
    std::optional<SweepHit> best;
    for (const SweepEntry& entry : entered) {
        if (best && entry.t >= best->t) continue;
        if (!accept(entry.object, entry.type)) continue;
        best = SweepHit{entry.t, entry.object, entry.polygon, Normal(entry.axis, delta)};
    }
    return best;
}

}  // namespace platform::engine
