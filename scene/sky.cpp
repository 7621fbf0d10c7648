/*
 * Keeps a sky box near the current camera and binds a sequence player to each of its faces.
 * Initialize reads the placed settings, Start turns the texture name into the six players and
 * joins the sky list, and Update then moves the centre and adds to the angles. Centre and angles
 * are only stored here; nothing in this code draws them.
 */
#include "scene/sky.h"

#include <cmath>

#include "scene/placed_properties.h"
#include "scene/scene_classes.h"
#include "scene/sequence.h"
#include "shell/distribution_mng.h"
#include "shell/field_watch.h"
#include "shell/systems.h"

// ---- WSkyObject ----

WSkyObject::~WSkyObject() {
    // Passes false because the object is already being destroyed; true would delete it a second
    // time.
    if (list_ != nullptr) LeaveList(false);
}

int WSkyObject::Save(WFileBase& file) {
    (void)file;
    return 0;
}

int WSkyObject::Load(WFileBase& file) {
    (void)file;
    return 0;
}

void WSkyObject::JoinList(ObjectList* list) {
    if (list == nullptr) return;
    // Leaves the former list first, so that the object is not left in two lists while list_ knows
    // only the newer one.
    if (list_ != nullptr && list_ != list) list_->RemoveKeepingOrder(this);
    list_ = list;
    list->Add(this, true);
}

void WSkyObject::LeaveList(bool deleteSelf) {
    ObjectList* list = list_;
    // Cleared before any delete, so the destructor finds null and does not leave the list again.
    list_ = nullptr;
    if (list != nullptr) list->RemoveKeepingOrder(this);
    if (deleteSelf) delete this;
}

// ---- WSky ----

WSky::~WSky() {
    for (WSequencePlayer*& player : facePlayers_)
        ReleaseSequencePlayer(player);
}

WSequencePlayer* WSky::FacePlayer(int face) const {
    return face >= 0 && face < kFaces ? facePlayers_[face] : nullptr;
}

// ---- ASkyCube ----

const float ASkyCube::kCorners[8][4] = {
    {-0.5f, -0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, 0.5f, 1.0f},
    {-0.5f, -0.5f, 0.5f, 1.0f},  {-0.5f, 0.5f, -0.5f, 1.0f}, {0.5f, 0.5f, -0.5f, 1.0f},
    {0.5f, 0.5f, 0.5f, 1.0f},    {-0.5f, 0.5f, 0.5f, 1.0f},
};

const float ASkyCube::kTexCoords[kFaces][4][2] = {
    {{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
    {{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
};

ASkyCube::ASkyCube() {
    RegisterField(kFieldVector, &size_, -1);
    RegisterField(kFieldVector, &inner_, -1);
    RegisterField(kFieldVector, &rotation_, -1);
    RegisterField(kFieldFloat, &alpha_, -1);
    RegisterField(kFieldSymbol, &texture_, -1);
}

int ASkyCube::Initialize() {
    size_ = ReadVectorProperty(*this, "size", size_);
    inner_ = ReadVectorProperty(*this, "inner", inner_);
    rotation_ = ReadVectorProperty(*this, "rotation", rotation_);
    alpha_ = ReadFloatProperty(*this, "alpha", alpha_);
    texture_ = ReadStringProperty(*this, "texture", "");
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

// Every '?' is replaced, so "a?b?" with "up" gives "aupbup". Without a '?' all six faces get the
// same name. A null texture counts as empty.
std::string ASkyCube::FaceName(const char* texture, const char* word) {
    std::string name;
    for (const char* c = texture != nullptr ? texture : ""; *c != '\0'; ++c) {
        if (*c == '?') {
            name += word;
        } else {
            name += *c;
        }
    }
    return name;
}

void ASkyCube::Start() {
    for (int face = 0; face < kFaces; ++face) {
        // Old players go back first, so a repeated Start does not pile them up; this happens even
        // when there is no sequence manager.
        ReleaseSequencePlayer(facePlayers_[face]);
        if (TheSequenceMng == nullptr) continue;
        const std::string name = FaceName(texture_.Text(), kFaceWords[face]);
        facePlayers_[face] = TheSequenceMng->CreatePlayerByName(name.c_str());
        if (facePlayers_[face] != nullptr) facePlayers_[face]->SetTarget(kFaceTarget);
    }
    JoinList(TheSkyObjectList);
}

void ASkyCube::Update() {
    ACamera* camera = TheCameraMng != nullptr ? TheCameraMng->GetCurrent() : nullptr;
    if (camera != nullptr) {
        const Vec3 eye = camera->NodePosition();
        const float cameraAt[3] = {eye.x, eye.y, eye.z};
        float* centre[3] = {&centre_.x, &centre_.y, &centre_.z};
        const float inner[3] = {inner_.x, inner_.y, inner_.z};
        // Each axis is tested alone, so the camera moves freely within a box around the centre.
        // With inner 20 and centre 0, a camera at 15 changes nothing, one at 50 pulls the centre
        // to 30, and one at -50 pulls it to -30.
        for (int axis = 0; axis < 3; ++axis) {
            const float d = cameraAt[axis] - *centre[axis];
            if (std::fabs(d) >= inner[axis])
                *centre[axis] =
                    d >= 0.0f ? cameraAt[axis] - inner[axis] : cameraAt[axis] + inner[axis];
        }
    }
    // Without a timer the step is 0 and the angles stand still, while the centre still follows.
    const float t = TheGameTimer != nullptr ? TheGameTimer->GetFrameTime() : 0.0f;
    angles_[0] += rotation_.x * t;
    angles_[1] += rotation_.y * t;
    angles_[2] += rotation_.z * t;
}
