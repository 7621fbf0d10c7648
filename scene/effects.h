#pragma once
// Sprites, flares and lens flares: small placed light effects over the effect base
// WEffect (scene_classes.h), which keeps every effect in the effect manager. Each
// reads its world properties when initialised and takes a player of its texture
// sequence from the sequence manager, which it gives back when it goes; flares
// replicate their settings. Nothing here draws them.
//
// Registered as "ASprite", "AFlare" and "ALensFlare" with the plug-in name
// "EffectPlugin".

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "scene/scene_classes.h"

class WSequencePlayer;

class ASprite : public WEffect {
public:
    ASprite() = default;
    // Gives its texture player back.
    ~ASprite() override;

    // Joins the effect manager, then reads "texture" (a player of that sequence),
    // "radius" (all three scale components), "bind" (bound, with the offset; w 1
    // by default) and "color" (default 255 on every component). 0.
    int Initialize() override;
    // The second id (a replicated field) is 0 while hidden and 1 while shown.
    void OnHide() override { SetSecondId(0); }
    void OnShow() override { SetSecondId(1); }
    // A playing sprite whose texture player has stopped hides itself (second id 0).
    virtual void Update(float frameTime);

    bool Playing() const { return playing_ != 0; }
    void SetPlaying(bool playing) { playing_ = playing ? 1 : 0; }
    bool Bound() const { return bound_ != 0; }
    const Vec4& Scale() const { return scale_; }
    const Vec4& Color() const { return color_; }
    const Vec4& BindOffset() const { return bindOffset_; }
    WSequencePlayer* TexturePlayer() const { return texturePlayer_; }

private:
    uint8_t playing_ = 0;
    uint8_t bound_ = 0;
    Vec4 scale_{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 color_{255.0f, 255.0f, 255.0f, 255.0f};
    WSequencePlayer* texturePlayer_ = nullptr;
    Vec4 bindOffset_{0.0f, 0.0f, 0.0f, 1.0f};
    float reserved_[3] = {0.0f, 0.0f, 0.0f};
};

class AFlare : public WEffect {
public:
    // The field index of the texture, the same for every flare (-1 until one is made).
    static int TextureFieldIndex;

    // Registers the texture, scale, colour, fade in and fade out, in this order.
    AFlare();
    // Gives its texture player back.
    ~AFlare() override;

    // Joins the effect manager, reads "texture" (kept, and a player of that
    // sequence), "radius", "fadein", "fadeout" and "color" (a value that is no
    // vector gives (1, 1, 1, 1)), then registers with the distribution manager. 0.
    int Initialize() override;
    // The node object's handling; a new texture takes a player of that sequence
    // with the target 1.
    int OnFieldChanged(int index) override;

    const Symbol& Texture() const { return texture_; }
    const Vec4& Scale() const { return scale_; }
    const Vec4& Color() const { return color_; }
    float FadeIn() const { return fadeIn_; }
    float FadeOut() const { return fadeOut_; }
    WSequencePlayer* TexturePlayer() const { return texturePlayer_; }

private:
    int32_t words_[2] = {0, 0};
    Symbol texture_;
    Vec4 scale_{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 color_{255.0f, 255.0f, 255.0f, 1.0f};
    WSequencePlayer* texturePlayer_ = nullptr;
    float fadeIn_ = 0.5f;
    float fadeOut_ = 1.0f;
};

// One element of a lens flare; nothing reads the elements.
struct LensFlareElement {
    int32_t words[7] = {};
    float scale = 1.0f;
    float color[3] = {255.0f, 255.0f, 255.0f};
    int32_t word = 0;
    int32_t zeros[2] = {0, 0};
    float factors[3] = {1.0f, 1.0f, 1.0f};
};

class ALensFlare : public WEffect {
public:
    ALensFlare() = default;
    ~ALensFlare() override;

    // Joins the effect manager and reads "fadein" and "fadeout". 0.
    int Initialize() override;

    float FadeIn() const { return fadeIn_; }
    float FadeOut() const { return fadeOut_; }
    const float* Parameters() const { return parameters_; }
    DynArray<LensFlareElement>& Elements() { return elements_; }

private:
    int32_t words_[2] = {0, 0};
    float fadeIn_ = 0.5f;
    float fadeOut_ = 1.0f;
    float parameters_[3] = {150.0f, 50.0f, 0.8f};
    DynArray<LensFlareElement> elements_;
    DynArray<uint32_t> values_;
};
