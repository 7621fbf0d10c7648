#pragma once
// WObject: the root of every framework object made through the class registry. It
// answers its class and plug-in name through the factory that made it and carries a
// list of named properties (read from the world by the node proxies, or from the
// object data transfer) that the object reads when it is initialised.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/plugin_factory.h"
#include "foundation/symbol.h"
#include "foundation/vec4.h"

class WFileBase;

// One named property: a kind and its value bytes.
class PropertyValue {
public:
    // Kinds and the bytes they hold.
    static constexpr int32_t kInt = 1;      // 4 bytes, an int32
    static constexpr int32_t kFloat = 2;    // 4 bytes, a float
    static constexpr int32_t kString = 3;   // the characters and their NUL
    static constexpr int32_t kVector4 = 4;  // 16 bytes, four floats

    // Kind 1 holding 0, with the empty name.
    PropertyValue();
    PropertyValue(const PropertyValue& other);
    PropertyValue& operator=(const PropertyValue& other);
    ~PropertyValue() = default;

    int32_t Kind() const { return kind_; }
    const Symbol& Name() const { return name_; }
    void SetName(const char* name) { name_ = name; }
    void SetName(const Symbol& name) { name_ = name; }

    void SetInt(int32_t value);
    void SetFloat(float value);
    // A null text is stored as the empty text.
    void SetString(const char* text);
    void SetVector4(const Vec4& value);
    // Kind and bytes as given (the object data transfer passes unknown kinds through).
    void SetRaw(int32_t kind, const uint8_t* bytes, int count);
    // Copies another byte array; the kind stays.
    void AssignBytes(const DynArray<uint8_t>& bytes);

    // The value when the kind matches and the bytes hold it, else the default.
    int32_t GetInt(int32_t defaultValue) const;
    float GetFloat(float defaultValue) const;
    const char* GetString(const char* defaultValue) const;
    Vec4 GetVector4(const Vec4& defaultValue) const;

    const DynArray<uint8_t>& Data() const { return bytes_; }

private:
    void StoreBytes(const void* bytes, int count);

    int32_t kind_ = kInt;
    DynArray<uint8_t> bytes_;
    Symbol name_;
};

class WObject : public PluginObject {
public:
    WObject() = default;
    WObject(const WObject&) = delete;
    WObject& operator=(const WObject&) = delete;
    ~WObject() override = default;

    // Persistence through a framework file; the root saves and loads nothing (-1).
    virtual int Save(WFileBase& file);
    virtual int Load(WFileBase& file);

    // The factory's class name; "<Unknown>" for an object made without the registry.
    virtual Symbol GetClassName() const;
    // The factory's plug-in name; the empty symbol without factory.
    virtual Symbol GetPluginName() const;
    // Reads the object's properties and starts it; the root does nothing (0).
    virtual int Initialize();

    // The two names as texts (valid while the factory lives, that is, always).
    const char* ClassNameText() const;
    const char* PluginNameText() const;

    // Appends a copy of the value under the name (no duplicate test).
    void AddProperty(const char* name, const PropertyValue& value);
    // The first property whose name equals the text ignoring case; null when none.
    const PropertyValue* FindProperty(const char* name) const;
    const DynArray<PropertyValue>& Properties() const { return properties_; }

private:
    DynArray<PropertyValue> properties_;
};
