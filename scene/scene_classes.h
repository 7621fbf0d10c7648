#pragma once
// The scene's world object lists, the effect base and the effect manager, and the
// managers' globals. Every placed scene class is registered with the class registry
// (scene_classes.cpp) under its plug-in name; each lives in a file of its own (models
// and instances, cameras, controllers, colliders, lights, areas, triggers, brushes,
// movers, effects, rain, sky, visibility and decals, sequences, movies), and the
// path occluder registers itself beside its class (path_occluder.cpp).
//
// Lifetimes: the framework systems (shell/systems.h) make the managers in
// CreateSystems, replace the world-scoped ones in ResetSystems and drop them all in
// DestroySystems, through the scene hooks that InstallSceneSystems
// (scene_systems.h) fills. Objects that keep themselves in a list join it when made
// (or initialised) and leave it when they go; deleting an owning list deletes its
// members.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/vec3.h"
#include "scene/area.h"
#include "scene/camera.h"
#include "scene/collider.h"
#include "scene/controller.h"
#include "scene/light.h"
#include "scene/model_instance.h"
#include "scene/model_mng.h"
#include "scene/movie_mng.h"
#include "scene/sequence.h"
#include "scene/trigger.h"
#include "shell/wnode_object.h"

class WEffect;

// A list of placed objects that owns them: DeleteAll (and deletion) deletes every
// member; a member's destruction takes it off the list.
class ObjectList {
public:
    ObjectList() = default;
    virtual ~ObjectList();
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    // Appends the object; with `unique` an object already listed is not added again.
    int Add(WNodeObject* object, bool unique);
    // Takes the object off (the last entry takes its place); deletes it when asked.
    void Remove(WNodeObject* object, bool deleteObject);
    // Takes the object off, the others keeping their order; not deleted.
    void RemoveKeepingOrder(WNodeObject* object);
    void DeleteAll();
    int GetCount() const { return objects_.Count(); }
    WNodeObject* GetAt(int index) const;

private:
    DynArray<WNodeObject*> objects_;
};

// The sky objects (every ASkyCube), the third world list (nothing joins it), the
// visibility volumes and the decals.
class SkyObjectList : public ObjectList {};
class WObjectList : public ObjectList {};
class WVisibilityList : public ObjectList {};
class WDecalList : public ObjectList {};

// The effects: lists of the effects of kind 0, 1 and 2 and the list of all effects.
// Deleting the manager deletes every effect first.
class WEffectMng {
public:
    static constexpr int kKindLists = 3;

    WEffectMng() = default;
    virtual ~WEffectMng();
    WEffectMng(const WEffectMng&) = delete;
    WEffectMng& operator=(const WEffectMng&) = delete;

    // Appends the effect to the list of all effects unless it is there.
    void Add(WEffect* effect);
    // Takes the effect off its kind's list and the list of all; deletes it when asked.
    void Remove(WEffect* effect, bool deleteEffect);
    void DeleteAll();
    int GetCount() const { return all_.Count(); }

private:
    DynArray<WEffect*> kinds_[kKindLists];
    DynArray<WEffect*> all_;
};

// The managers while the framework systems exist (null otherwise).
extern ACameraMng* TheCameraMng;
extern WModelMng* TheModelMng;
extern WControllerMng* TheControllerMng;
extern AColliderMng* TheColliderMng;
extern ASequenceMng* TheSequenceMng;
extern ATriggerMng* TheTriggerMng;
extern SkyObjectList* TheSkyObjectList;
extern WEffectMng* TheEffectMng;
extern WObjectList* TheObjectList;
extern WVisibilityList* TheVisibilityList;
extern WDecalList* TheDecalList;
extern WMovieMng* TheMovieMng;
extern WAreaMng* TheAreaMng;

// Gives a player back to the sequence manager, which deletes it, and clears the
// pointer; without a manager (it deleted its players when it went) only clears it.
void ReleaseSequencePlayer(WSequencePlayer*& player);

// ---- placed classes ----

// Type codes (GetTypeCode).
inline constexpr int kTypeModel = 2;
inline constexpr int kTypeBrush = 3;
inline constexpr int kTypeLight = 5;
inline constexpr int kTypeVisibility = 7;
inline constexpr int kTypeAreaOrTrigger = 10;
inline constexpr int kTypeEffect = 12;
inline constexpr int kTypeMover = -1;

// The effect base: one saved 32-bit field, the kind (2 unless a class sets another);
// joins the effect manager when initialised and leaves it when it goes. Sprites,
// flares and lens flares are in effects.h.
class WEffect : public WNodeObject {
public:
    WEffect() = default;
    ~WEffect() override;
    // The kind as 4 bytes; 0.
    int Save(WFileBase& file) override;
    int Load(WFileBase& file) override;
    int Initialize() override;
    int GetTypeCode() const override { return kTypeEffect; }
    int32_t GetKind() const { return kind_; }

protected:
    void SetKind(int32_t kind) { kind_ = kind; }

private:
    int32_t kind_ = 2;
};
