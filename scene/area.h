#pragma once
// Areas and the area manager.
//
// An area (WArea; the classes AArea, ALiquidArea, AForceArea and ASoundFXArea,
// registered with "AreaPlugin") is an invisible box on a scene node: its min corner
// and its second corner (the size) are the box's lower and upper corners in the
// node's frame. Other code looks areas up by position and area name through the
// area manager (WAreaMng, the global TheAreaMng of scene_classes.h), which every area
// joins when it is made and leaves when it goes.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "foundation/wstring.h"
#include "shell/wnode_object.h"

class WArea : public WNodeObject {
public:
    // Joins the area manager.
    WArea();
    // Leaves the area manager (without being deleted there).
    ~WArea() override;

    // The type code of areas and triggers.
    int GetTypeCode() const override { return 10; }

    // Stores both corners; extent = |size|.
    virtual void SetBounds(const Vec4& min, const Vec4& size);
    virtual void GetBounds(Vec4* min, Vec4* size) const;
    virtual float GetRadius() const { return radius_; }
    virtual void SetRadius(float radius) { radius_ = radius; }
    // The area manager's per-frame step: nothing.
    virtual void Update() {}
    // The name the area manager compares.
    virtual Symbol GetAreaName() const = 0;

    // Whether the point, taken into the node's frame (the world's without a node),
    // lies within the box, faces included.
    bool Contains(const Vec4& point) const;
    float Extent() const { return extent_; }

protected:
    Vec4 min_{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 size_{0.0f, 0.0f, 0.0f, 1.0f};
    float extent_ = 0.0f;
    float radius_ = 0.0f;
};

// A named area (area name "unknown" until "areaname" is read).
class AArea : public WArea {
public:
    // Registers the corners, extent, radius and area name for replication.
    AArea();
    // "sizex", "sizey", "sizez", "radius" (default 0) when present, the min corner
    // -size, "areaname" when present; registers with the distribution manager.
    int Initialize() override;
    Symbol GetAreaName() const override { return areaName_; }

    // The name read from "areaname", whatever the class answers.
    const Symbol& StoredName() const { return areaName_; }

private:
    Symbol areaName_{"unknown"};
};

// Answers the area name "liquid" whatever its "areaname".
class ALiquidArea : public AArea {
public:
    Symbol GetAreaName() const override;
};

// An area with a force vector ("force", default (0, 0, 0, 1)).
class AForceArea : public AArea {
public:
    AForceArea();
    int Initialize() override;
    // The kind name "force".
    virtual Symbol GetKindName() const;
    virtual Vec4 GetForce() const { return force_; }

private:
    Vec4 force_{0.0f, 0.0f, 0.0f, 1.0f};
};

// An area with a sound effect name ("effect"); answers the area name "soundfx".
class ASoundFXArea : public AArea {
public:
    ASoundFXArea();
    int Initialize() override;
    Symbol GetAreaName() const override;
    const WString& GetEffect() const { return effect_; }

private:
    WString effect_;
};

// The areas, owned; removal moves the last one into the freed place.
class WAreaMng {
public:
    WAreaMng() = default;
    // Deletes every area.
    virtual ~WAreaMng();
    WAreaMng(const WAreaMng&) = delete;
    WAreaMng& operator=(const WAreaMng&) = delete;

    virtual int GetCount() const { return areas_.Count(); }
    // Null for an index outside the list.
    virtual WArea* GetAt(int index) const;
    // The first area whose node carries the name (same symbol table and id); null
    // when none.
    virtual WArea* FindByName(const Symbol& name) const;
    // The area's index; an area already listed is not added again. -1 for null.
    virtual int Add(WArea* area);
    // Takes the area off; deletes it when asked.
    virtual void Remove(WArea* area, bool deleteArea);
    // Deletes the first area until none is left.
    virtual void DeleteAll();
    // Every area's Update, in list order.
    virtual void UpdateAll();
    // Appends every area that contains the point to the result, in list order;
    // answers the result's count.
    virtual int CollectAt(const Vec4& point, DynArray<WArea*>& result) const;
    // The first area, in list order, of that area name that contains the point; null
    // when none.
    virtual WArea* FindAt(const Vec4& point, const char* areaName) const;

private:
    DynArray<WArea*> areas_;
};
