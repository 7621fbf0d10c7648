#include "world/visual_instance.h"

#include <cstdint>

#include "foundation/shared_array.h"
#include "shell/channel/client_channel.h"

namespace {

// Set once the pool is gone: model parts of records that the database's own
// statics hold withdraw their instances after this file's statics went, when
// the module is unloaded, and must not bring the pool's list back then.
bool poolGone = false;

struct IdPool {
    SharedArray<int32_t, 16> freeIds;
    int32_t counter = 0;
    ~IdPool() { poolGone = true; }
};

IdPool& Pool() {
    static IdPool pool;
    return pool;
}

}  // namespace

VisualInstance::VisualInstance(int32_t instanceFlags)
    : name(AtomOf<"test">()), flags(instanceFlags) {}

void VisualInstance::Publish(VisualInstance& instance) {
    IdPool& pool = Pool();
    if (instance.flags == 0) {
        instance.id = -1;
    } else if (pool.freeIds.Count() > 0) {
        const int last = pool.freeIds.Count() - 1;
        instance.id = pool.freeIds[last];
        pool.freeIds.Resize(last);
    } else if (pool.counter < INT32_MAX) {
        instance.id = pool.counter++;
    } else {
        // Every id has been handed out: the instance goes out without one.
        instance.id = -1;
    }
    const VisualDescription visual = instance.Describe();
    ForEachClientChannel([&](const ClientChannel& link) { link.SendVisualCreated(visual); });
}

void VisualInstance::PublishChange(VisualInstance& instance) {
    if (instance.id == -1) return;
    const VisualDescription visual = instance.Describe();
    ForEachClientChannel([&](const ClientChannel& link) { link.SendVisualChanged(visual); });
}

void VisualInstance::Withdraw(VisualInstance& instance) {
    if (instance.id == -1) return;
    ForEachClientChannel([&](const ClientChannel& link) { link.SendVisualReleased(instance.id); });
    if (!poolGone) *Pool().freeIds.AppendOne() = instance.id;
    instance.id = -1;
}

int32_t VisualInstance::PoolCounter() {
    return Pool().counter;
}

void VisualInstance::ResetPool() {
    Pool().freeIds.Release();
    Pool().counter = 0;
}

VisualDescription VisualInstance::Describe() const {
    VisualDescription visual;
    visual.id = id;
    visual.flags = flags;
    visual.name = name;
    visual.spot = spot;
    visual.position = position;
    visual.axisX = axisX;
    visual.axisY = axisY;
    visual.axisZ = axisZ;
    visual.scale = scale;
    visual.duration = duration;
    visual.intensity = intensity;
    visual.density = density;
    return visual;
}
