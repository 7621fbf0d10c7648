/*
 * Reads a location's spots and environment from its definition document, then shows, hides and
 * updates the place together with the objects its record lists, its magic objects and its decor.
 * Create ties host and model to the record and ends in ReadDefinition, which fills spots_ and env_
 * and publishes the environment. SetShown marks the active location, passes the change down the
 * lists and builds or releases the decor. Update walks the same lists and ends phase 0 with the
 * contacts. Script handlers run inside these calls and may hide the location again, so hidden
 * state and decor count are tested anew after events, and decor whose handler still runs is
 * deleted later.
 */
#include "world/location_proxy.h"

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "database/db_root.h"
#include "database/db_world.h"
#include "database/object_handle.h"
#include "database/record_body.h"
#include "database/storage.h"
#include "foundation/random_int.h"
#include "foundation/text_document.h"
#include "world/list_walk.h"
#include "world/magic_proxy.h"
#include "world/model_part.h"
#include "world/proxy_properties.h"
#include "world/world_hooks.h"

namespace {

// Set when a location is shown; a hide or the destructor clears it only if it still points to that
// same location. Showing B before hiding A therefore leaves B active.
LocationProxy* activeLocation = nullptr;
// Incremented before use, so the first location gets 1 and 0 stays free to mean "no location".
// Numbers are not handed out again, so a stale one finds nothing, where a stale address could
// match a new object.
uint64_t lastSerial = 0;
// Every location proxy that exists, by its serial number. A proxy that
// outlives the table (the module's statics go first) has nothing to leave.
bool liveTableGone = false;
// Its entries come from the array pool: one is made and dropped with every
// location of a world.
struct LiveLocationTable {
    std::unordered_map<uint64_t, LocationProxy*, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       PoolAllocator<std::pair<const uint64_t, LocationProxy*>>>
        bySerial;
    LiveLocationTable() = default;
    // No copies: destroying one would set liveTableGone while the real table still stands.
    LiveLocationTable(const LiveLocationTable&) = delete;
    LiveLocationTable& operator=(const LiveLocationTable&) = delete;
    // The body runs before the map member is destroyed, so the flag is already set when the map
    // goes. Code that touches bySerial tests the flag first.
    ~LiveLocationTable() { liveTableGone = true; }
};
LiveLocationTable liveTable;

}  // namespace

// ---------------------------------------------------------------------------
// Construction

LocationProxy::LocationProxy(DbObject* record)
    : ScriptedProxy(record),
      host_(
          &model_, AtomOf<"Location">(), record_ ? record_->Id() : Atom(), "Props",
          ObjectHandle::Format(record_ ? record_->Id() : Atom(), record_ ? record_->Number() : 0)),
      serial_(++lastSerial) {
    if (!liveTableGone) liveTable.bySerial.emplace(serial_, this);
}

LocationProxy* LocationProxy::FindBySerial(uint64_t serial) {
    if (serial == 0 || liveTableGone) return nullptr;
    const auto found = liveTable.bySerial.find(serial);
    return found != liveTable.bySerial.end() ? found->second : nullptr;
}

// The order matters. The environment document must exist before ReadDefinition, whose last step
// publishes into it and does nothing without one. The common properties are bound before the
// variables are created from the record.
LocationProxy* LocationProxy::Create(DbObject* record) {
    LocationProxy* proxy = new LocationProxy(record);
    WorldHooks& hooks = GetWorldHooks();
    // The document is made bound to the environment's schema and reset, as
    // a reload would reset it.
    if (hooks.createDocument) {
        proxy->environment_ = hooks.createDocument(AtomOf<"EEnvironment">());
    }
    proxy->model_.SetOwner(proxy, proxy->record_);
    {
        // The host is named by the record's printed handle, which is the
        // location's address.
        ScriptVariableBatch batch(proxy->host_.Variables());
        BindCommonProperties(batch, proxy->host_, proxy, true);
    }
    proxy->host_.CreateVarsFromRecord(AtomArray());
    proxy->ReadDefinition();
    return proxy;
}

// The location leaves activeLocation and the serial table first, so Hide handlers run by
// ReleaseDecor can no longer reach it through GetActive or FindBySerial while it is being taken
// apart.
LocationProxy::~LocationProxy() {
    if (activeLocation == this) activeLocation = nullptr;
    // The footprints are not touched: their objects may be gone already, and
    // the serial number they hold names no other location.
    if (!liveTableGone) liveTable.bySerial.erase(serial_);
    present_ = FootprintList();
    moved_ = FootprintList();
    presentCount_ = 0;
    movedCount_ = 0;
    DropContactGrid();
    RemoveMapNodes();
    ReleaseDecor();
    if (environment_ && GetWorldHooks().destroyDocument) {
        GetWorldHooks().destroyDocument(environment_);
    }
    // Nulled before the magic objects are released, so that QueryComponent cannot hand out the
    // destroyed document during their release.
    environment_ = nullptr;
    ReleaseEffects();
}

bool LocationProxy::IsLocationRecord(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"location">());
}

LocationProxy* LocationProxy::GetActive() {
    return activeLocation;
}

LocationProxy* LocationProxy::FromProxy(WorldProxy* proxy) {
    // The kind name is the sole guard of the cast below: a proxy that answers "location" must
    // really be a LocationProxy.
    if (!proxy || !proxy->KindName().IsText("location")) return nullptr;
    return static_cast<LocationProxy*>(proxy);
}

// ---------------------------------------------------------------------------
// Definition and environment

void LocationProxy::ReloadDefinition() {
    WorldHooks& hooks = GetWorldHooks();
    // The reset comes before the reading because ReadDefinition ends by publishing; done
    // afterwards it would wipe the new values.
    if (environment_ && hooks.resetDocument) {
        hooks.resetDocument(environment_, AtomOf<"EEnvironment">());
    }
    ReadDefinition();
}

void LocationProxy::ReadDefinition() {
    spots_.Release();
    // ReadWorldBlock passes several env_ members as fallbacks for absent keys, so they must be
    // back at their defaults here, or the values of an earlier read would show through.
    env_ = EnvironmentValues();
    TextDocument* document =
        record_ ? StorageFindBlock(AtomOf<"Location">(), record_->Id()) : nullptr;
    worldFileProblem_.clear();
    if (record_ && !document) worldFileProblem_ = "is missing";
    if (document) {
        // Holds until a "world" block turns up; ReadWorldBlock then overwrites it with its own
        // finding, which is empty when the file is named.
        worldFileProblem_ = "has no \"world\" block";
        const Atom spot = AtomOf<"spot">();
        const Atom world = AtomOf<"world">();
        document->Rewind();
        Atom kind;
        Atom name;
        while (document->NextBlockHeader(kind, name)) {
            if (kind == spot) {
                ReadSpot(*document);
            } else if (kind == world) {
                ReadWorldBlock(*document);
            }
        }
    }
    PublishEnvironment();
}

void LocationProxy::ReadSpot(TextDocument& document) {
    SpotRecord record;
    record.group = document.GetBlockName();
    record.name = document.GetAtom(document.FindEntry(AtomOf<"Name">()), Atom());
    // A spot is looked up by group, name and index. One without a block name or a "Name" entry
    // could not be addressed and is dropped; a missing "Index" is no fault and counts as 0.
    if (!record.group.IsValid() || !record.name.IsValid()) return;
    record.index = document.GetInt(document.FindEntry(AtomOf<"Index">()), 0);
    record.position = document.GetVector3(document.FindEntry(AtomOf<"Pos">()), 0.0f, 0.0f, 0.0f);
    record.orientation = document.GetVector3(document.FindEntry(AtomOf<"Ori">()), 0.0f, 0.0f, 0.0f);
    record.filter = document.GetAtomList(document.FindEntry(AtomOf<"Filter">()));
    *spots_.AppendOne() = record;
}

void LocationProxy::ReadWorldBlock(TextDocument& document) {
    auto entry = [&document](const char* key) {
        return document.FindEntry(AtomTable::Intern(key));
    };
    // The entry number is kept because it tells two cases apart: negative means the key is absent,
    // while a key that is present with empty text gets its own message.
    const int32_t filename = entry("Filename");
    worldFile_ = document.GetText(filename, "LINGO");
    // With several "world" blocks the last one names the world, and its fault is told.
    worldFileProblem_ = filename < 0 ? "has no \"Filename\" in its \"world\" block"
                        : document.GetText(filename).IsEmpty()
                            ? "names an empty \"Filename\" in its \"world\" block"
                            : "";
    env_.origin = document.GetVector3(entry("Origin"), 0.0f, 0.0f, 0.0f);
    env_.fogColor = document.GetVector3(entry("FogColor"), 255.0f, 255.0f, 255.0f);
    env_.fogNearZ = document.GetFloat(entry("FogNearZ"), env_.fogNearZ);
    // Falls back to the FogNearZ read on the line above, so the two must stay in this order. A
    // block with FogNearZ 300 and no FogNearestZ gives 300 for both.
    env_.fogNearestZ = document.GetFloat(entry("FogNearestZ"), env_.fogNearZ);
    env_.fogFarZ = document.GetFloat(entry("FogFarZ"), env_.fogFarZ);
    env_.farZ = document.GetFloat(entry("FarZ"), env_.farZ);
    env_.farCamera = document.GetFloat(entry("FarCamera"), env_.farCamera);
    env_.interior = document.GetInt(entry("Interior"), 0);
    // Needs interior to be read already: without the key an interior gets 0.5 and an exterior 0.0.
    // The member's default of 1.0 survives only when there is no "world" block at all.
    env_.illumination = document.GetFloat(entry("Illumination"), env_.interior != 0 ? 0.5f : 0.0f);
    env_.ambient = document.GetFloat(entry("Ambient"), env_.ambient);
    env_.fog = document.GetInt(entry("Fog"), 0);
    env_.fpCamera = document.GetInt(entry("FPCamera"), 0);
    env_.horizonLow = document.GetFloat(entry("HorizonLow"), 500.0f);
    pathGridFile_ = document.GetText(entry("FilenamePathfinding"), "");
}

void LocationProxy::PublishEnvironment() {
    WorldHooks& hooks = GetWorldHooks();
    // Without a document there is nothing to write to. Each setter hook is tested separately, so
    // one that is not installed skips just its own fields. The origin and the ambient factor are
    // not published; they serve decor placement and GetIllumination.
    if (!environment_) return;
    if (hooks.setDocumentInt) {
        hooks.setDocumentInt(environment_, AtomOf<"Fog">(), env_.fog);
        hooks.setDocumentInt(environment_, AtomOf<"FPCamera">(), env_.fpCamera);
        hooks.setDocumentInt(environment_, AtomOf<"Interior">(), env_.interior);
    }
    if (hooks.setDocumentFloat) {
        const struct {
            Atom field;
            float value;
        } kFloats[] = {
            {AtomOf<"FogR">(), env_.fogColor.x},
            {AtomOf<"FogG">(), env_.fogColor.y},
            {AtomOf<"FogB">(), env_.fogColor.z},
            {AtomOf<"FogNearZ">(), env_.fogNearZ},
            {AtomOf<"FogNearestZ">(), env_.fogNearestZ},
            {AtomOf<"FogFarZ">(), env_.fogFarZ},
            {AtomOf<"FarZ">(), env_.farZ},
            {AtomOf<"FarCamera">(), env_.farCamera},
            {AtomOf<"HorizonLow">(), env_.horizonLow},
            {AtomOf<"Illumination">(), env_.illumination},
        };
        for (const auto& row : kFloats)
            hooks.setDocumentFloat(environment_, row.field, row.value);
    }
}

// The point is ignored, so the light is the same all over the location. Illumination is the share
// that does not depend on the time of day: with 0.5, ambient 1 and Time 3 the level is 0.5 + 0.5 x
// 0.2 = 0.6, with illumination 0 it is 0.2, and with 1 the time makes no difference. Without a
// current game daylight stays 1.
Vec3 LocationProxy::GetIllumination(const Vec3&) {
    float daylight = 1.0f;
    if (DbGame* game = CurrentGame()) {
        if (game->Time == 0 || game->Time == 2) {
            daylight = 0.8f;
        } else if (game->Time == 3) {
            daylight = 0.2f;
        }
    }
    const float level = (env_.illumination + (1.0f - env_.illumination) * daylight) * env_.ambient;
    return Vec3(level, level, level);
}

// ---------------------------------------------------------------------------
// The world-object operations

void* LocationProxy::QueryComponent(Atom name) {
    // The pointers go out untyped, so the caller must cast to the exact type belonging to the
    // name. The environment may be null when no document was made.
    if (name == ComponentName(kHost)) return &host_;
    if (name == ComponentName(kModel)) return &model_;
    if (name == ComponentName(kEnvironment)) return environment_;
    return PlacedProxy::QueryComponent(name);
}

// Load must read the parts in the order Save writes them. A failure in the placed part stops
// either one before the host is touched.
bool LocationProxy::Save(Archive& archive) {
    return PlacedProxy::Save(archive) && host_.Save(archive);
}

bool LocationProxy::Load(Archive& archive) {
    return PlacedProxy::Load(archive) && host_.Load(archive);
}

bool LocationProxy::RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                               int32_t tableIndex) {
    CommandScope scope;
    if (word.IsText("PLAY") && (subWord.IsText("Decor") || subWord.IsText("Magic"))) {
        // "Magic", and "Decor" with fewer than two arguments, count as handled: true keeps them
        // from going on to the host and the base class.
        if (subWord.IsText("Magic") || arguments.Count() < 2) return true;
        const TypedValueArray listed = host_.GetListValues(Atom());
        AtomArray names(listed.Count());
        for (int i = 0; i < listed.Count(); ++i)
            names[i] = listed[i].ToAtom();
        const Atom event = arguments[0].ToAtom();
        const Atom param = arguments[1].ToAtom();
        // The count is read again at each step because a fired handler may hide the location, and
        // ReleaseDecor then empties decorHosts_.
        for (int k = 0; k < decorHosts_.Count(); ++k) {
            ScriptHost* decor = decorHosts_[k];
            if (!decor || names.IndexOf(decor->DefinitionName()) < 0) continue;
            // Set before the event, so that "$" already refers to this location's record when the
            // decor's handler runs.
            decor->SetVarReference(AtomOf<"$">(), record_);
            decor->FireEvent(event, param, 0.0f, -1);
        }
        return true;
    }
    if (host_.RunCommand(word, subWord, arguments, tableIndex)) return true;
    return PlacedProxy::RunCommand(word, subWord, arguments, tableIndex);
}

ScriptHost* LocationProxy::DecorHostAt(int32_t index) const {
    return index >= 0 && index < decorHosts_.Count() ? decorHosts_[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Showing and hiding

void LocationProxy::SetShown(bool shown) {
    // True when the state would not change, so a repeated show or hide fires no events and builds
    // nothing twice.
    if (shown == !IsHidden()) return;
    // Objects that handlers release during the walks wait for the next tick.
    CommandScope scope;
    // Fired while the location and its contents are still shown. The Show event mirrors this: it
    // comes last, once contents and decor are in place.
    if (!shown) FireVisualEvent(AtomOf<"Hide">());
    host_.Show(shown);
    host_.ApplyModelPlacement();

    if (environment_ && GetWorldHooks().setDocumentString) {
        const Atom sky = host_.GetVarAtom(AtomOf<"fxSkyBox">());
        GetWorldHooks().setDocumentString(environment_, AtomOf<"SkyBox">(), sky.Text());
    }
    // Set before the contents are shown, so that handlers they run already find this location
    // through GetActive.
    if (shown) activeLocation = this;

    // What the location holds follows it: props, exits, items, characters,
    // magic objects, events, each list from its last entry.
    auto showRecord = [shown](DbObject* record) {
        if (WorldProxy* proxy = ProxyOfRecord(record)) proxy->SetShown(shown);
    };
    if (record_) {
        world::WalkBackward(record_->Props, showRecord);
        world::WalkBackward(record_->Exits, showRecord);
        world::WalkBackward(record_->Items, showRecord);
        world::WalkBackward(record_->Characters, showRecord);
    }
    world::WalkBackward(effects_, [shown](WorldProxy* magic) {
        if (magic) magic->SetShown(shown);
    });
    if (record_) world::WalkBackward(record_->Events, showRecord);

    if (shown) {
        const Atom decor =
            UserSettings().GetAtom(UserSettings().FindEntry(AtomOf<"DECOR">()), Atom());
        if (!decor.IsText("OFF")) BuildDecor();
        // A handler may have hidden the location again meanwhile.
        if (!IsHidden()) FireVisualEvent(AtomOf<"Show">());
        if (!IsHidden()) BuildMapNodes();
    } else {
        // The decor goes while the location is still active, so its Hide handlers can find it
        // through GetActive. The pointer is cleared afterwards, unless a handler has made another
        // location active.
        ReleaseDecor();
        if (activeLocation == this) activeLocation = nullptr;
        RemoveMapNodes();
        ReleasePresence();
    }
}

void LocationProxy::BuildDecor() {
    // Drops decor left from an earlier build, so that a second call does not leave two sets
    // standing.
    ReleaseDecor();
    const Atom group = AtomOf<"DECOR">();
    int32_t count = 0;
    for (const SpotRecord& spot : spots_) {
        if (spot.group == group) ++count;
    }
    if (count == 0) return;
    // Both arrays get their full size up front and share one index: decorHosts_[k] works on
    // decorModels_[k].
    decorHosts_.ResetSize(count);
    decorModels_.ResetSize(count);
    int32_t k = 0;
    for (int s = 0; s < spots_.Count() && k < count; ++s) {
        // A copy, since the Show handler fired further down may change the spot table while this
        // pass still uses the spot.
        const SpotRecord spot = spots_[s];
        if (spot.group != group) continue;
        // A Show handler that hid the location has released the decor.
        if (IsHidden() || k >= decorHosts_.Count()) break;
        const SharedString name = ObjectHandle::Format(spot.name, spot.index);
        // The game's model part: the decor has its engine model, instance and
        // effects while the location is shown.
        ModelPart* model = new ModelPart();
        ScriptHost* host = new ScriptHost(model, AtomOf<"Decor">(), spot.name, "Props", name);
        host->Show(true);
        model->SetRotation(spot.orientation);
        model->SetPosition(env_.origin.Add(spot.position));
        // Both objects are stored before the Show event. If its handler hides the location,
        // ReleaseDecor finds them in the members, sees the handler still running and retires them
        // instead of deleting them.
        decorModels_[k] = model;
        decorHosts_[k] = host;
        host->SetVarReference(AtomOf<"$">(), record_);
        host->FireEvent(AtomOf<"VISUAL">(), AtomOf<"Show">(), 0.0f, -1);
        ++k;
    }
}

namespace {

// Decor objects released while one of their own handlers ran (a decor script
// that hides its location): deleted once no handler of theirs runs any more.
struct RetiredDecor {
    ScriptHost* host = nullptr;
    ScriptModelPart* model = nullptr;
};
// One list for all locations: the next Update of any of them clears it, so decor is deleted even
// if its own location is gone by then.
SharedArray<RetiredDecor, 8> retiredDecor;

void DeleteRetiredDecor() {
    // Walks from the end so that removing entry k does not move those still to be visited. Entries
    // whose handlers still run stay for a later call.
    for (int k = retiredDecor.Count() - 1; k >= 0; --k) {
        const RetiredDecor retired = retiredDecor[k];
        if (retired.host && retired.host->RunningHandlers() > 0) continue;
        retiredDecor.RemoveRange(k, 1);
        // The host was built on the model and goes first, so that it does not outlive what it
        // points to.
        delete retired.host;
        delete retired.model;
    }
}

}  // namespace

void LocationProxy::ReleaseDecor() {
    // Taken out of the members first: a Hide handler may ask for them again.
    SharedArray<ScriptHost*, 8> hosts = decorHosts_;
    SharedArray<ScriptModelPart*, 8> models = decorModels_;
    // With the members empty, a nested ReleaseDecor finds nothing, and no object is hidden or
    // deleted twice.
    decorHosts_ = SharedArray<ScriptHost*, 8>();
    decorModels_ = SharedArray<ScriptModelPart*, 8>();
    for (int k = 0; k < hosts.Count(); ++k) {
        ScriptHost* host = hosts[k];
        ScriptModelPart* model = k < models.Count() ? models[k] : nullptr;
        if (host) {
            host->FireEvent(AtomOf<"VISUAL">(), AtomOf<"Hide">(), 0.0f, -1);
            host->Show(false);
        }
        // Deleting a host here would pull it from under its own running handler, so the pair is
        // parked for DeleteRetiredDecor.
        if (host && host->RunningHandlers() > 0) {
            *retiredDecor.AppendOne() = RetiredDecor{host, model};
        } else {
            delete host;
            delete model;
        }
    }
}

// ---------------------------------------------------------------------------
// Update

void LocationProxy::Update(int32_t phase) {
    // The objects' handlers run inside the update: what they release waits
    // for the next tick.
    CommandScope scope;
    // Done before this update fires any handler of its own.
    DeleteRetiredDecor();
    // Just these callbacks depend on being shown: the host, the listed objects and the magic
    // objects are updated in a hidden location too. Phases other than 0 and 1 have no callback
    // here.
    if (!IsHidden()) {
        if (phase == 0) {
            FireVisualFromVariable(AtomOf<"cbUpdateServer">());
        } else if (phase == 1) {
            FireVisualFromVariable(AtomOf<"cbUpdateEngine">());
        }
    }
    host_.Update(phase);

    // Every object the location lists, then its magic objects; each list's
    // entries as it held them at the start of its walk (handlers may change
    // them).
    if (record_) {
        auto updateRecord = [phase](DbObject* record) {
            if (record) record->UpdateProxy(phase);
        };
        world::WalkForward(record_->Characters, updateRecord);
        world::WalkForward(record_->Props, updateRecord);
        world::WalkForward(record_->Items, updateRecord);
        world::WalkForward(record_->Exits, updateRecord);
        world::WalkForward(record_->Events, updateRecord);
    }
    world::WalkForward(effects_, [phase](WorldProxy* magic) {
        if (magic) magic->Update(phase);
    });
    // Magic objects end one update after they hid themselves; those hidden
    // with their location stay for its next show.
    for (int i = effects_.Count() - 1; i >= 0; --i) {
        WorldProxy* magic = effects_[i];
        if (MagicProxyBase::IsFinished(magic, IsHidden())) {
            effects_.RemoveRange(i, 1);
            magic->Release();
        }
    }

    // The decor goes with a hide, so the test is made at every step.
    for (int k = 0; k < decorHosts_.Count() && !IsHidden(); ++k) {
        if (decorHosts_[k]) decorHosts_[k]->Update(phase);
    }

    // Comes last so that moves made by the handlers above are settled in the same tick, and in
    // phase 0 alone.
    if (phase == 0) UpdateContacts();
}

// ---------------------------------------------------------------------------
// Magic objects

void LocationProxy::ReleaseEffects() {
    // The list is detached first: whatever a release sets off sees effects_ empty, and an object
    // added meanwhile is not lost in this walk.
    SharedArray<WorldProxy*, 32> effects = effects_;
    effects_.Release();
    for (int i = 0; i < effects.Count(); ++i) {
        if (effects[i]) effects[i]->Release();
    }
}

void LocationProxy::AddEffect(WorldProxy* magic) {
    // The list is not searched for duplicates and every entry gets its own Release, so an object
    // must be added once only.
    if (magic) *effects_.AppendOne() = magic;
}

// ---------------------------------------------------------------------------
// The record's lists

RecordArray* LocationProxy::RecordList(const char* field) const {
    if (!record_) return nullptr;
    // Finding the list by property name lets ListCount and ListAt serve all five record lists. The
    // array belongs to the record, so the pointer must not be kept beyond it.
    return GetProperty(record_, AtomTable::Intern(field)).AsReferences();
}

int32_t LocationProxy::ListCount(WorldProxy* location, const char* field) {
    LocationProxy* self = FromProxy(location);
    RecordArray* list = self ? self->RecordList(field) : nullptr;
    return list ? list->Count() : 0;
}

WorldProxy* LocationProxy::ListAt(WorldProxy* location, const char* field, int32_t index) {
    LocationProxy* self = FromProxy(location);
    RecordArray* list = self ? self->RecordList(field) : nullptr;
    // An index past the end gives null, so a caller that counted first stays within bounds even if
    // a handler has shortened the list since.
    if (!list || index < 0 || index >= list->Count()) return nullptr;
    return ProxyOfRecord((*list)[index]);
}

int32_t LocationProxy::CharacterCount(WorldProxy* location) {
    return ListCount(location, "Characters");
}
WorldProxy* LocationProxy::CharacterAt(WorldProxy* location, int32_t index) {
    return ListAt(location, "Characters", index);
}
int32_t LocationProxy::PropCount(WorldProxy* location) {
    return ListCount(location, "Props");
}
WorldProxy* LocationProxy::PropAt(WorldProxy* location, int32_t index) {
    return ListAt(location, "Props", index);
}
int32_t LocationProxy::ItemCount(WorldProxy* location) {
    return ListCount(location, "Items");
}
WorldProxy* LocationProxy::ItemAt(WorldProxy* location, int32_t index) {
    return ListAt(location, "Items", index);
}
int32_t LocationProxy::ExitCount(WorldProxy* location) {
    return ListCount(location, "Exits");
}
WorldProxy* LocationProxy::ExitAt(WorldProxy* location, int32_t index) {
    return ListAt(location, "Exits", index);
}
int32_t LocationProxy::EventCount(WorldProxy* location) {
    return ListCount(location, "Events");
}
WorldProxy* LocationProxy::EventAt(WorldProxy* location, int32_t index) {
    return ListAt(location, "Events", index);
}
// Magic objects are held by the proxy and not by the record, so this pair reads effects_ directly
// and works without a record too.
int32_t LocationProxy::EffectCount(WorldProxy* location) {
    LocationProxy* self = FromProxy(location);
    return self ? self->effects_.Count() : 0;
}
WorldProxy* LocationProxy::EffectAt(WorldProxy* location, int32_t index) {
    LocationProxy* self = FromProxy(location);
    if (!self || index < 0 || index >= self->effects_.Count()) return nullptr;
    return self->effects_[index];
}
