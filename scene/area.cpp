/*
 * Keeps box-shaped areas of the scene and answers which of them hold a point. An area enters
 * itself in TheAreaMng when constructed and leaves it when destroyed, so the manager has to exist
 * before the areas it should know. Initialize turns properties into the box, and Contains brings a
 * point into the node's own frame before testing it against that box. The kinds of area add a
 * registered field, a fixed name or both.
 */
#include "scene/area.h"

#include <cmath>

#include "scene/scene_classes.h"
#include "shell/distribution_mng.h"
#include "shell/field_watch.h"
#include "shell/wnode.h"

namespace {

// The constant kind names, interned once.
const Symbol& LiquidName() {
    static const Symbol name("liquid");
    return name;
}
const Symbol& SoundFxName() {
    static const Symbol name("soundfx");
    return name;
}
const Symbol& ForceName() {
    static const Symbol name("force");
    return name;
}

float Length3(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

// ---- WArea ----

WArea::WArea() {
    if (TheAreaMng != nullptr) TheAreaMng->Add(this);
}

WArea::~WArea() {
    // Passes false because the destruction is already under way; true would delete the area a
    // second time.
    if (TheAreaMng != nullptr) TheAreaMng->Remove(this, false);
}

void WArea::SetBounds(const Vec4& min, const Vec4& size) {
    min_ = min;
    size_ = size;
    extent_ = Length3(size);
}

void WArea::GetBounds(Vec4* min, Vec4* size) const {
    if (min != nullptr) *min = min_;
    if (size != nullptr) *size = size_;
}

// size_ serves as the upper corner here, not as a width added to min_. Points on the faces count
// as inside, and without a WNode the point is tested as given.
bool WArea::Contains(const Vec4& point) const {
    Vec4 q = point;
    if (const WNode* node = dynamic_cast<const WNode*>(Node()))
        q = node->WorldMatrix().InverseTransformPoint(Vec3(point.x, point.y, point.z));
    return min_.x <= q.x && q.x <= size_.x && min_.y <= q.y && q.y <= size_.y && min_.z <= q.z &&
           q.z <= size_.z;
}

// ---- AArea and its kinds ----

AArea::AArea() {
    RegisterField(kFieldVector, &min_, kDefaultRate);
    RegisterField(kFieldVector, &size_, kDefaultRate);
    RegisterField(kFieldFloat, &extent_, kDefaultRate);
    RegisterField(kFieldFloat, &radius_, kDefaultRate);
    RegisterField(kFieldSymbol, &areaName_, kDefaultRate);
}

// A missing property keeps the member's present value. The sizes reach to both sides of the
// origin: 3, 4 and 0 give a box from -3 to 3 and from -4 to 4, flat in z, with extent 5.
int AArea::Initialize() {
    if (const PropertyValue* x = FindProperty("sizex")) size_.x = x->GetFloat(0.0f);
    if (const PropertyValue* y = FindProperty("sizey")) size_.y = y->GetFloat(0.0f);
    if (const PropertyValue* z = FindProperty("sizez")) size_.z = z->GetFloat(0.0f);
    if (const PropertyValue* radius = FindProperty("radius")) radius_ = radius->GetFloat(0.0f);
    extent_ = Length3(size_);
    min_ = Vec4(-size_.x, -size_.y, -size_.z, 1.0f);
    if (const PropertyValue* name = FindProperty("areaname"))
        areaName_ = name->GetString("unknown");
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

Symbol ALiquidArea::GetAreaName() const {
    return LiquidName();
}

AForceArea::AForceArea() {
    RegisterField(kFieldVector, &force_, kDefaultRate);
}

int AForceArea::Initialize() {
    AArea::Initialize();
    if (const PropertyValue* force = FindProperty("force"))
        force_ = force->GetVector4(Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    return 0;
}

Symbol AForceArea::GetKindName() const {
    return ForceName();
}

ASoundFXArea::ASoundFXArea() {
    RegisterField(kFieldString, &effect_, kDefaultRate);
}

int ASoundFXArea::Initialize() {
    AArea::Initialize();
    if (const PropertyValue* effect = FindProperty("effect")) effect_ = effect->GetString("");
    return 0;
}

Symbol ASoundFXArea::GetAreaName() const {
    return SoundFxName();
}

// ---- WAreaMng ----

WAreaMng::~WAreaMng() {
    DeleteAll();
    areas_.Release();
}

WArea* WAreaMng::GetAt(int index) const {
    return index >= 0 && index < areas_.Count() ? areas_[index] : nullptr;
}

// Answers the first match in list order. Removals move the last area into the gap, so among equal
// names the one found can change.
WArea* WAreaMng::FindByName(const Symbol& name) const {
    for (WArea* area : areas_) {
        const WNode* node = dynamic_cast<const WNode*>(area->Node());
        if (node != nullptr && node->Name() == name) return area;
    }
    return nullptr;
}

// An area already listed keeps its place and its index is answered. An index holds only until the
// next removal.
int WAreaMng::Add(WArea* area) {
    if (area == nullptr) return -1;
    const int index = areas_.IndexOf(area);
    if (index >= 0) return index;
    areas_.Add(area);
    return areas_.Count() - 1;
}

void WAreaMng::Remove(WArea* area, bool deleteArea) {
    const int index = areas_.IndexOf(area);
    // Taken off before the delete, so the Remove called by the area's destructor finds nothing
    // left to do. With deleteArea set, an area that was not listed is deleted too.
    if (index >= 0) areas_.RemoveSwapLast(index);
    if (deleteArea) delete area;
}

void WAreaMng::DeleteAll() {
    // Each area is taken off first, so the loop ends even when a destruction does not
    // find this manager.
    while (!areas_.IsEmpty()) {
        WArea* area = areas_[0];
        areas_.RemoveSwapLast(0);
        delete area;
    }
}

void WAreaMng::UpdateAll() {
    // The count is read anew in each round, so areas added by an Update are reached in the same
    // pass.
    for (int i = 0; i < areas_.Count(); ++i)
        areas_[i]->Update();
}

// Appends to the result without emptying it, so the answered count includes what the caller left
// in it.
int WAreaMng::CollectAt(const Vec4& point, DynArray<WArea*>& result) const {
    for (WArea* area : areas_) {
        if (area->Contains(point)) result.Add(area);
    }
    return result.Count();
}

WArea* WAreaMng::FindAt(const Vec4& point, const char* areaName) const {
    const Symbol name(areaName != nullptr ? areaName : "");
    for (WArea* area : areas_) {
        // Compares the area's own name, not the node's name that FindByName uses. The name goes
        // first, so the point is transformed only for areas that match; a null name searches for
        // the empty one.
        if (area->GetAreaName() == name && area->Contains(point)) return area;
    }
    return nullptr;
}
