/*
 * Stores property values as a kind plus raw bytes and lets objects look them up by name. The typed
 * setters go through StoreBytes, and the typed getters check the kind and the bytes first, so a
 * mismatch yields the caller's default instead of misread memory. WObject keeps its properties in
 * the order they were added and takes its class and plug-in names from its factory.
 */
#include "shell/wobject.h"

#include <strings.h>

#include <cstring>

namespace {

const char* const kUnknownClass = "<Unknown>";

// Built on the first call rather than at program start, so it does not depend on the
// initialisation order of other globals.
const Symbol& UnknownClassSymbol() {
    static const Symbol symbol(kUnknownClass);
    return symbol;
}

}  // namespace

PropertyValue::PropertyValue() {
    SetInt(0);
}

PropertyValue::PropertyValue(const PropertyValue& other) : kind_(other.kind_), name_(other.name_) {
    bytes_.CopyFrom(other.bytes_);
}

PropertyValue& PropertyValue::operator=(const PropertyValue& other) {
    if (this != &other) {
        kind_ = other.kind_;
        bytes_.CopyFrom(other.bytes_);
        name_ = other.name_;
    }
    return *this;
}

void PropertyValue::StoreBytes(const void* bytes, int count) {
    bytes_.Resize(count);
    // With a count of 0 the source may be null, as SetRaw allows, and memcpy must not be given a
    // null pointer.
    if (count > 0) std::memcpy(bytes_.Data(), bytes, static_cast<std::size_t>(count));
}

void PropertyValue::SetInt(int32_t value) {
    kind_ = kInt;
    StoreBytes(&value, 4);
}

void PropertyValue::SetFloat(float value) {
    kind_ = kFloat;
    StoreBytes(&value, 4);
}

void PropertyValue::SetString(const char* text) {
    if (text == nullptr) text = "";
    kind_ = kString;
    // The NUL is counted in, so "door" takes 5 bytes and the empty text 1; GetString relies on
    // that last byte.
    StoreBytes(text, static_cast<int>(std::strlen(text)) + 1);
}

void PropertyValue::SetVector4(const Vec4& value) {
    const float floats[4] = {value.x, value.y, value.z, value.w};
    kind_ = kVector4;
    StoreBytes(floats, 16);
}

void PropertyValue::SetRaw(int32_t kind, const uint8_t* bytes, int count) {
    kind_ = kind;
    // A null pointer or a count of 0 or less leaves no bytes but keeps the kind, so the typed
    // getters then answer their default.
    StoreBytes(bytes, bytes != nullptr && count > 0 ? count : 0);
}

void PropertyValue::AssignBytes(const DynArray<uint8_t>& bytes) {
    bytes_.CopyFrom(bytes);
}

int32_t PropertyValue::GetInt(int32_t defaultValue) const {
    // The size is tested as well as the kind because SetRaw and AssignBytes can leave a kInt value
    // with, say, 3 bytes.
    if (kind_ != kInt || bytes_.Count() < 4) return defaultValue;
    int32_t value;
    std::memcpy(&value, bytes_.Data(), 4);
    return value;
}

float PropertyValue::GetFloat(float defaultValue) const {
    if (kind_ != kFloat || bytes_.Count() < 4) return defaultValue;
    float value;
    std::memcpy(&value, bytes_.Data(), 4);
    return value;
}

const char* PropertyValue::GetString(const char* defaultValue) const {
    // Only a terminated text is handed out: bytes copied in from elsewhere may lack
    // the NUL, and the caller would read past them.
    if (kind_ != kString || bytes_.IsEmpty() || bytes_.Last() != 0) return defaultValue;
    // Points into this property's own bytes, so it is good only until the value is changed or
    // destroyed.
    return reinterpret_cast<const char*>(bytes_.Data());
}

Vec4 PropertyValue::GetVector4(const Vec4& defaultValue) const {
    if (kind_ != kVector4 || bytes_.Count() < 16) return defaultValue;
    float floats[4];
    std::memcpy(floats, bytes_.Data(), 16);
    return Vec4(floats[0], floats[1], floats[2], floats[3]);
}

int WObject::Save(WFileBase& file) {
    (void)file;
    return -1;
}

int WObject::Load(WFileBase& file) {
    (void)file;
    return -1;
}

Symbol WObject::GetClassName() const {
    if (Factory() == nullptr) return UnknownClassSymbol();
    return *Factory()->GetClassName();
}

Symbol WObject::GetPluginName() const {
    if (Factory() == nullptr) return Symbol();
    return *Factory()->GetPluginName();
}

int WObject::Initialize() {
    return 0;
}

const char* WObject::ClassNameText() const {
    return Factory() != nullptr ? Factory()->GetClassName()->Text() : kUnknownClass;
}

const char* WObject::PluginNameText() const {
    return Factory() != nullptr ? Factory()->GetPluginName()->Text() : "";
}

void WObject::AddProperty(const char* name, const PropertyValue& value) {
    // The name is set on the stored copy, replacing whatever name the value carried; the caller's
    // value stays as it was.
    PropertyValue* added = properties_.Add(value);
    added->SetName(name);
}

const PropertyValue* WObject::FindProperty(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const PropertyValue& property : properties_) {
        if (strcasecmp(property.Name().Text(), name) == 0) return &property;
    }
    return nullptr;
}
