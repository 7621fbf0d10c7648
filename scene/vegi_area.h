#pragma once
// The vegetation area effect: an effect of kind 1 ("AVegiAreaFX" with "AreaFxPlugin")
// that describes a box of scattered vegetation for the client (size, texture,
// density, sizes and rotations of the plants, seed) and shows or hides its node by
// the current camera's distance. It is not in the area manager.

#include <cstdint>

#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "scene/scene_classes.h"

class AVegiAreaFX : public WEffect {
public:
    static constexpr int32_t kVegetationKind = 1;

    // Kind 1; registers the vegetation fields for replication.
    AVegiAreaFX();

    // Joins the effect manager, then reads "sizex", "sizey", "sizez" (default 1; min
    // corner -size), "texture", "density", "distance", "minsize", "maxsize", "seed",
    // "flow", "aspectratio", "minrotate", "maxrotate", "minrotatey", "maxrotatey",
    // each when present; registers with the distribution manager.
    int Initialize() override;

    // Without a current camera nothing. A node the camera does not see, or one whose
    // distance beyond the visibility radius exceeds the area's distance, hides its
    // subtree; otherwise the subtree is shown (a negative distance is stored as 0).
    virtual void UpdateVisibility(float unused);
    virtual int32_t GetEffectKind() const { return GetKind(); }
    // Stores both corners; the visibility radius becomes |size|.
    virtual void SetBounds(const Vec4& min, const Vec4& size);
    virtual void GetBounds(Vec4* min, Vec4* size) const;

    float Distance() const { return distance_; }
    float Density() const { return density_; }
    const Symbol& Texture() const { return texture_; }
    const Vec4& MinSize() const { return minSize_; }
    const Vec4& MaxSize() const { return maxSize_; }
    float MinRotate() const { return minRotate_; }
    float MaxRotate() const { return maxRotate_; }
    float MinRotateY() const { return minRotateY_; }
    float MaxRotateY() const { return maxRotateY_; }
    int32_t Seed() const { return seed_; }
    int32_t AspectRatio() const { return aspectRatio_; }
    int32_t Flow() const { return flow_; }
    float CameraDistance() const { return cameraDistance_; }
    float VisibilityRadius() const { return visibilityRadius_; }

private:
    Vec4 min_{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 size_{0.0f, 0.0f, 0.0f, 1.0f};
    float distance_ = 1000.0f;
    float density_ = 100.0f;
    Symbol texture_;
    uint8_t mode_ = 4;
    Vec4 minSize_{10.0f, 10.0f, 10.0f, 0.0f};
    Vec4 maxSize_{50.0f, 50.0f, 50.0f, 0.0f};
    float minRotate_ = -15.0f;
    float maxRotate_ = 15.0f;
    float minRotateY_ = 0.0f;
    float maxRotateY_ = 360.0f;
    int32_t seed_ = 1111;
    // The radius of the sphere the camera is asked about: the half diagonal of the
    // box (|size|), kept with the size.
    float visibilityRadius_ = 0.0f;
    // Replicated as their first byte.
    int32_t aspectRatio_ = 1;
    int32_t flow_ = 1;
    float cameraDistance_ = 0.0f;
};
