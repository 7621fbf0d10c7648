// Container and Sound.

#include "shell/engine_classes.h"
#include "shell/engine_interfaces.h"

namespace {

constexpr uint32_t kContainerFlag = 0x20000000;
constexpr uint8_t kContainerObjectType = 9;
constexpr float kDefaultOuterRadius = 100.0f;
constexpr float kDefaultInnerRadius = 10.0f;
// Starting volume of a sound and the threshold at its first update: 80 is sent with kSoundVolume,
// while 100 or more leaves the request's own volume and that flag alone.
constexpr uint8_t kFullVolume = 100;

}  // namespace

// Fills in the creation record before BaseClass sees the message, so the base handler works on a
// record that already carries the container's type and flag.
uint32_t Container::OnEngineMessage(uint32_t id, void* data, float value) {
    if (id == kEngineMsgCreate && data != nullptr) {
        auto* record = static_cast<EngineCreateRecord*>(data);
        record->objectType = kContainerObjectType;
        record->flags |= kContainerFlag;
        // Properties are read only for a creation value of exactly 1. With another value the type
        // and flag are still set, but containerCode and filename stay as they came.
        if (value == 1.0f && EngineServer != nullptr) {
            int32_t code = 0;
            if (EngineServer->GetPropLong("ContainerCode", &code) != kEngineOk) code = 0;
            // Keeps the low 16 bits: a ContainerCode of 70000 is stored as 4464.
            record->containerCode = static_cast<uint16_t>(code);
            EngineServer->GetPropString("Name", record->filename, EngineCreateRecord::kNameSize);
        }
    }
    return BaseClass::OnEngineMessage(id, data, value);
}

// Creation stores the settings in members, because the first update, a later message, builds the
// play request from them.
uint32_t Sound::OnEngineMessage(uint32_t id, void* data, float value) {
    ILTServer* server = EngineServer;
    if (id == kEngineMsgCreate) {
        if (data != nullptr) static_cast<EngineCreateRecord*>(data)->objectType = 0;
        filename[0] = '\0';
        outerRadius = kDefaultOuterRadius;
        innerRadius = kDefaultInnerRadius;
        volume = kFullVolume;
        priority = 0;
        ambient = 1;
        if (value != 0.0f && server != nullptr) {
            GenericProp prop;
            if (server->GetPropGeneric("Filename", &prop) == kEngineOk) {
                // All reads share one prop, so a member takes its value only after its own read
                // succeeded. Otherwise it would pick up the previous property's value instead of
                // keeping its default.
                CopyBounded(filename, sizeof(filename), prop.string);
            }
            if (server->GetPropGeneric("OuterRadius", &prop) == kEngineOk) {
                outerRadius = prop.realValue;
            }
            if (server->GetPropGeneric("InnerRadius", &prop) == kEngineOk) {
                innerRadius = prop.realValue;
            }
            if (server->GetPropGeneric("Volume", &prop) == kEngineOk) {
                // Keeps the low 8 bits: 300 becomes 44, which then counts as below full volume.
                volume = static_cast<uint8_t>(prop.longValue);
            }
            if (server->GetPropGeneric("Priority", &prop) == kEngineOk) {
                priority = static_cast<uint8_t>(prop.longValue);
            }
            if (server->GetPropGeneric("Ambient", &prop) == kEngineOk) {
                ambient = prop.boolValue ? 1 : 0;
            }
        }
    } else if (id == kEngineMsgFirstUpdate && server != nullptr) {
        // Play once and go.
        SoundPlayRequest request;
        request.flags = kSoundOnce;
        CopyBounded(request.filename, sizeof(request.filename), filename);
        request.priority = priority;
        request.outerRadius = outerRadius;
        request.innerRadius = innerRadius;
        server->GetObjectPos(handle_, &request.position);
        if (volume < kFullVolume) {
            request.volume = volume;
            request.flags |= kSoundVolume;
        }
        request.flags |= ambient != 0 ? kSoundAmbient : kSoundLocal;
        server->PlaySound(request);
        // Removal comes last because the position above is still read through handle_.
        server->RemoveObject(handle_);
    }
    return BaseClass::OnEngineMessage(id, data, value);
}
