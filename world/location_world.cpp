// Entering a location's world (its path grid and world file), the presence
// and contacts of the footprints in a location, the map nodes of a shown
// location, and the start-up of the world services.

// The engine's interface names its socket handles ModelSocket, as the model
// definitions name their sockets: in this file the engine's name is read as
// EngineSocketHandle, so that both can be included.
#define ModelSocket EngineSocketHandle
#include "foundation/engine_file_stream.h"
#include "shell/engine_interfaces.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"
#undef ModelSocket

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/db_world.h"
#include "foundation/log.h"
#include "script/script_vectors.h"
#include "world/location_path_grid.h"
#include "world/location_proxy.h"
#include "world/object_path.h"
#include "world/object_proxies.h"
#include "world/shared_proxy.h"
#include "world/world_hooks.h"

namespace {

// Names that documents give and that become file names under "worlds/": only
// letters, digits, '_', '.' and '-', and no "..", so that none leads out of the
// folder or names a device.
bool IsPlainFileName(const char* name) {
    for (const char* c = name; *c; ++c) {
        const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                           (*c >= '0' && *c <= '9') || *c == '_' || *c == '.' || *c == '-';
        if (!plain) return false;
    }
    return std::strstr(name, "..") == nullptr;
}

}  // namespace

bool LocationProxy::LoadPathGrid() {
    // A world name that is not plain is refused before anything changes: the
    // game stays in the world it is in, with that world's grid.
    if (!IsPlainFileName(worldFile_.CStr())) {
        ErrorLog.Printf("LocationProxy::LoadPathGrid world '%s' refused: not a plain file name",
                        worldFile_.CStr());
        return false;
    }
    WorldHooks& hooks = GetWorldHooks();
    const bool justLoaded = hooks.justLoaded && hooks.justLoaded();
    if (!justLoaded && hooks.saveGame) hooks.saveGame();
    // Only a grid that loads for this world is used; the previous world's grid
    // goes in any case, so that no query or mark reaches it.
    PathGridLoaded = false;
    PathGrid& grid = GlobalPathGrid();
    if (!pathGridFile_.IsEmpty()) {
        if (!IsPlainFileName(pathGridFile_.CStr())) {
            ErrorLog.Printf("LocationProxy::LoadPathGrid(%s) refused: not a plain file name",
                            pathGridFile_.CStr());
            grid.Clear();
        } else {
            SharedString path = SharedString("worlds/").Concat(pathGridFile_.CStr());
            path.Append(".path");
            EngineFileStream stream;
            stream.Open(path.CStr(), WFileBase::kModeRead);
            const int32_t result = grid.Load(stream);
            stream.Close();
            if (result == PathGrid::kLoaded) {
                PathCellScale = grid.HorizontalCellSize() * 192.0f;
                PathGridLoaded = true;
            } else {
                ErrorLog.Printf("LocationProxy::LoadPathGrid(%s) failed: %d", path.CStr(),
                                static_cast<int>(result));
                grid.Clear();
            }
        }
    } else {
        grid.Clear();
    }
    if (!worldFileProblem_.empty() && EngineServer != nullptr) {
        // The world "LINGO" stands in for a definition that names no world; the
        // console says why, once.
        const std::string line = std::string("LocationProxy: the location document 'Location/") +
                                 record_->Id().Text() + "' " + worldFileProblem_ +
                                 "; the world 'LINGO' is loaded in its place";
        EngineServer->CPrint(line.c_str());
        worldFileProblem_.clear();
    }
    if (!hooks.loadWorldFile) return false;
    return hooks.loadWorldFile(worldFile_.CStr());
}

bool LocationProxy::LoadPathGrid(WorldProxy* location) {
    LocationProxy* self = FromProxy(location);
    return self ? self->LoadPathGrid() : false;
}

void LocationProxy::BuildMapNodes() {
    RemoveMapNodes();
    if (!TheNodeMng) return;
    const Atom player = AtomOf<"player">();
    for (const SpotRecord& spot : spots_) {
        if (spot.group != player) continue;
        SharedString name = SharedString("__MAP_").Concat(spot.name.Text());
        for (int i = 0; i < name.Length(); ++i) {
            const char c = name[i];
            if (c >= 'A' && c <= 'Z') name[i] = static_cast<char>(c - 'A' + 'a');
        }
        // One node per name: a node left from an earlier show is replaced.
        while (WNode* old = TheNodeMng->FindNodeByName(name.CStr()))
            TheNodeMng->RemoveNode(old, true);
        WNode* node = TheNodeMng->CreateNode(name.CStr(), nullptr);
        if (!node) continue;
        // The spot's stored position, not moved by the location's origin.
        node->SetPositionXYZ(spot.position.x, spot.position.y, spot.position.z, nullptr);
        *mapNodes_.AppendOne() = name;
    }
}

void LocationProxy::RemoveMapNodes() {
    // By name: the node manager may have dropped the nodes with a world reset.
    SharedStringArray names = mapNodes_;
    mapNodes_ = SharedStringArray();
    if (!TheNodeMng) return;
    for (const SharedString& name : names) {
        if (WNode* node = TheNodeMng->FindNodeByName(name.CStr()))
            TheNodeMng->RemoveNode(node, true);
    }
}

// ---------------------------------------------------------------------------
// Presence and contacts

namespace {

Atom StateOn() {
    return AtomOf<"ON">();
}
Atom StateOff() {
    return AtomOf<"OFF">();
}

void RemoveFirst(FootprintList& list, PathFootprint* footprint) {
    const int at = list.IndexOf(footprint);
    if (at >= 0) list.RemoveRange(at, 1);
}

}  // namespace

// The present footprints by where they stand: the bounding square of each
// footprint's circle covers a range of cells of a grid (256 units a side, on x
// and z), and the footprint is listed once, in the first cell of its range, so
// that a moved footprint meets only those whose range shares a cell with its
// own. A footprint too large for a few cells, or one whose place or size is not
// a finite number, is near everything. Each footprint keeps the order in which
// it was listed, which is its order in the present list; answers come in that
// order.
class LocationProxy::ContactGrid {
public:
    void Build(const FootprintList& present) {
        for (PathFootprint* p : present) {
            if (p) Add(p);
        }
    }

    // Lists the footprint at its place, after every footprint listed before.
    void Add(PathFootprint* p) {
        Remove(p);
        Slot& slot = slots_[p];
        slot.order = nextOrder_++;
        List(p, slot);
    }

    // Lists a listed footprint again at its place; its order stays. One that
    // stays within the same cells keeps its entry.
    void Move(PathFootprint* p) {
        auto at = slots_.find(p);
        if (at == slots_.end()) return;
        Slot& slot = at->second;
        CellRange range;
        const bool bounded = RangeOf(p->shape, range);
        if (bounded && slot.bounded && range.x0 == slot.range.x0 && range.x1 == slot.range.x1 &&
            range.z0 == slot.range.z0 && range.z1 == slot.range.z1) {
            return;
        }
        Unlist(p, slot);
        List(p, slot);
    }

    void Remove(PathFootprint* p) {
        auto at = slots_.find(p);
        if (at == slots_.end()) return;
        Unlist(p, at->second);
        slots_.erase(at);
    }

    void Clear() {
        slots_.clear();
        cells_.clear();
        everywhere_.clear();
        spanX_ = 0;
        spanZ_ = 0;
    }

    // The footprint's order; -1 when it is not listed.
    int64_t OrderOf(const PathFootprint* p) const {
        auto at = slots_.find(const_cast<PathFootprint*>(p));
        return at == slots_.end() ? -1 : at->second.order;
    }

    // The listed footprints whose cells the shape's square touches, in order.
    void Near(const FootprintShape& shape, std::vector<PathFootprint*>& out) {
        std::vector<Entry>& found = found_;
        found.clear();
        CellRange range;
        if (!RangeOf(shape, range)) {
            for (const auto& [p, slot] : slots_)
                found.push_back({slot.order, p, 0, 0});
        } else {
            found = everywhere_;
            // A range that shares a cell with this one begins at most its
            // widest span before it.
            for (int32_t x = range.x0 - spanX_; x <= range.x1; ++x) {
                for (int32_t z = range.z0 - spanZ_; z <= range.z1; ++z) {
                    auto cell = cells_.find(Key(x, z));
                    if (cell == cells_.end()) continue;
                    for (const Entry& entry : cell->second) {
                        if (entry.x1 >= range.x0 && entry.z1 >= range.z0) found.push_back(entry);
                    }
                }
            }
        }
        std::sort(found.begin(), found.end());
        out.clear();
        for (const Entry& entry : found)
            out.push_back(entry.footprint);
    }

private:
    static constexpr float kCell = 256.0f;
    // Cells a footprint may span on each axis before it counts as everywhere.
    static constexpr int32_t kMaxSpan = 8;
    // Beyond this many cells from the origin a place counts as everywhere.
    static constexpr float kMaxCell = 1.0e6f;

    struct CellRange {
        int32_t x0 = 0, x1 = -1, z0 = 0, z1 = -1;
    };
    struct Slot {
        int64_t order = 0;
        bool bounded = false;
        CellRange range;
    };
    // A listed footprint with the last cells of its range on x and z.
    struct Entry {
        int64_t order;
        PathFootprint* footprint;
        int32_t x1;
        int32_t z1;
        bool operator<(const Entry& other) const { return order < other.order; }
    };

    static uint64_t Key(int32_t x, int32_t z) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
    }
    static bool CellOf(float v, int32_t& cell) {
        const float c = std::floor(v / kCell);
        if (!(c > -kMaxCell && c < kMaxCell)) return false;  // also NaN
        cell = static_cast<int32_t>(c);
        return true;
    }
    static bool RangeOf(const FootprintShape& shape, CellRange& range) {
        const float r = shape.radius;
        if (!(r >= 0.0f) || !std::isfinite(r)) return false;
        const Vec3& c = shape.centre;
        if (!CellOf(c.x - r, range.x0) || !CellOf(c.x + r, range.x1) ||
            !CellOf(c.z - r, range.z0) || !CellOf(c.z + r, range.z1)) {
            return false;
        }
        return range.x1 - range.x0 < kMaxSpan && range.z1 - range.z0 < kMaxSpan;
    }

    static void Erase(std::vector<Entry>& entries, const PathFootprint* p) {
        for (size_t k = 0; k < entries.size(); ++k) {
            if (entries[k].footprint != p) continue;
            entries[k] = entries.back();
            entries.pop_back();
            return;
        }
    }

    void List(PathFootprint* p, Slot& slot) {
        slot.bounded = RangeOf(p->shape, slot.range);
        const CellRange& r = slot.range;
        if (!slot.bounded) {
            everywhere_.push_back({slot.order, p, 0, 0});
            return;
        }
        cells_[Key(r.x0, r.z0)].push_back({slot.order, p, r.x1, r.z1});
        spanX_ = std::max(spanX_, r.x1 - r.x0);
        spanZ_ = std::max(spanZ_, r.z1 - r.z0);
    }

    void Unlist(const PathFootprint* p, const Slot& slot) {
        if (!slot.bounded) {
            Erase(everywhere_, p);
            return;
        }
        auto cell = cells_.find(Key(slot.range.x0, slot.range.z0));
        if (cell == cells_.end()) return;
        Erase(cell->second, p);
        if (cell->second.empty()) cells_.erase(cell);
    }

    std::unordered_map<PathFootprint*, Slot> slots_;
    std::unordered_map<uint64_t, std::vector<Entry>> cells_;
    std::vector<Entry> everywhere_;
    // The widest span (in cells, less one) of any footprint listed so far.
    int32_t spanX_ = 0;
    int32_t spanZ_ = 0;
    int64_t nextOrder_ = 0;
    // Near's working list, kept for its storage.
    std::vector<Entry> found_;
};

namespace {

// The number of the last footprint visited by a contact walk (of any
// location), which marks its contacts (PathFootprint::contactMark).
uint64_t contactMarks = 0;

// The pair (g, m) stopped touching: each side that reacts to the other hears
// "OFF", g first.
void TellEnded(PathFootprint& g, PathFootprint& m) {
    if (g.ReactsTo(m)) g.NotifyContact(m, StateOff());
    if (m.ReactsTo(g)) m.NotifyContact(g, StateOff());
}

}  // namespace

// A footprint stands in one location at a time: entering another one leaves
// the one it stood in (its contacts there end).
void LocationProxy::AddPresent(WorldProxy* location, PathFootprint* footprint) {
    LocationProxy* self = FromProxy(location);
    if (!self || !footprint || footprint->presentIn == self->serial_) return;
    if (LocationProxy* old = FindBySerial(footprint->presentIn)) RemoveContacts(old, footprint);
    footprint->presentIn = self->serial_;
    footprint->presentAt = self->present_.Count();
    *self->present_.AppendGrowing() = footprint;
    ++self->presentCount_;
    if (self->grid_) self->grid_->Add(footprint);
    if (self->walkingMoved_) self->walkAdded_.push_back(footprint);
}

void LocationProxy::AddMoved(WorldProxy* location, PathFootprint* footprint) {
    LocationProxy* self = FromProxy(location);
    if (!self || !footprint) return;
    // A footprint moved while the contacts are brought up to date stands
    // elsewhere now, whether it waits in the moved set already or not.
    if (self->walkingMoved_) self->walkMoved_.push_back(footprint);
    if (self->grid_) self->grid_->Move(footprint);
    if (footprint->movedIn == self->serial_) return;
    if (LocationProxy* old = FindBySerial(footprint->movedIn)) old->TakeOutOfMoved(footprint);
    footprint->movedIn = self->serial_;
    footprint->movedAt = self->moved_.Count();
    *self->moved_.AppendGrowing() = footprint;
    ++self->movedCount_;
}

void LocationProxy::TakeOutOfSets(PathFootprint* footprint) {
    if (footprint->presentIn == serial_) {
        footprint->presentIn = 0;
        LeaveSet(present_, presentCount_, footprint, &PathFootprint::presentAt, true);
        if (grid_) grid_->Remove(footprint);
    }
    TakeOutOfMoved(footprint);
}

void LocationProxy::TakeOutOfMoved(PathFootprint* footprint) {
    if (footprint->movedIn != serial_) return;
    footprint->movedIn = 0;
    // The walk skips the null and its indices stay; it closes the set up itself.
    LeaveSet(moved_, movedCount_, footprint, &PathFootprint::movedAt, !walkingMoved_);
}

void LocationProxy::LeaveSet(FootprintList& set, int32_t& count, PathFootprint* footprint,
                             int32_t PathFootprint::*at, bool closeUp) {
    int32_t k = footprint->*at;
    if (k < 0 || k >= set.Count() || set[k] != footprint) k = set.IndexOf(footprint);
    footprint->*at = -1;
    if (k < 0) return;
    set[k] = nullptr;
    --count;
    // Closed up when the nulls outnumber the footprints: each footprint is
    // moved once for every footprint that left before, so leaving costs a
    // constant time on average.
    if (!closeUp || set.Count() <= 2 * count + 32) return;
    CloseUp(set, at, 0);
}

int32_t LocationProxy::CloseUp(FootprintList& set, int32_t PathFootprint::*at, int32_t from) {
    int32_t kept = 0;
    for (int32_t i = from; i < set.Count(); ++i) {
        PathFootprint* p = set[i];
        if (!p) continue;
        p->*at = kept;
        set[kept++] = p;
    }
    if (kept == 0) {
        set = FootprintList();
    } else {
        set.Resize(kept);
    }
    return kept;
}

void LocationProxy::ClearSets() {
    for (PathFootprint* footprint : present_) {
        if (footprint && footprint->presentIn == serial_) {
            footprint->presentIn = 0;
            footprint->presentAt = -1;
        }
    }
    for (PathFootprint* footprint : moved_) {
        if (footprint && footprint->movedIn == serial_) {
            footprint->movedIn = 0;
            footprint->movedAt = -1;
        }
    }
    present_ = FootprintList();
    moved_ = FootprintList();
    presentCount_ = 0;
    movedCount_ = 0;
}

void LocationProxy::RemoveContacts(WorldProxy* location, PathFootprint* footprint) {
    LocationProxy* self = FromProxy(location);
    if (!self || !footprint) return;
    // Out of the sets and the contact list first: the notices run scripts,
    // which may make this footprint or its partners leave again.
    self->TakeOutOfSets(footprint);
    FootprintList contacts = footprint->contacts;
    footprint->contacts = FootprintList();
    for (int i = 0; i < contacts.Count(); ++i) {
        PathFootprint* g = contacts[i];
        if (!g) continue;
        const int at = g->contacts.IndexOf(footprint);
        if (at < 0) continue;  // the contact ended under an earlier notice
        g->contacts.RemoveRange(at, 1);
        TellEnded(*g, *footprint);
    }
}

void LocationProxy::MarkPathOccupancy(WorldProxy*, PathFootprint* footprint, bool mark) {
    if (!PathGridLoaded || !footprint) return;
    const Vec3& centre = footprint->shape.centre;
    GlobalPathGrid().MarkSphere(Vec4(centre.x, centre.y, centre.z, 1.0f), footprint->shape.radius,
                                mark ? 1 : 0);
}

void LocationProxy::UpdateContacts() {
    if (walkingMoved_) return;  // a handler's update inside the walk
    walkingMoved_ = true;
    // The size is read at every step: footprints that handlers move join the
    // walk. Handlers that keep moving objects in and out cannot hold the walk:
    // past the limit the footprints left wait for the next pass.
    const int limit = 64 * (moved_.Count() + 1);
    std::vector<PathFootprint*>& nearby = walkNearby_;
    std::vector<PathFootprint*>& candidates = walkCandidates_;
    bool gridUsed = false;
    int i = 0;
    for (; i < moved_.Count() && i < limit; ++i) {
        PathFootprint* m = moved_[i];
        if (!m) continue;
        if (!m->active) {
            // Every contact ends; each is taken off both lists before its notice.
            while (m->contacts.Count() > 0) {
                const int last = m->contacts.Count() - 1;
                PathFootprint* g = m->contacts[last];
                m->contacts.RemoveRange(last, 1);
                if (!g) continue;
                RemoveFirst(g->contacts, m);
                TellEnded(*g, *m);
            }
            m->contacts = FootprintList();
            continue;
        }
        if (m->presentIn != serial_) continue;

        // The candidates to meet, before any notice changes the sets: the
        // present footprints near it, in the order of the present list. The
        // grid is built at the first walk that needs it; the sets' changes keep
        // it up to date from then on, between the walks too, so that a tick
        // lists again only what moved.
        if (!grid_) {
            grid_ = new ContactGrid();
            grid_->Build(present_);
        }
        if (!gridUsed) {
            gridUsed = true;
            ++contactGridBuilds_;
        }
        ContactGrid& grid = *grid_;
        grid.Near(m->shape, nearby);
        auto mayTouch = [this, m](const PathFootprint* p) {
            if (!p || p == m || p->presentIn != serial_) return false;
            if (p->owner == m->owner || !p->active) return false;
            return p->ReactsTo(*m) || m->ReactsTo(*p);
        };
        auto mayMeet = [&mayTouch, m](const PathFootprint* p) {
            return mayTouch(p) && m->contacts.IndexOf(const_cast<PathFootprint*>(p)) < 0;
        };
        // Before any notice runs, m's present contacts carry this footprint's
        // mark: the same test as mayMeet without a search of the list.
        const uint64_t mark = ++contactMarks;
        for (PathFootprint* g : m->contacts) {
            if (g) g->contactMark = mark;
        }
        candidates.clear();
        for (PathFootprint* p : nearby) {
            if (mayTouch(p) && p->contactMark != mark) candidates.push_back(p);
        }
        // Handlers may move footprints that were present but far: those join
        // the candidates not yet met, in the order of the present list, as they
        // would have been among them (footprints that entered meanwhile do
        // not).
        const size_t movedMark = walkMoved_.size();
        const size_t addedMark = walkAdded_.size();
        size_t movedSeen = movedMark;
        auto joinMoved = [&](size_t from) {
            std::vector<PathFootprint*> rest(candidates.begin() + static_cast<ptrdiff_t>(from),
                                             candidates.end());
            for (size_t k = movedSeen; k < walkMoved_.size(); ++k) {
                PathFootprint* f = walkMoved_[k];
                if (!mayMeet(f)) continue;
                if (std::find(walkAdded_.begin() + static_cast<ptrdiff_t>(addedMark),
                              walkAdded_.end(), f) != walkAdded_.end()) {
                    continue;
                }
                if (std::find(candidates.begin(), candidates.end(), f) != candidates.end())
                    continue;
                rest.push_back(f);
            }
            movedSeen = walkMoved_.size();
            std::vector<std::pair<int64_t, PathFootprint*>> ordered;
            for (PathFootprint* f : rest)
                ordered.emplace_back(grid.OrderOf(f), f);
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            candidates.resize(from);
            for (const auto& entry : ordered)
                candidates.push_back(entry.second);
        };

        // Contacts that no longer overlap end, from the last to the first.
        for (int k = m->contacts.Count() - 1; k >= 0; --k) {
            if (k >= m->contacts.Count()) {
                k = m->contacts.Count();  // a notice shortened the list
                continue;
            }
            PathFootprint* g = m->contacts[k];
            if (!g || ShapesOverlap(g->shape, m->shape)) continue;
            m->contacts.RemoveRange(k, 1);
            RemoveFirst(g->contacts, m);
            TellEnded(*g, *m);
        }

        // New contacts, each checked again: a notice may have taken either
        // side out of the location or switched it off.
        for (size_t c = 0;; ++c) {
            if (walkMoved_.size() != movedSeen) joinMoved(c);
            if (c >= candidates.size()) break;
            PathFootprint* p = candidates[c];
            if (m->presentIn != serial_ || !m->active) break;
            if (p->presentIn != serial_ || !p->active) continue;
            if (!ShapesOverlap(p->shape, m->shape)) continue;
            if (m->contacts.IndexOf(p) >= 0) continue;  // met already
            *m->contacts.AppendOne() = p;
            if (p->contacts.IndexOf(m) < 0) *p->contacts.AppendOne() = m;
            if (p->ReactsTo(*m)) p->NotifyContact(*m, StateOn());
            // The first notice may have ended the contact again or taken either
            // side out of the location.
            if (!m->ReactsTo(*p) || m->contacts.IndexOf(p) < 0) continue;
            if (m->presentIn != serial_ || p->presentIn != serial_) continue;
            m->NotifyContact(*p, StateOn());
        }
    }
    walkingMoved_ = false;
    walkMoved_.clear();
    walkAdded_.clear();
    const int handled = i < moved_.Count() ? i : moved_.Count();
    for (int k = 0; k < handled; ++k) {
        PathFootprint* m = moved_[k];
        if (m && m->movedIn == serial_) {
            m->movedIn = 0;
            m->movedAt = -1;
        }
    }
    // The footprints left for the next pass, closed up in their order.
    movedCount_ = CloseUp(moved_, &PathFootprint::movedAt, handled);
}

void LocationProxy::DropContactGrid() {
    delete grid_;
    grid_ = nullptr;
}

void LocationProxy::ReleasePresence() {
    if (grid_) grid_->Clear();
    ClearSets();
}

// world/model_definition.h (not included: the engine's node headers above
// give the name ModelSocket another meaning).
void InstallModelDefinitionServices();

RecordProxy* HostLocationProxy(ScriptHost& host) {
    if (RecordProxy* owner = host.GetProxy()) {
        PlacedProxy* placed = FindVisualComponent(static_cast<WorldProxy*>(owner));
        if (PlacedProxy* location = placed ? placed->GetLocation() : nullptr) return location;
    }
    return LocationProxy::GetActive();
}

namespace {

ScriptHost* HostOfProxy(RecordProxy* proxy) {
    return FindScriptHost(static_cast<WorldProxy*>(proxy));
}

// The stored placement of a host's world object (its "THBVisual" part).
PlacedProxy* PlacedOwner(ScriptHost& host) {
    return FindVisualComponent(static_cast<WorldProxy*>(host.GetProxy()));
}

bool GetOwnerPlacement(ScriptHost& host, Vec3& position, Vec3& orientation) {
    PlacedProxy* placed = PlacedOwner(host);
    if (!placed) return false;
    position = placed->position;
    orientation = placed->orientation;
    return true;
}

void SetOwnerPlacement(ScriptHost& host, const Vec3& position, const Vec3& orientation) {
    if (PlacedProxy* placed = PlacedOwner(host)) {
        placed->position = position;
        placed->orientation = orientation;
    }
}

// What the script's vector functions ask of the location a host stands in.
Vec3 LocationIllumination(RecordProxy* location, const Vec3& point) {
    LocationProxy* place = LocationProxy::FromProxy(static_cast<WorldProxy*>(location));
    return place ? place->GetIllumination(point) : Vec3(1.0f, 1.0f, 1.0f);
}

Vec3 LocationFreePoint(RecordProxy* location, const Vec3& point) {
    LocationProxy* place = LocationProxy::FromProxy(static_cast<WorldProxy*>(location));
    return place ? place->GetFreePoint(point) : point;
}

RecordProxy* CreateLocationProxy(DbLocation* record) {
    return LocationProxy::Create(record);
}

}  // namespace

void InstallWorldServices() {
    ScriptHostServices& host = GetScriptHostServices();
    host.findHostLocation = &HostLocationProxy;
    host.hostOfProxy = &HostOfProxy;
    host.getOwnerPlacement = &GetOwnerPlacement;
    host.setOwnerPlacement = &SetOwnerPlacement;
    InstallModelDefinitionServices();
    InstallObjectPathServices();
    InstallSpotServices();
    WorldRecordHooks& records = GetWorldRecordHooks();
    records.createLocationProxy = &CreateLocationProxy;
    records.createExitProxy = [](DbExit* record) -> RecordProxy* {
        return ExitProxy::Create(record);
    };
    records.createPropProxy = [](DbProp* record) -> RecordProxy* {
        return PropProxy::Create(record);
    };
    records.createEventProxy = [](DbEvent* record) -> RecordProxy* {
        return EventProxy::Create(record);
    };
    InstallMagicServices();
    InstallFootprintServices();
    GetVectorServices().illumination = &LocationIllumination;
    GetVectorServices().freePoint = &LocationFreePoint;
}
