#pragma once
// An engine class whose objects do nothing, and a helper that creates one from a
// creation record, for the tests of the engine's object services.

#include <new>

#include "platform/engine/server.h"

namespace platform::engine::test {

// Answers every call with 1 and does nothing else; tests derive the objects
// that do something in one call from it.
class QuietObject : public EngineObject {
public:
    uint32_t OnEngineMessage(uint32_t, void*, float) override { return 1; }
    uint32_t OnObjectMessage(EngineHandle, ILTMessageRead*) override { return 1; }
    uint32_t ForwardCreate(void*, float) override { return 1; }
    uint32_t ForwardFirstUpdate(float) override { return 1; }
    uint32_t ForwardUpdate() override { return 1; }
    uint32_t Forward3(void*, float) override { return 1; }
    uint32_t Forward4(void*) override { return 1; }
    uint32_t Forward6(void*) override { return 1; }
    uint32_t Forward7(void*, float) override { return 1; }
    uint32_t Forward8(void*, float) override { return 1; }
    uint32_t Forward9(void*) override { return 1; }
    uint32_t Forward10() override { return 1; }
    uint32_t Forward12() override { return 1; }
    uint32_t Forward13() override { return 1; }
    uint32_t ForwardAllObjectsCreated() override { return 1; }
};

class PlainObject final : public QuietObject {};

inline EngineObject* ConstructPlain(void* memory) {
    return new (memory) PlainObject();
}
inline void DestructPlain(EngineObject* object) {
    object->~EngineObject();
}
inline ClassDef PlainClass = {"Plain", nullptr, 0,       ConstructPlain,      DestructPlain,
                              nullptr, 0,       nullptr, sizeof(PlainObject), {0, 0}};

// A plain object at the position; a model object when a model file is named.
inline EngineHandle MakeObject(Server& server, const EngineVector& position,
                               const char* modelFile = nullptr, uint16_t objectType = 0) {
    EngineCreateRecord record;
    record.position = position;
    record.objectType = objectType;
    if (modelFile != nullptr) {
        record.objectType = kObjectTypeModel;
        CopyBounded(record.filename, sizeof(record.filename), modelFile);
    }
    EngineObject* object = server.CreateObject(&PlainClass, &record);
    return object != nullptr ? object->Handle() : 0;
}

}  // namespace platform::engine::test
