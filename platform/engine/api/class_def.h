#pragma once
// Engine classes as the module hands them over: class and property definitions, the
// world editor's hook objects, and the part of every engine object that the engine
// relies on (its message operations and its first fields).

#include <cstdint>

#include "platform/engine/api/engine_types.h"

class ILTMessageRead;
class EngineAggregate;  // the module's own: objects that share an object's messages

// Engine message ids (the first argument of OnEngineMessage).
inline constexpr uint32_t kEngineMsgCreate = 0;
inline constexpr uint32_t kEngineMsgFirstUpdate = 1;
inline constexpr uint32_t kEngineMsgUpdate = 2;
inline constexpr uint32_t kEngineMsgAllObjectsCreated = 14;

// The float of the creation message: where the object's properties come from.
inline constexpr float kCreateFromCode = 0.0f;
inline constexpr float kCreateFromWorld = 1.0f;

// An object of an engine class. The engine allocates the class's object size,
// constructs the object in it through the class definition, writes its handle, and
// talks to it only through these operations.
class EngineObject {
public:
    EngineObject() = default;
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;
    virtual ~EngineObject() = default;

    // Engine message: id, data (the creation record for id 0), float value; answers 1.
    virtual uint32_t OnEngineMessage(uint32_t id, void* data, float value) = 0;
    virtual uint32_t OnObjectMessage(EngineHandle sender, ILTMessageRead* message) = 0;

    // The message forwarders: each hands a fixed message id to OnEngineMessage.
    virtual uint32_t ForwardCreate(void* record, float value) = 0;  // id 0
    virtual uint32_t ForwardFirstUpdate(float value) = 0;           // id 1
    virtual uint32_t ForwardUpdate() = 0;                           // id 2
    virtual uint32_t Forward3(void* data, float value) = 0;
    virtual uint32_t Forward4(void* data) = 0;
    virtual uint32_t Forward6(void* data) = 0;
    virtual uint32_t Forward7(void* data, float value) = 0;
    virtual uint32_t Forward8(void* data, float value) = 0;
    virtual uint32_t Forward9(void* data) = 0;
    virtual uint32_t Forward10() = 0;
    virtual uint32_t Forward12() = 0;
    virtual uint32_t Forward13() = 0;
    virtual uint32_t ForwardAllObjectsCreated() = 0;  // id 14

    EngineAggregate* FirstAggregate() const { return firstAggregate_; }
    EngineHandle Handle() const { return handle_; }
    // Written by the engine right after construction.
    void SetHandle(EngineHandle handle) { handle_ = handle; }
    uint8_t ObjectType() const { return objectType_; }

protected:
    EngineAggregate* firstAggregate_ = nullptr;
    EngineHandle handle_ = 0;
    uint8_t objectType_ = 0;
};

// The world editor's hook of a class: offers string lists for properties.
class EditorHook {
public:
    virtual ~EditorHook() = default;
    // Fills strings[count...] (each maxLength bytes) with the choices of the property:
    // 0 when it filled the list, kEngineUnsupported when it does not handle the property.
    virtual uint32_t ListStrings(const char* resourcePath, const char* propName, char** strings,
                                 uint32_t* count, uint32_t maxCount, uint32_t maxLength) {
        (void)resourcePath, (void)propName, (void)strings, (void)count, (void)maxCount,
            (void)maxLength;
        return kEngineUnsupported;
    }
    virtual uint32_t Dims(const char* resourcePath, const char* propName, const char* value,
                          EngineVector* dims, uint32_t flags) {
        (void)resourcePath, (void)propName, (void)value, (void)dims, (void)flags;
        return kEngineUnsupported;
    }
    virtual uint32_t PropertyChanged(const char* resourcePath, const char* objectName,
                                     const char* propName, uint16_t propType,
                                     const GenericProp* value, uint32_t flags) {
        (void)resourcePath, (void)objectName, (void)propName, (void)propType, (void)value,
            (void)flags;
        return kEngineUnsupported;
    }
};

// One property of a class's property table.
struct PropDef {
    const char* name;
    uint16_t type;
    // Default of vector and colour properties.
    EngineVector defaultVector;
    // Default of real, long and boolean properties (booleans as 0.0 or 1.0).
    float defaultReal;
    // Default of string properties; an empty text for reals; null for the others.
    const char* defaultString;
    uint32_t flags;
    uintptr_t engineWords[2];
};

using EngineConstructFn = EngineObject* (*)(void* memory);
using EngineDestructFn = void (*)(EngineObject* object);
using EditorHookFactory = EditorHook* (*)();

struct ClassDef {
    const char* name;
    ClassDef* parent;
    uint32_t flags;
    // Constructs an object in memory of objectSize bytes; null for null memory.
    EngineConstructFn construct;
    // Runs the object's destruction without freeing its memory.
    EngineDestructFn destruct;
    // Null, or makes a hook that the caller deletes.
    EditorHookFactory editorHook;
    int32_t propCount;
    PropDef* props;
    uint32_t objectSize;
    uintptr_t engineWords[2];
};

class ILTServer;
class InterfaceTableBase;

// The module's two exports, looked up by these unmangled names.
//   ObjectDLLSetup(class count out, the engine's server, version out) -> class array
//   SetMasterDatabase(the engine's master table)
using ObjectDLLSetupFn = ClassDef** (*)(int* classCount, ILTServer* server, int* version);
using SetMasterDatabaseFn = void (*)(InterfaceTableBase* master);
inline constexpr const char* kObjectDLLSetupName = "ObjectDLLSetup";
inline constexpr const char* kSetMasterDatabaseName = "SetMasterDatabase";
// The version ObjectDLLSetup answers; the engine host runs only a module of it.
inline constexpr int kObjectDLLVersion = 1;
