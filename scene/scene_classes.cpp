/*
 * Holds the manager globals, registers the placed classes, and implements the owning object lists
 * and the effect manager. An effect joins the manager in Initialize and leaves it in its
 * destructor through the global, so deletion works from either side: deleting the effect takes it
 * off the lists, and deleting the manager deletes the effects. The globals start null and code
 * here tests them before use, because objects can exist while no manager does.
 */
#include "scene/scene_classes.h"

#include "foundation/plugin_factory.h"
#include "foundation/wfile_base.h"
#include "scene/brush.h"
#include "scene/effects.h"
#include "scene/list_removal.h"
#include "scene/mover.h"
#include "scene/rain.h"
#include "scene/sky.h"
#include "scene/vegi_area.h"
#include "scene/visibility.h"
#include "shell/wnode_mng.h"

ACameraMng* TheCameraMng = nullptr;
WModelMng* TheModelMng = nullptr;
WControllerMng* TheControllerMng = nullptr;
AColliderMng* TheColliderMng = nullptr;
ASequenceMng* TheSequenceMng = nullptr;
ATriggerMng* TheTriggerMng = nullptr;
SkyObjectList* TheSkyObjectList = nullptr;
WEffectMng* TheEffectMng = nullptr;
WObjectList* TheObjectList = nullptr;
WVisibilityList* TheVisibilityList = nullptr;
WDecalList* TheDecalList = nullptr;
WMovieMng* TheMovieMng = nullptr;
WAreaMng* TheAreaMng = nullptr;

namespace {

// ---- class registrations, in this order ----

#define REGISTER_PLUGIN(Class, plugin)                      \
    PluginFactoryFor<Class> Class##Factory(#Class, plugin); \
    PluginRegistrar Class##Registrar(&Class##Factory)

// Each line defines two static objects, the factory before its registrar, which takes the
// factory's address. Statics in one source file are constructed in the order written, so the order
// of these lines is the order of registration.
REGISTER_PLUGIN(AModelInstance, "ModelPlugin");
REGISTER_PLUGIN(ARain, "user");
REGISTER_PLUGIN(ASkyCube, "SkyObjectPlugin");
REGISTER_PLUGIN(ASprite, "EffectPlugin");
REGISTER_PLUGIN(AFlare, "EffectPlugin");
REGISTER_PLUGIN(ALensFlare, "EffectPlugin");
REGISTER_PLUGIN(AVisibility, "VisibilityPlugin");
REGISTER_PLUGIN(ADecal, "DecalPlugin");
REGISTER_PLUGIN(ABrush, "BrushPlugin");
REGISTER_PLUGIN(ALight, "LightPlugin");
REGISTER_PLUGIN(AVegiAreaFX, "AreaFxPlugin");
REGISTER_PLUGIN(ALiquidArea, "AreaPlugin");
REGISTER_PLUGIN(AForceArea, "AreaPlugin");
REGISTER_PLUGIN(AArea, "AreaPlugin");
REGISTER_PLUGIN(ASoundFXArea, "AreaPlugin");
REGISTER_PLUGIN(AMoverNode, "MoverNodePlugin");
REGISTER_PLUGIN(AMover, "MoverPlugin");
REGISTER_PLUGIN(ALightGroup, "LightGroupPlugin");
REGISTER_PLUGIN(ABrushTrigger, "BrushPlugin");
REGISTER_PLUGIN(AColliderSphere, "ColliderPlugin");
REGISTER_PLUGIN(AColliderBox, "ColliderPlugin");
REGISTER_PLUGIN(AColliderCylinder, "ColliderPlugin");
REGISTER_PLUGIN(ACamera, "CameraPlugin");
REGISTER_PLUGIN(ATrigger, "TriggerPlugin");
REGISTER_PLUGIN(WTriggerMessage, "MessagePlugin");

#undef REGISTER_PLUGIN

}  // namespace

// ---- lists and managers ----

ObjectList::~ObjectList() {
    DeleteAll();
    objects_.Release();
}

// Returns the object's index, or -1 for null. With `unique`, adding the member at index 2 again
// returns 2 and leaves the count alone; without it the object gets a second entry.
int ObjectList::Add(WNodeObject* object, bool unique) {
    if (object == nullptr) return -1;
    if (unique) {
        const int index = objects_.IndexOf(object);
        if (index >= 0) return index;
    }
    objects_.Add(object);
    return objects_.Count() - 1;
}

void ObjectList::Remove(WNodeObject* object, bool deleteObject) {
    // A member listed twice leaves no stale entry.
    while (RemoveSwap(objects_, object)) {
    }
    // The entries are gone before the delete, so a destructor that takes the object off this list
    // finds nothing left to remove.
    if (deleteObject) delete object;
}

void ObjectList::RemoveKeepingOrder(WNodeObject* object) {
    // RemoveAt moves the later entries down, so the index is looked up afresh each time: taking A
    // from [A, B, A, C] leaves [B, C].
    for (int index = objects_.IndexOf(object); index >= 0; index = objects_.IndexOf(object))
        objects_.RemoveAt(index);
}

void ObjectList::DeleteAll() {
    DeleteFirstToLast(objects_);
}

WNodeObject* ObjectList::GetAt(int index) const {
    return index >= 0 && index < objects_.Count() ? objects_[index] : nullptr;
}

WEffectMng::~WEffectMng() {
    DeleteAll();
    for (DynArray<WEffect*>& list : kinds_)
        list.Release();
    all_.Release();
}

void WEffectMng::Add(WEffect* effect) {
    if (effect != nullptr && all_.IndexOf(effect) < 0) all_.Add(effect);
}

void WEffectMng::Remove(WEffect* effect, bool deleteEffect) {
    if (effect == nullptr) return;
    // The kind is read from the effect itself, so the effect must still be alive here. A kind
    // outside 0 to 2 has no list of its own and must not index the array.
    const int32_t kind = effect->GetKind();
    if (kind >= 0 && kind < kKindLists) RemoveSwap(kinds_[kind], effect);
    RemoveSwap(all_, effect);
    // The effect's destructor calls Remove again through the global, without the delete flag; by
    // then its entries are gone and that call changes nothing.
    if (deleteEffect) delete effect;
}

void WEffectMng::DeleteAll() {
    // Each effect's destruction takes it off its kind's list and the list of all.
    DeleteFirstToLast(all_);
    for (DynArray<WEffect*>& list : kinds_)
        list.Clear();
}

void ReleaseSequencePlayer(WSequencePlayer*& player) {
    WSequencePlayer* released = player;
    // The caller's pointer is cleared before the player is deleted, so it never refers to a
    // deleted player.
    player = nullptr;
    if (released != nullptr && TheSequenceMng != nullptr)
        TheSequenceMng->RemovePlayer(released, true);
}

// ---- placed classes ----

WEffect::~WEffect() {
    // Passes false because the effect is already being destroyed; true would delete it a second
    // time.
    if (TheEffectMng != nullptr) TheEffectMng->Remove(this, false);
}

int WEffect::Save(WFileBase& file) {
    file.Write(&kind_, 4);
    return 0;
}

int WEffect::Load(WFileBase& file) {
    // Reading into a local keeps the present kind when fewer than 4 bytes arrive; the result is 0
    // either way.
    int32_t kind = kind_;
    if (file.Read(&kind, 4) == 4) kind_ = kind;
    return 0;
}

int WEffect::Initialize() {
    if (TheEffectMng != nullptr) TheEffectMng->Add(this);
    return 0;
}
