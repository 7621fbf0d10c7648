// Entering a location's world (its path grid and world file), the map nodes
// of a shown location, and the start-up of the world services.

#include "database/db_world.h"
#include "foundation/engine_file_stream.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"
#include "world/location_proxy.h"
#include "world/object_path.h"
#include "world/path_grid.h"
#include "world/shared_proxy.h"
#include "world/world_hooks.h"

namespace {

Atom Intern(const char* text) {
    return AtomTable::Intern(text);
}

}  // namespace

bool LocationProxy::LoadPathGrid() {
    WorldHooks& hooks = GetWorldHooks();
    const bool justLoaded = hooks.justLoaded && hooks.justLoaded();
    if (!justLoaded && hooks.saveGame) hooks.saveGame();
    PathGridLoaded = false;
    if (!pathGridFile_.IsEmpty()) {
        SharedString path = SharedString("worlds/").Concat(pathGridFile_.CStr());
        path.Append(".path");
        EngineFileStream stream;
        stream.Open(path.CStr(), WFileBase::kModeRead);
        PathGrid& grid = GlobalPathGrid();
        grid.Load(stream);
        stream.Close();
        PathCellScale = grid.HorizontalCellSize() * 192.0f;
        PathGridLoaded = true;
    }
    if (!hooks.loadWorldFile) return false;
    return hooks.loadWorldFile(worldFile_.CStr());
}

bool LocationProxy::LoadPathGrid(WorldProxy* location) {
    LocationProxy* self = FromProxy(location);
    return self ? self->LoadPathGrid() : false;
}

void LocationProxy::BuildMapNodes() {
    if (!TheNodeMng) return;
    const Atom player = Intern("player");
    for (const SpotRecord& spot : spots_) {
        if (spot.group != player) continue;
        SharedString name = SharedString("__MAP_").Concat(spot.name.Text());
        for (int i = 0; i < name.Length(); ++i) {
            const char c = name[i];
            if (c >= 'A' && c <= 'Z') name[i] = static_cast<char>(c - 'A' + 'a');
        }
        WNode* node = TheNodeMng->CreateNode(name.CStr(), nullptr);
        // The spot's stored position, not moved by the location's origin.
        if (node) node->SetPositionXYZ(spot.position.x, spot.position.y, spot.position.z, nullptr);
    }
}

// world/model_definition.h (not included: the engine's node headers above
// give the name ModelSocket another meaning).
void InstallModelDefinitionServices();

namespace {

RecordProxy* FindHostLocation(ScriptHost& host) {
    if (RecordProxy* owner = host.GetProxy()) {
        PlacedProxy* placed = FindVisualComponent(static_cast<WorldProxy*>(owner));
        if (PlacedProxy* location = placed ? placed->GetLocation() : nullptr) return location;
    }
    return LocationProxy::GetActive();
}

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

RecordProxy* CreateLocationProxy(DbLocation* record) {
    return LocationProxy::Create(record);
}

}  // namespace

void InstallWorldServices() {
    ScriptHost::FindHostLocation = &FindHostLocation;
    ScriptHost::HostOfProxy = &HostOfProxy;
    ScriptHost::GetOwnerPlacement = &GetOwnerPlacement;
    ScriptHost::SetOwnerPlacement = &SetOwnerPlacement;
    InstallModelDefinitionServices();
    InstallObjectPathServices();
    GetWorldRecordHooks().createLocationProxy = &CreateLocationProxy;
    InstallMagicServices();
}
