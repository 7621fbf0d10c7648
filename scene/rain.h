#pragma once
// Rain volumes: a placed box (the node's position +- the size) in which rain falls.
// The volume reads and replicates its settings and, once started, holds a player of
// its splash texture sequence; it neither moves nor draws the drops, and its drop,
// splash and ring lists stay empty. Registered as "ARain" with the plug-in name
// "user".
//
// Starting needs the drawing object whose state the start resets; nothing here makes
// one, so a rain without it does not start.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/vec4.h"
#include "foundation/wstring.h"
#include "scene/scene_classes.h"

class WSequencePlayer;

// The drawing state of a rain that a renderer keeps (not owned by the rain).
struct RainRenderObject {
    uint8_t flag = 0;
    int32_t word = 0;
    int32_t mode = 0;
};

struct RainDrop {
    Vec4 position;
    Vec4 velocity;
};
struct RainSplash {
    Vec4 position;
    float time = 0.0f;
};
struct RainRing {
    Vec4 position;
    float time = 0.0f;
};

class ARain : public WNodeObject {
public:
    // The player target the splash player gets.
    static constexpr int32_t kSplashTarget = 4;

    // Registers max drops, bottom colour (rgb, alpha), top colour (rgb, alpha), box
    // minimum, box maximum, splash and ring texture, in this order.
    ARain();
    // Gives its splash player back and leaves the list of started rains.
    ~ARain() override;

    int Save(WFileBase& file) override;
    int Load(WFileBase& file) override;
    // Reads "sizex", "sizey", "sizez" (all 0 without "sizex"), "MaxDrops", "BColor",
    // "TColor", "SplashTex" and "RingTex"; the box is the node's world position +-
    // the size; registers with the distribution manager. 0.
    int Initialize() override;
    // With a drawing object: resets its state, takes a player of the splash texture
    // sequence (target 4) and joins the list of started rains. Nothing without one.
    void Start() override;
    int GetTypeCode() const override { return kTypeEffect; }

    void SetRenderObject(RainRenderObject* object) { renderObject_ = object; }
    int32_t MaxDrops() const { return maxDrops_; }
    int32_t DropCount() const { return dropCount_; }
    const Vec4& BottomColor() const { return bottomColor_; }
    const Vec4& TopColor() const { return topColor_; }
    const Vec4& BoxMin() const { return boxMin_; }
    const Vec4& BoxMax() const { return boxMax_; }
    const WString& SplashTexture() const { return splashTexture_; }
    const WString& RingTexture() const { return ringTexture_; }
    WSequencePlayer* SplashPlayer() const { return splashPlayer_; }
    const int32_t* StateWords() const { return states_; }

    // Every started rain (nothing reads it; a rain leaves it when it goes).
    static const DynArray<ARain*>& StartedList();

private:
    int32_t states_[3] = {0, 0, 0};
    int32_t maxDrops_ = 0;
    int32_t dropCount_ = 0;
    Vec4 bottomColor_;
    Vec4 topColor_;
    Vec4 boxMin_{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 boxMax_{0.0f, 0.0f, 0.0f, 1.0f};
    DynArray<RainDrop> drops_;
    DynArray<RainSplash> splashes_;
    DynArray<RainRing> rings_;
    RainRenderObject* renderObject_ = nullptr;
    WSequencePlayer* splashPlayer_ = nullptr;
    WString splashTexture_;
    WString ringTexture_;
    int32_t reserved_ = 0;
};
