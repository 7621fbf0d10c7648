// DemoSkyWorldModel and SkyPointer.

#include "shell/engine_classes.h"
#include "shell/engine_interfaces.h"

namespace {

constexpr uint8_t kSkyObjectType = 2;
// Used until the properties are read: the inner box then has a tenth of the outer box's size on
// each axis.
constexpr float kDefaultInnerPercent = 0.1f;
constexpr float kPointerUpdateDelay = 0.001f;

// Joins the object to the sky: its sky flags, then the sky itself.
void JoinSky(ILTServer* server, EngineHandle object, int32_t index) {
    // Without the common interface the flags are skipped, but the object still joins the sky. The
    // caller must pass a server that is not null.
    if (EngineCommon != nullptr) {
        EngineCommon->SetObjectFlags(object, kFlagSetMain, kSkyObjectFlag, kSkyObjectFlag);
        EngineCommon->SetObjectFlags(object, kFlagSetSecond, kSkyObjectFlag2, kSkyObjectFlag2);
    }
    server->AddObjectToSky(object, static_cast<uint32_t>(index));
}

}  // namespace

// The defaults are set first, so an object created with a value other than 1 keeps zero
// dimensions, and DefineSkyBox then does nothing.
void DemoSkyWorldModel::ReadSkyProperties(EngineCreateRecord* record, float value) {
    skyDims = EngineVector{};
    innerPercentX = innerPercentY = innerPercentZ = kDefaultInnerPercent;
    skyIndex = 0;
    ILTServer* server = EngineServer;
    if (value != 1.0f || server == nullptr) return;
    server->GetPropVector("SkyDims", &skyDims);
    if (record != nullptr) {
        server->GetPropString("Name", record->filename, EngineCreateRecord::kNameSize);
    }
    server->GetPropReal("InnerPercentX", &innerPercentX);
    server->GetPropReal("InnerPercentY", &innerPercentY);
    server->GetPropReal("InnerPercentZ", &innerPercentZ);
    server->GetPropLong("Index", &skyIndex);
}

void DemoSkyWorldModel::DefineSkyBox() const {
    ILTServer* server = EngineServer;
    // A zero on any axis would give a flat box, so no sky is defined.
    if (server == nullptr || skyDims.x == 0.0f || skyDims.y == 0.0f || skyDims.z == 0.0f) return;
    EngineVector p;
    server->GetObjectPos(handle_, &p);
    const EngineVector& d = skyDims;
    SkyDef sky;
    // The dimensions are half sizes around the object's position. With p.x 100, d.x 50 and an
    // inner percent of 0.1, the outer box runs from 50 to 150 and the inner one from 95 to 105.
    sky.outerMin = EngineVector{p.x - d.x, p.y - d.y, p.z - d.z};
    sky.outerMax = EngineVector{p.x + d.x, p.y + d.y, p.z + d.z};
    sky.innerMin = EngineVector{p.x - d.x * innerPercentX, p.y - d.y * innerPercentY,
                                p.z - d.z * innerPercentZ};
    sky.innerMax = EngineVector{p.x + d.x * innerPercentX, p.y + d.y * innerPercentY,
                                p.z + d.z * innerPercentZ};
    server->SetSkyDef(sky);
}

uint32_t DemoSkyWorldModel::OnEngineMessage(uint32_t id, void* data, float value) {
    if (id == kEngineMsgCreate) {
        auto* record = static_cast<EngineCreateRecord*>(data);
        // The record is changed before the base class receives the message below, so the base sees
        // the final type and name.
        if (record != nullptr) record->objectType = kSkyObjectType;
        ReadSkyProperties(record, value);
    } else if (id == kEngineMsgFirstUpdate && EngineServer != nullptr) {
        DefineSkyBox();
        JoinSky(EngineServer, handle_, skyIndex);
    }
    return BaseClass::OnEngineMessage(id, data, value);
}

// Works in three steps: creation reads the properties, the first update defines the sky box and
// asks for another update, and that update adds the named object, not the pointer itself, to the
// sky.
uint32_t SkyPointer::OnEngineMessage(uint32_t id, void* data, float value) {
    ILTServer* server = EngineServer;
    if (id == kEngineMsgCreate) {
        auto* record = static_cast<EngineCreateRecord*>(data);
        if (record != nullptr) record->objectType = 0;
        ReadSkyProperties(record, value);
        // Cleared first, so a pointer created without properties has an empty name and looks for
        // nothing later.
        skyObjectName[0] = '\0';
        if (value == 1.0f && server != nullptr) {
            server->GetPropString("SkyObjectName", skyObjectName, sizeof(skyObjectName));
        }
    } else if (id == kEngineMsgFirstUpdate && server != nullptr) {
        DefineSkyBox();
        server->SetNextUpdate(handle_, kPointerUpdateDelay);
    } else if (id == kEngineMsgUpdate && server != nullptr) {
        // An empty name names no sky object (objects made by code have no name).
        EngineHandle target = 0;
        if (skyObjectName[0] != '\0' && server->FindNamedObjects(skyObjectName, &target, 1) > 0 &&
            target != 0) {
            JoinSky(server, target, skyIndex);
        }
        // The pointer is removed whether or not a target was found, so the lookup is tried once.
        server->RemoveObject(handle_);
    }
    return BaseClass::OnEngineMessage(id, data, value);
}
