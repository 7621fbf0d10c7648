#pragma once
// The placed scene classes and the scene managers as far as the framework systems
// need them now: each class exists with its type code and default constructor (and
// the list it keeps itself in), and each manager with its construction, deletion and
// per-frame step. The scene plug-ins fill them in. The placed classes are registered
// with the class registry (scene_classes.cpp) under their plug-in names.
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
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/trigger.h"
#include "shell/wnode_object.h"

class AModelInstance;
class WArea;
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

// The model instances of the world (the engine side over the model manager):
// deleting it deletes every instance.
class AModelMng {
public:
    AModelMng() = default;
    virtual ~AModelMng();
    AModelMng(const AModelMng&) = delete;
    AModelMng& operator=(const AModelMng&) = delete;

    void Add(AModelInstance* instance);
    void Remove(AModelInstance* instance);
    void DeleteAll();
    int GetCount() const { return instances_.Count(); }
    // The per-frame step: every instance brings its engine transform up to date.
    virtual void SyncAll();

private:
    DynArray<AModelInstance*> instances_;
};

// The areas (generic, liquid, force and sound areas); owns them.
class WAreaMng {
public:
    WAreaMng() = default;
    virtual ~WAreaMng();
    WAreaMng(const WAreaMng&) = delete;
    WAreaMng& operator=(const WAreaMng&) = delete;

    // The area's index; an area already listed is not added again.
    int Add(WArea* area);
    void Remove(WArea* area, bool deleteArea);
    void DeleteAll();
    int GetCount() const { return areas_.Count(); }

private:
    DynArray<WArea*> areas_;
};

// Managers of which only an empty construction and the deletion are used here.
class AColliderMng {
public:
    virtual ~AColliderMng() = default;
    // The game shell clears the manager's flag when a world has started.
    void ClearFlag() { flag_ = 0; }
    int32_t Flag() const { return flag_; }

private:
    int32_t flag_ = 0;
};
class ASequenceMng {
public:
    virtual ~ASequenceMng() = default;
};
class WMovieMng {
public:
    virtual ~WMovieMng() = default;
};

// The managers while the framework systems exist (null otherwise).
extern ACameraMng* TheCameraMng;
extern AModelMng* TheModelMng;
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

// ---- placed classes ----

// Type codes (GetTypeCode).
inline constexpr int kTypeModel = 2;
inline constexpr int kTypeBrush = 3;
inline constexpr int kTypeLight = 5;
inline constexpr int kTypeVisibility = 7;
inline constexpr int kTypeAreaOrTrigger = 10;
inline constexpr int kTypeEffect = 12;
inline constexpr int kTypeMover = -1;

// Keeps itself in the model manager.
class AModelInstance : public WNodeObject {
public:
    AModelInstance();
    ~AModelInstance() override;
    int GetTypeCode() const override { return kTypeModel; }
    // Brings the engine object to the node's transform.
    virtual void SyncTransform();
};

class ARain : public WNodeObject {};

// Keeps itself in the sky object list.
class ASkyCube : public WNodeObject {
public:
    ASkyCube();
    ~ASkyCube() override;
};

// The effect base: one saved 32-bit field, the kind (2 unless a class sets another);
// joins the effect manager when initialised and leaves it when it goes.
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

class ASprite : public WEffect {
public:
    ASprite() = default;
    // The second id (a replicated field) is 0 while hidden and 1 while shown.
    void OnHide() override { SetSecondId(0); }
    void OnShow() override { SetSecondId(1); }

    bool Playing() const { return playing_ != 0; }
    bool Bound() const { return bound_ != 0; }
    const Vec3& Scale() const { return scale_; }
    const Vec3& Color() const { return color_; }

private:
    uint8_t playing_ = 0;
    uint8_t bound_ = 0;
    Vec3 scale_{1.0f, 1.0f, 1.0f};
    Vec3 color_{255.0f, 255.0f, 255.0f};
    int32_t words_[2] = {0, 0};
    Vec3 vectors_[2];
};

class AFlare : public WEffect {};
class ALensFlare : public WEffect {};

// Joins the visibility list when initialised.
class AVisibility : public WNodeObject {
public:
    ~AVisibility() override;
    int Initialize() override;
    int GetTypeCode() const override { return kTypeVisibility; }
};

// Joins the decal list (once) when initialised.
class ADecal : public WNodeObject {
public:
    ~ADecal() override;
    int Initialize() override;
    int GetTypeCode() const override { return kTypeEffect; }
};

class ALight : public WNodeObject {
public:
    int GetTypeCode() const override { return kTypeLight; }
};

// A vegetation area effect: an effect of kind 1.
class AVegiAreaFX : public WEffect {
public:
    AVegiAreaFX() { SetKind(1); }
};

// The area base: keeps itself in the area manager.
class WArea : public WNodeObject {
public:
    WArea();
    ~WArea() override;
    int GetTypeCode() const override { return kTypeAreaOrTrigger; }
};

class ALiquidArea : public WArea {};
class AForceArea : public WArea {};
class AArea : public WArea {};
class ASoundFXArea : public WArea {};

// The component of a light group; the engine class "LightGroup" hands it its
// group id, start-on flag and colour before initialising it.
class ALightGroup : public WNodeObject {
public:
    int GetTypeCode() const override { return kTypeEffect; }
    void SetLightGroup(int32_t id, int32_t startOn, const float color[4]);

    int32_t GroupId() const { return groupId_; }
    int32_t StartOn() const { return startOn_; }
    const float* InitialColor() const { return initialColor_; }

private:
    int32_t groupId_ = -1;
    int32_t startOn_ = 1;
    float initialColor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
