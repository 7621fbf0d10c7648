/*
 * Builds the world objects for events, exits, items and props and drives their updates, showing,
 * saving and footprints. Each Create constructs the proxy and then calls Finish, which must run
 * before the first update or show because it gives the footprint its values and owner. After that,
 * Update hands the phase to the shared visual and host step and, for kinds with a footprint, to
 * UpdateFootprint. The model part, script host and footprint are shared by all these steps, and
 * the footprint reaches the location only through the host.
 */
#include "world/object_proxies.h"

#include "database/object_handle.h"
#include "database/storage.h"
#include "world/model_definition.h"
#include "world/proxy_properties.h"

namespace {

// A radius counts only when strictly above 1.0.
constexpr float kMinRadius = 1.0f;

// The active state keeps its default of true, so "none" is expressed by flags 0 alone.
FootprintValues Footprint(int32_t mask, int32_t kind, int32_t flags) {
    FootprintValues values;
    values.mask = mask;
    values.kind = kind;
    values.flags = flags;
    values.radiusName = AtomOf<"outer">();
    return values;
}

FootprintValues NoFootprint() {
    return Footprint(-1, -1, 0);
}

SharedString OwnerName(DbObject* record) {
    return record ? ObjectHandle::Format(record->Id(), record->Number()) : SharedString();
}

}  // namespace

FootprintValues EventFootprint(const ModelDefinition* definition) {
    // A radOuter of exactly 1.0 gives none, while 1.5 gives (1, 4, 2): contacts are reported but
    // no cells are marked.
    if (definition && definition->radOuter > kMinRadius) return Footprint(1, 4, 2);
    return NoFootprint();
}

FootprintValues ExitFootprint() {
    return Footprint(0, 2, 4);
}

FootprintValues PropFootprint(const ModelDefinition* definition) {
    // The inner radius wins: radInner 2.0 with radOuter 3.0 yields flags 1, and flags 4 is reached
    // only when the inner test fails.
    if (definition && definition->radInner > kMinRadius) return Footprint(0, 2, 1);
    if (definition && definition->radOuter > kMinRadius) return Footprint(0, 2, 4);
    return NoFootprint();
}

bool IsProp(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"prop">());
}

namespace world {

// The model part is declared before the host, so it is already built when its address is passed
// on, and it outlives the host on destruction.
template <class K>
ObjectProxy<K>::ObjectProxy(DbObject* record)
    : ScriptedModelProxy<RecordProxy<K>>(record),
      host_(&model_, AtomOf<"Object">(), record ? record->Id() : Atom(), "Props",
            OwnerName(record)) {}

template <class K>
ObjectProxy<K>::~ObjectProxy() {
    // Without an owner the dying object's scripts hear nothing; its partners
    // hear "OFF", and the cells it marked are cleared.
    footprint_.owner = nullptr;
    // This belongs in the destructor's body, where the footprint, host and model part are all
    // still alive.
    host_.UpdatePathOccupancy(false, footprint_);
}

template <class K>
FootprintValues ObjectProxy<K>::Footprint() const {
    FootprintValues values;
    values.active = footprint_.active != 0;
    values.mask = footprint_.mask;
    values.kind = footprint_.kind;
    values.flags = footprint_.flags;
    values.radiusName = footprint_.shapeName;
    return values;
}

template <class K>
void ObjectProxy<K>::Finish(bool collider, const FootprintValues& footprint) {
    model_.SetOwner(this, this->record_);
    // The common properties and the collider flag in one batch: a fresh host
    // takes them in one go. The host is named by the record's printed handle,
    // which is the object's address.
    ScriptVariableBatch batch(host_.Variables());
    BindCommonProperties(batch, host_, this, true);
    if (collider) {
        collider_ = 1;
        // The variable is bound to the member's address, so UpdateFootprint reads whatever value
        // scripts have left there.
        batch.Bind(AtomOf<"fCollider">(), TypedValue::BindInteger(&collider_));
    }
    batch.Apply();
    host_.CreateVarsFromRecord(AtomArray());
    // These lines only store values; Show is what passes the footprint to the host for
    // registering.
    footprint_.active = footprint.active ? 1 : 0;
    footprint_.mask = footprint.mask;
    footprint_.kind = footprint.kind;
    footprint_.flags = footprint.flags;
    footprint_.contacts = FootprintList();
    // Until the owner is set, NotifyContact returns early and no contact reaches the scripts.
    footprint_.owner = &host_;
    footprint_.shapeName = footprint.radiusName;
}

template <class K>
void* ObjectProxy<K>::QueryComponent(Atom name) {
    // The result is untyped, so a caller must cast it back to exactly the type that belongs to the
    // name it asked for.
    if (name == WorldProxy::ComponentName(WorldProxy::kHost)) return &host_;
    if (name == WorldProxy::ComponentName(WorldProxy::kModel)) return &model_;
    return PlacedProxy::QueryComponent(name);
}

template <class K>
bool ObjectProxy<K>::Save(Archive& archive) {
    // Load reads the two parts in this same order, so both methods must change together.
    return PlacedProxy::Save(archive) && host_.Save(archive);
}

template <class K>
bool ObjectProxy<K>::Load(Archive& archive) {
    return PlacedProxy::Load(archive) && host_.Load(archive);
}

template <class K>
bool ObjectProxy<K>::RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                                int32_t tableIndex) {
    WorldProxy::CommandScope scope;
    if (host_.RunCommand(word, subWord, arguments, tableIndex)) return true;
    return PlacedProxy::RunCommand(word, subWord, arguments, tableIndex);
}

template <class K>
void ObjectProxy<K>::ApplyPlacement() {
    model_.SetRotation(this->orientation);
    model_.SetPosition(this->position);
}

template <class K>
bool ObjectProxy<K>::UpdateVisualAndHost(int32_t phase) {
    // What the handlers release waits for the next tick.
    WorldProxy::CommandScope scope;
    // Read before any handler runs, since a handler or the host's update may change it; the caller
    // gets this earlier state.
    const bool shown = !this->IsHidden();
    if (shown) {
        if (phase == 0) {
            this->FireVisualFromVariable(AtomOf<"cbUpdateServer">());
        } else if (phase == 1) {
            this->FireVisualFromVariable(AtomOf<"cbUpdateEngine">());
        }
    }
    host_.Update(phase);
    return shown;
}

template <class K>
void ObjectProxy<K>::UpdateFootprint(int32_t phase, bool followCollider) {
    // Returning here leaves the moved flag untaken, so a move made while hidden still counts at
    // the first phase 0 pass after the object is shown.
    if (phase != 0 || this->IsHidden() || footprint_.flags == 0) return;
    // The host's moved flag: set by a script's placement and by every frame
    // that moved the node, until this logic pass takes it.
    const bool moved = host_.TakeMovedFlag();
    if (!followCollider) {
        if (moved) host_.MovePathOccupancy(footprint_);
        return;
    }
    // Reduced to 0 or 1 before comparing: a switch going from 1 to 5 is no change, while 1 to 0
    // moves the footprint once and then stays quiet.
    const uint8_t active = collider_ != 0 ? 1 : 0;
    if (moved || footprint_.active != active) {
        footprint_.active = active;
        host_.MovePathOccupancy(footprint_);
    }
}

template <class K>
void ObjectProxy<K>::Show(bool shown, bool withFootprint) {
    // Stopping on an equal state keeps the footprint from being registered twice and the visual
    // events from repeating.
    if (shown == !this->IsHidden()) return;
    WorldProxy::CommandScope scope;
    if (!shown) {
        if (withFootprint) host_.UpdatePathOccupancy(false, footprint_);
        this->FireVisualEvent(AtomOf<"Hide">());
    }
    host_.Show(shown);
    // The scene node exists only while the object is shown, so the placement is applied again
    // after the host's switch and before the footprint is registered.
    ApplyPlacement();
    if (shown) {
        if (withFootprint) host_.UpdatePathOccupancy(true, footprint_);
        this->FireVisualEvent(AtomOf<"Show">());
    }
}

// The template's bodies are in this file, so a new kind used from elsewhere needs its own line
// here or it will not link.
template class ObjectProxy<DbEvent>;
template class ObjectProxy<DbExit>;
template class ObjectProxy<DbItem>;
template class ObjectProxy<DbProp>;

}  // namespace world

// ---------------------------------------------------------------------------
// The four kinds

EventProxy* EventProxy::Create(DbObject* record) {
    // The null test must come first because the lookup reads the record's id. Callers have to
    // expect null.
    if (!record || !StorageFindBlock(AtomOf<"Object">(), record->Id())) return nullptr;
    auto* proxy = new EventProxy(record);
    proxy->Finish(true, EventFootprint(proxy->model_.Definition()));
    return proxy;
}

void EventProxy::Update(int32_t phase) {
    // The answer can be dropped because UpdateFootprint tests the hidden state itself, after the
    // host's update.
    UpdateVisualAndHost(phase);
    UpdateFootprint(phase, true);
}

ExitProxy* ExitProxy::Create(DbObject* record) {
    auto* proxy = new ExitProxy(record);
    proxy->Finish(false, ExitFootprint());
    return proxy;
}

void ExitProxy::Update(int32_t phase) {
    // Only a move counts for an exit, and only when it was shown before the
    // host's update.
    if (UpdateVisualAndHost(phase)) UpdateFootprint(phase, false);
}

ItemProxy* ItemProxy::Create(DbObject* record) {
    auto* proxy = new ItemProxy(record);
    proxy->Finish(false, FootprintValues());
    return proxy;
}

void ItemProxy::Update(int32_t phase) {
    UpdateVisualAndHost(phase);
}

bool ItemProxy::Load(Archive& archive) {
    // Answering true keeps an empty part from counting as a failed load.
    if (!archive.IsWriting() && archive.BytesLeft() == 0) return true;
    return ObjectProxy::Load(archive);
}

PropProxy* PropProxy::Create(DbObject* record) {
    auto* proxy = new PropProxy(record);
    // The variant is chosen before the properties bind "Skin" to it.
    if (const ModelDefinition* definition = proxy->model_.Definition()) {
        const ModelVariant* variant = ModelDefinition::ChooseVariant(definition, AtomArray());
        // A null variant is passed on as it is, and the host's variant name then stays unchanged.
        proxy->model_.SetDefinition(proxy->model_.DefinitionFile(), definition, variant);
        if (variant) proxy->host_.VariantRef() = variant->name;
    }
    proxy->Finish(true, PropFootprint(proxy->model_.Definition()));
    return proxy;
}

void PropProxy::Update(int32_t phase) {
    UpdateVisualAndHost(phase);
    UpdateFootprint(phase, true);
}
