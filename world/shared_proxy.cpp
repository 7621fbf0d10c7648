#include "world/shared_proxy.h"

#include <cstring>

#include "database/db_ops.h"
#include "database/db_root.h"
#include "script/script_craft.h"
#include "script/script_host.h"
#include "script/script_object.h"
#include "world/location_proxy.h"
#include "world/magic_proxy.h"
#include "world/object_path.h"
#include "world/placed_proxy.h"
#include "world/world_hooks.h"

void LocationProxy::CreateSpotObject(Atom group, Atom name, int32_t index) {
    DbObject* created =
        group.IsText("ITEMS") ? GetWorldHooks().generateItem(name) : DbCreateInstance(name, 0, 0);
    if (!created) return;
    // Its travel operation: a prop moves into the location, an item to it.
    created->Use(record_);
    created->TakeSpot(group, name, index);
}

void LocationProxy::RemoveSpotObject(Atom group, Atom name, int32_t index) {
    WorldProxy* occupant = FindObjectOnSpot(group, name, index);
    if (!occupant || !occupant->KindName().IsText("item")) return;
    if (DbObject* record = occupant->GetRecord()) record->Destroy();
}

FootprintShape WorldProxy::GetFootprintShape(Atom radiusName) {
    FootprintShape shape;
    if (PlacedProxy* placed = FindVisualComponent(this)) shape.centre = placed->position;
    shape.radius = GetShapeValue(radiusName);
    shape.secondRadius = shape.radius;
    shape.upper = GetVectorValue(AtomOf<"size">()).y;
    if (radiusName.IsText("sense")) {
        shape.lower = GetShapeValue(AtomOf<"below">());
        shape.upper += GetShapeValue(AtomOf<"above">());
    }
    return shape;
}

SharedArray<WorldProxy*, 8> PathFootprint::ListContactModels() const {
    auto modelOf = [this](const PathFootprint* contact) { return ContactModelOf(*this, contact); };
    // Counted first and sized once: appending one at a time would move the
    // array at every granule.
    int count = 0;
    for (const PathFootprint* contact : contacts) {
        if (modelOf(contact)) ++count;
    }
    SharedArray<WorldProxy*, 8> models;
    if (count == 0) return models;
    models.ResetSizeForOverwrite(count);
    int at = 0;
    for (const PathFootprint* contact : contacts) {
        if (WorldProxy* proxy = modelOf(contact)) models[at++] = proxy;
    }
    return models;
}

void LeaveFootprint(PathFootprint& footprint) {
    LocationProxy* location = LocationProxy::FindBySerial(footprint.presentIn);
    if (!location) {
        footprint.contacts = FootprintList();
        return;
    }
    LocationProxy::RemoveContacts(location, &footprint);
}

namespace {

FootprintShape OwnerShape(ScriptHost& host, Atom shapeName) {
    auto* owner = static_cast<WorldProxy*>(host.GetProxy());
    return owner ? owner->GetFootprintShape(shapeName) : FootprintShape();
}

void EnterLocation(RecordProxy* location, PathFootprint& footprint) {
    auto* place = static_cast<WorldProxy*>(location);
    LocationProxy::AddPresent(place, &footprint);
    LocationProxy::AddMoved(place, &footprint);
}

void FootprintMoved(PathFootprint& footprint) {
    LocationProxy::AddMoved(LocationProxy::FindBySerial(footprint.presentIn), &footprint);
}

// Only a footprint standing in a location has cells of its own: one that never
// entered must not clear the cells of others under a stale shape.
void MarkCells(PathFootprint& footprint, bool mark) {
    if (LocationProxy* location = LocationProxy::FindBySerial(footprint.presentIn))
        LocationProxy::MarkPathOccupancy(location, &footprint, mark);
}

void TellContact(RecordProxy* self, Atom state, int32_t kind, RecordProxy* other) {
    if (PlacedProxy* placed = FindVisualComponent(static_cast<WorldProxy*>(self)))
        placed->OnContact(state, kind, static_cast<WorldProxy*>(other));
}

SharedString PathOf(RecordProxy* proxy) {
    return static_cast<WorldProxy*>(proxy)->GetNodeAddress(Atom(), Atom(), 0);
}

}  // namespace

void InstallFootprintServices() {
    FootprintServices& services = GetFootprintServices();
    services.shapeOf = &OwnerShape;
    services.enter = &EnterLocation;
    services.leave = &LeaveFootprint;
    services.moved = &FootprintMoved;
    services.markCells = &MarkCells;
    services.contact = &TellContact;
    services.pathOf = &PathOf;

    ObjectCommandServices& objects = GetObjectCommandServices();
    // The world objects touching a world object's footprint, from its visual
    // component (a character's; none for other kinds).
    objects.contactProxies = [](RecordProxy* subject) {
        ScriptContactList contacts;
        PlacedProxy* placed = FindVisualComponent(static_cast<WorldProxy*>(subject));
        if (!placed) return contacts;
        for (WorldProxy* object : placed->GetContactProxies(-1)) {
            ScriptContact& contact = *contacts.AppendOne();
            contact.proxy = object;
            contact.record = object ? object->GetRecord() : nullptr;
        }
        return contacts;
    };
    // The creation parameter travels as the instance's two creation words:
    // its kind and its value: a number's (a float's bits), an atom's, and for
    // a reference 1 when it is set, 0 when not (a record does not fit a word;
    // what a definition reads of it is whether it is set); a list of floats is
    // held beside while the instance is made, other lists send 0.
    objects.createInstance = [](Atom id, const TypedValue& parameter) {
        if (const FloatArray* values = parameter.AsFloats())
            return DbCreateInstanceWithFloats(id, *values);
        int32_t word = 0;
        if (const float* real = parameter.AsFloat()) {
            std::memcpy(&word, real, sizeof word);
        } else if (const int32_t* integer = parameter.AsInteger()) {
            word = *integer;
        } else if (const Atom* atom = parameter.AsAtom()) {
            word = atom->Value();
        } else if (DbObject* const* record = parameter.AsReference()) {
            word = *record ? 1 : 0;
        }
        return DbCreateInstance(id, parameter.kind, word);
    };
}

WorldProxy* LocationProxy::SpawnMagic(const MagicRequest& request) {
    MagicProxy* magic = MagicProxy::Create(request);
    if (!magic) return nullptr;
    magic->ApplyPlacement();
    // A spell spawned into a hidden location stays hidden until it shows.
    magic->SetShown(!IsHidden());
    AddEffect(magic);
    return magic;
}

namespace {

WorldProxy* HostObject(ScriptHost& host) {
    return static_cast<WorldProxy*>(host.GetProxy());
}

bool SpotPlacement(DbObject* record, Atom group, Atom name, int32_t index, Vec3& position,
                   Vec3& orientation) {
    return GetSpotPlacement(record, group, name, index, position, orientation);
}

WorldProxy* ResolveObject(ScriptHost& host, Atom path) {
    if (!path.IsValid()) return nullptr;
    const ObjectPath parsed(path.Text());
    if (WorldProxy* self = HostObject(host)) return self->FindProxyByPath(parsed);
    return FindProxyByPath(parsed);
}

DbObject* ResolveRecord(ScriptHost& host, Atom path, bool anyRecord) {
    WorldProxy* object = ResolveObject(host, path);
    if (object || !anyRecord || !path.IsValid()) return object ? object->GetRecord() : nullptr;
    return ResolvePath(host.GetRecord(), ObjectPath(path.Text()));
}

DbObject* HostLocation(ScriptHost& host) {
    RecordProxy* location = HostLocationProxy(host);
    return location ? static_cast<WorldProxy*>(location)->GetRecord() : nullptr;
}

bool BeginPlacement(ScriptHost& host, Atom path, DbObject* location, Vec3& position,
                    Vec3& orientation) {
    const ObjectPath parsed(path.Text());
    Atom group;
    ObjectHandle link;
    WorldProxy* self = HostObject(host);
    WorldProxy* reached = self ? self->FindProxyByPathWithLinks(parsed, group, link)
                               : FindProxyByPathWithLinks(parsed, group, link);
    if (reached && reached->GetRecord() && FindVisualComponent(reached)) {
        GetSpotPlacement(reached->GetRecord(), group, link.id, link.number, position, orientation);
        return true;
    }
    if (!link.id.IsValid()) return false;
    return GetSpotPlacement(location, group, link.id, link.number, position, orientation);
}

// MagicRequest::Dispatch: a visible spell to its location, an invisible one to
// the character it is aimed at; anything else is dropped.
RecordProxy* Dispatch(const MagicRequest& request) {
    if (request.visual.IsValid() && request.location &&
        request.location->GetFamily() == AtomOf<"location">()) {
        if (LocationProxy* location = LocationProxy::FromProxy(ProxyOfRecord(request.location)))
            return location->SpawnMagic(request);
    }
    if (request.focus && request.effect && request.focus->GetFamily() == AtomOf<"character">()) {
        GetWorldHooks().applyMagic(request.focus, request.effect);
    }
    return nullptr;
}

}  // namespace

void InstallMagicServices() {
    CraftServices& services = GetCraftServices();
    services.spotPlacement = &SpotPlacement;
    services.resolveRecord = &ResolveRecord;
    services.hostLocation = &HostLocation;
    services.beginPlacement = &BeginPlacement;
    services.dispatch = &Dispatch;
}
