/*
 * Ties two kinds of node-attached objects to their scene node: sphere volumes that show or hide
 * the node as the current camera gains or loses sight of them, and decals whose engine object
 * follows the node. Both enter a world list in Initialize and leave it in their destructors, and
 * both pass the node's world matrix on to an engine object when the node moves. The sphere test
 * runs from Update, which compares the answer with the stored one.
 */
#include "scene/visibility.h"

#include "scene/camera.h"
#include "scene/scene_classes.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/wnode.h"

// ---- WVisibility ----

WVisibility::~WVisibility() {
    if (TheVisibilityList != nullptr) TheVisibilityList->Remove(this, false);
}

int WVisibility::Initialize() {
    // Listed once: the list deletes each member when the world is reset.
    if (TheVisibilityList != nullptr) TheVisibilityList->Add(this, true);
    return 0;
}

// ---- AVisibility ----

void AVisibility::OnNodeMoved(int kind) {
    (void)kind;
    const WNode* node = dynamic_cast<const WNode*>(Node());
    if (node == nullptr || engineObject_ == 0) return;
    SetEngineObjectTransform(engineObject_, node->WorldMatrix());
}

int32_t AVisibility::IsVisibleFrom(const ACamera& camera) const {
    if (SecondId() == 0) return 0;
    const WNode* node = dynamic_cast<const WNode*>(Node());
    Vec3 centre;
    if (node != nullptr) {
        const Matrix4& world = node->WorldMatrix();
        centre = Vec3(world.At(3, 0), world.At(3, 1), world.At(3, 2));
    }
    return camera.IsSphereVisible(centre, radius_) != 0 ? 1 : 0;
}

void AVisibility::Update() {
    WNode* node = dynamic_cast<WNode*>(Node());
    if (node == nullptr || node->Parent() == nullptr || node->Parent()->IsHidden()) return;
    const ACamera* camera = TheCameraMng != nullptr ? TheCameraMng->GetCurrent() : nullptr;
    if (camera == nullptr) return;
    const int32_t result = IsVisibleFrom(*camera);
    // Only a change touches the node: 0 then 1 shows it, 1 then 1 does nothing. As lastResult_
    // starts at 0, a volume out of view on its first step causes no Hide.
    if (result != 0 && lastResult_ == 0) {
        OnEntered();
        node->Show();
    } else if (result == 0 && lastResult_ != 0) {
        OnLeft();
        node->Hide();
    }
    lastResult_ = result;
    // The state word counts for one completed step: unless it is set again before the next one,
    // IsVisibleFrom answers 0 and a shown node is hidden. The early returns above leave it as it
    // was.
    SetSecondId(0);
}

// ---- WDecal ----

WDecal::~WDecal() {
    if (TheDecalList != nullptr) TheDecalList->Remove(this, false);
}

int WDecal::Initialize() {
    if (TheDecalList != nullptr) TheDecalList->Add(this, true);
    return 0;
}

// ---- ADecal ----

ADecal::ADecal() {
    local_.SetScaledIdentity(1.0f);
}

ADecal::~ADecal() {
    if (engineObject_ != 0 && FrameworkServer != nullptr)
        FrameworkServer->RemoveObject(engineObject_);
    engineObject_ = 0;
}

void ADecal::OnNodeMoved(int kind) {
    (void)kind;
    if (engineObject_ == 0) return;
    const WNode* node = dynamic_cast<const WNode*>(Node());
    if (node == nullptr) return;
    SetEngineObjectTransform(engineObject_, Compose(local_, node->WorldMatrix()));
}

Matrix4 ADecal::Compose(const Matrix4& local, const Matrix4& world) {
    Matrix4 out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Row 3 is a point and starts from the world translation, while rows 0 to 2 are
            // directions and start from 0. With an unrotated world matrix at (5, 0, 0), a local
            // row 3 of (1, 2, 3) becomes (6, 2, 3).
            float sum = row == 3 ? world.At(3, column) : 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += local.At(row, k) * world.At(k, column);
            out.At(row, column) = sum;
        }
        out.At(row, 3) = row == 3 ? 1.0f : 0.0f;
    }
    return out;
}
