#pragma once
// The root of every engine class of the module, the objects that may share an
// engine object's messages (aggregates), and the construct and destruct functions
// that the class definitions hand to the engine.

#include <cstdint>
#include <new>

#include "platform/engine/api/class_def.h"
#include "platform/engine/api/messages.h"

class EngineClassRoot;

// An object hanging on an engine object that receives the same messages.
class EngineAggregate {
public:
    virtual ~EngineAggregate() = default;
    virtual uint32_t OnEngineMessage(EngineClassRoot* owner, uint32_t id, void* data,
                                     float value) = 0;
    virtual uint32_t OnObjectMessage(EngineClassRoot* owner, EngineHandle sender,
                                     ILTMessageRead* message) = 0;

    EngineAggregate* next = nullptr;
};

class EngineClassRoot : public EngineObject {
public:
    // Hands the message to every aggregate in list order; answers 1.
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;
    uint32_t OnObjectMessage(EngineHandle sender, ILTMessageRead* message) override;

    // The message forwarders: each calls this object's OnEngineMessage with its id.
    uint32_t ForwardCreate(void* record, float value) final {
        return OnEngineMessage(0, record, value);
    }
    uint32_t ForwardFirstUpdate(float value) final { return OnEngineMessage(1, nullptr, value); }
    uint32_t ForwardUpdate() final { return OnEngineMessage(2, nullptr, 0.0f); }
    uint32_t Forward3(void* data, float value) final { return OnEngineMessage(3, data, value); }
    uint32_t Forward4(void* data) final { return OnEngineMessage(4, data, 0.0f); }
    uint32_t Forward6(void* data) final { return OnEngineMessage(6, data, 0.0f); }
    uint32_t Forward7(void* data, float value) final { return OnEngineMessage(7, data, value); }
    uint32_t Forward8(void* data, float value) final { return OnEngineMessage(8, data, value); }
    uint32_t Forward9(void* data) final { return OnEngineMessage(9, data, 0.0f); }
    uint32_t Forward10() final { return OnEngineMessage(10, nullptr, 0.0f); }
    uint32_t Forward12() final { return OnEngineMessage(12, nullptr, 0.0f); }
    uint32_t Forward13() final { return OnEngineMessage(13, nullptr, 0.0f); }
    uint32_t ForwardAllObjectsCreated() final { return OnEngineMessage(14, nullptr, 0.0f); }

    // Appends an aggregate (not owned).
    void AddAggregate(EngineAggregate* aggregate);
};

// The placement construct function of a class: constructs a T in the engine's memory;
// nothing for null memory.
template <class T>
EngineObject* ConstructEngineObject(void* memory) {
    if (memory == nullptr) return nullptr;
    return new (memory) T();
}

// The placement destruct function of every class: destroys without freeing.
void DestructEngineObject(EngineObject* object);
