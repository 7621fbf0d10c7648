/*
 * Takes a rain volume from placement to removal. Initialize turns the placed properties into
 * settings and a world box, and Start resets the drawing state, takes a sequence player and enters
 * the rain in a shared list. Start needs both SetRenderObject and Initialize before it, because it
 * looks the player up by the splash name that Initialize read. The shared list holds plain
 * pointers, so the destructor must take the rain out of it.
 */
#include "scene/rain.h"

#include "scene/placed_properties.h"
#include "scene/scene_classes.h"
#include "scene/sequence.h"
#include "shell/distribution_mng.h"
#include "shell/field_watch.h"

namespace {

DynArray<ARain*>& Started() {
    static DynArray<ARain*> list;
    return list;
}

}  // namespace

const DynArray<ARain*>& ARain::StartedList() {
    return Started();
}

ARain::ARain() {
    RegisterField(kFieldInt, &maxDrops_, -1);
    RegisterField(kFieldVector, &bottomColor_, -1);
    RegisterField(kFieldFloat, &bottomColor_.w, -1);
    RegisterField(kFieldVector, &topColor_, -1);
    RegisterField(kFieldFloat, &topColor_.w, -1);
    RegisterField(kFieldVector, &boxMin_, -1);
    RegisterField(kFieldVector, &boxMax_, -1);
    RegisterField(kFieldString, &splashTexture_, -1);
    RegisterField(kFieldString, &ringTexture_, -1);
}

ARain::~ARain() {
    ReleaseSequencePlayer(splashPlayer_);
    // A rain that never started is not in the list, hence the index test.
    DynArray<ARain*>& started = Started();
    const int index = started.IndexOf(this);
    if (index >= 0) started.RemoveSwapLast(index);
    drops_.Release();
    splashes_.Release();
    rings_.Release();
}

int ARain::Save(WFileBase& file) {
    (void)file;
    return 0;
}

int ARain::Load(WFileBase& file) {
    (void)file;
    return 0;
}

int ARain::Initialize() {
    Vec4 size;
    if (HasProperty(*this, "sizex")) {
        size.x = ReadFloatProperty(*this, "sizex", 0.0f);
        size.y = ReadFloatProperty(*this, "sizey", 0.0f);
        size.z = ReadFloatProperty(*this, "sizez", 0.0f);
    }
    maxDrops_ = ReadIntProperty(*this, "MaxDrops", 0);
    bottomColor_ = ReadVectorProperty(*this, "BColor", Vec4());
    topColor_ = ReadVectorProperty(*this, "TColor", Vec4());
    splashTexture_ = ReadStringProperty(*this, "SplashTex", "");
    ringTexture_ = ReadStringProperty(*this, "RingTex", "");
    // The size reaches out to both sides of the position: at x = 10 with sizex 4 the box runs from
    // 6 to 14, 8 wide.
    const Vec4 at = GetPosition(nullptr);
    boxMin_ = Vec4(at.x - size.x, at.y - size.y, at.z - size.z, 1.0f);
    boxMax_ = Vec4(at.x + size.x, at.y + size.y, at.z + size.z, 1.0f);
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

void ARain::Start() {
    if (renderObject_ == nullptr) return;
    renderObject_->flag = 0;
    renderObject_->word = 0;
    renderObject_->mode = 4;
    // Giving the old player back first keeps a second Start from losing track of it when the
    // pointer is overwritten.
    ReleaseSequencePlayer(splashPlayer_);
    if (TheSequenceMng != nullptr)
        splashPlayer_ = TheSequenceMng->CreatePlayerByName(splashTexture_.Text());
    if (splashPlayer_ != nullptr) splashPlayer_->SetTarget(kSplashTarget);
    states_[0] = 0;
    states_[1] = 1;
    dropCount_ = 1;
    states_[2] = 0;
    DynArray<ARain*>& started = Started();
    // A restart must not add a second entry, since the destructor removes just one.
    if (started.IndexOf(this) < 0) started.Add(this);
    reserved_ = 0;
}
