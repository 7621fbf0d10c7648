// StaticSunLight and GenericObject.

#include "shell/engine_classes.h"
#include "shell/engine_interfaces.h"

namespace {

// Short delay, since StaticSunLight's next update serves only to remove the object.
constexpr float kSunUpdateDelay = 0.001f;
// Brings a colour property from the 0 to 255 scale to 0 to 1: 255 gives 1.0 and 51 gives 0.2.
constexpr float kColorScale = 1.0f / 255.0f;

}  // namespace

// The object lives only from its creation to its first update message: create fills the fields,
// first update asks for an update, and update removes the object. Each path ends in the base class
// handler.
uint32_t StaticSunLight::OnEngineMessage(uint32_t id, void* data, float value) {
    ILTServer* server = EngineServer;
    if (id == kEngineMsgCreate) {
        if (data != nullptr) static_cast<EngineCreateRecord*>(data)->objectType = 0;
        innerColor = EngineVector{255.0f, 255.0f, 255.0f};
        convertToAmbient = 0.0f;
        brightScale = 1.0f;
        objectBrightScale = 1.0f;
        // Only a create message whose value is exactly 1 reads the properties; with another value
        // the defaults set above stay.
        if (value == 1.0f && server != nullptr) {
            if (server->GetPropVector("InnerColor", &innerColor) != kEngineOk) {
                // Puts the default back, whatever the failed call left in the field.
                innerColor = EngineVector{255.0f, 255.0f, 255.0f};
            }
            if (server->GetPropReal("ConvertToAmbient", &convertToAmbient) != kEngineOk) {
                convertToAmbient = 0.0f;
            }
            if (server->GetPropReal("BrightScale", &brightScale) != kEngineOk) brightScale = 1.0f;
            if (server->GetPropReal("ObjectBrightScale", &objectBrightScale) != kEngineOk) {
                objectBrightScale = 1.0f;
            }
        }
    } else if (id == kEngineMsgFirstUpdate && server != nullptr) {
        server->SetNextUpdate(handle_, kSunUpdateDelay);
    } else if (id == kEngineMsgUpdate && server != nullptr) {
        server->RemoveObject(handle_);
    }
    return BaseClass::OnEngineMessage(id, data, value);
}

// Works in two steps: create stores the light values in fields, and the first update hands them to
// the engine through the object's handle.
uint32_t GenericObject::OnEngineMessage(uint32_t id, void* data, float value) {
    ILTServer* server = EngineServer;
    if (id == kEngineMsgCreate && server != nullptr) {
        // One buffer serves each property in turn, so a value is taken from it only after its own
        // call succeeded; a missing property leaves its field as it was.
        GenericProp prop;
        if (data != nullptr && server->GetPropGeneric("ObjectType", &prop) == kEngineOk) {
            static_cast<EngineCreateRecord*>(data)->objectType =
                static_cast<uint16_t>(prop.longValue);
        }
        if (server->GetPropGeneric("LightRadius", &prop) == kEngineOk) lightRadius = prop.realValue;
        if (server->GetPropGeneric("R", &prop) == kEngineOk) red = prop.realValue * kColorScale;
        if (server->GetPropGeneric("G", &prop) == kEngineOk) green = prop.realValue * kColorScale;
        if (server->GetPropGeneric("B", &prop) == kEngineOk) blue = prop.realValue * kColorScale;
        if (server->GetPropGeneric("A", &prop) == kEngineOk) alpha = prop.realValue * kColorScale;
    } else if (id == kEngineMsgFirstUpdate && server != nullptr) {
        server->SetLightRadius(handle_, lightRadius);
        server->SetObjectColor(handle_, red, green, blue, alpha);
    }
    return BaseClass::OnEngineMessage(id, data, value);
}
