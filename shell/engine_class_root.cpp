/*
 * Passes an engine object's messages on to its linked aggregates and always answers 1, whatever
 * they return.
 */
#include "shell/engine_class_root.h"

uint32_t EngineClassRoot::OnEngineMessage(uint32_t id, void* data, float value) {
    for (EngineAggregate* aggregate = firstAggregate_; aggregate != nullptr;
         aggregate = aggregate->next) {
        // The next link is read after this call, so the aggregate must still exist when its
        // handler returns.
        aggregate->OnEngineMessage(this, id, data, value);
    }
    return 1;
}

uint32_t EngineClassRoot::OnObjectMessage(EngineHandle sender, ILTMessageRead* message) {
    for (EngineAggregate* aggregate = firstAggregate_; aggregate != nullptr;
         aggregate = aggregate->next) {
        aggregate->OnObjectMessage(this, sender, message);
    }
    return 1;
}

void EngineClassRoot::AddAggregate(EngineAggregate* aggregate) {
    if (aggregate == nullptr) return;
    // The old link is overwritten, so the aggregate must not already be in a list.
    aggregate->next = nullptr;
    EngineAggregate** tail = &firstAggregate_;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = aggregate;
}

void DestructEngineObject(EngineObject* object) {
    if (object != nullptr) object->~EngineObject();
}
