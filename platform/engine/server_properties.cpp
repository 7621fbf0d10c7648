/*
 * Looks a property up by name and hands it out in the form the caller asks for. CurrentProperty
 * makes the lookup, GetPropGeneric converts what it finds, and the typed readers other than
 * GetPropString take one field of that conversion. They share creatingSpec_ and creatingClass_, so
 * they find properties only while creatingSpec_ is set.
 */
#include "platform/engine/server.h"

// The property readers: the properties of the object being created.

namespace platform::engine {

std::optional<WorldProperty> Server::CurrentProperty(const char* name) const {
    // Without a spec even the class defaults are out of reach, so each reader then answers
    // kEngineNotFound.
    if (creatingSpec_ == nullptr || name == nullptr) return std::nullopt;
    // The object's own value wins over the class default; either is handed back as a copy.
    if (const WorldProperty* property = creatingSpec_->Find(name)) return *property;
    return DefaultProperty(creatingClass_, name);
}

uint32_t Server::GetPropGeneric(const char* name, GenericProp* out) {
    std::optional<WorldProperty> property = CurrentProperty(name);
    // On failure *out stays as it was, so a caller may preset its fallback value.
    if (!property || out == nullptr) return kEngineNotFound;
    ToGeneric(*property, out);
    return kEngineOk;
}

uint32_t Server::GetPropString(const char* name, char* buffer, uint32_t size) {
    std::optional<WorldProperty> property = CurrentProperty(name);
    if (!property || buffer == nullptr) return kEngineNotFound;
    // Stored text is copied straight from the property, so the caller's size sets the limit; other
    // types go through their converted string.
    if (property->type == kPropString) {
        CopyBounded(buffer, size, property->text.c_str());
    } else {
        GenericProp generic;
        ToGeneric(*property, &generic);
        CopyBounded(buffer, size, generic.string);
    }
    return kEngineOk;
}

uint32_t Server::GetPropVector(const char* name, EngineVector* out) {
    GenericProp generic;
    // Converting into a local leaves *out untouched when the name isn't found.
    if (out == nullptr || GetPropGeneric(name, &generic) != kEngineOk) return kEngineNotFound;
    *out = generic.vector;
    return kEngineOk;
}

uint32_t Server::GetPropColor(const char* name, EngineVector* out) {
    GenericProp generic;
    if (out == nullptr || GetPropGeneric(name, &generic) != kEngineOk) return kEngineNotFound;
    *out = generic.color;
    return kEngineOk;
}

uint32_t Server::GetPropRotation(const char* name, EngineRotation* out) {
    GenericProp generic;
    if (out == nullptr || GetPropGeneric(name, &generic) != kEngineOk) return kEngineNotFound;
    *out = generic.rotation;
    return kEngineOk;
}

uint32_t Server::GetPropReal(const char* name, float* out) {
    GenericProp generic;
    if (out == nullptr || GetPropGeneric(name, &generic) != kEngineOk) return kEngineNotFound;
    *out = generic.realValue;
    return kEngineOk;
}

uint32_t Server::GetPropLong(const char* name, int32_t* out) {
    GenericProp generic;
    if (out == nullptr || GetPropGeneric(name, &generic) != kEngineOk) return kEngineNotFound;
    *out = generic.longValue;
    return kEngineOk;
}

uint32_t Server::GetPropBool(const char* name, bool* out) {
    GenericProp generic;
    if (out == nullptr || GetPropGeneric(name, &generic) != kEngineOk) return kEngineNotFound;
    *out = generic.boolValue;
    return kEngineOk;
}

}  // namespace platform::engine
