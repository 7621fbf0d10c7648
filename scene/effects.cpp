/*
 * Sets up sprites, flares and lens flares from their world properties and ties the first two to a
 * player of their texture sequence. Each Initialize runs the base step first and then reads its
 * properties, several of them with the current member value as the default. A flare also changes
 * its player when its texture field changes.
 */
#include "scene/effects.h"

#include "scene/placed_properties.h"
#include "scene/sequence.h"
#include "shell/distribution_mng.h"
#include "shell/field_watch.h"

namespace {

// A player of the named sequence in place of the one held (given back first).
void TakePlayer(WSequencePlayer*& player, const char* name) {
    ReleaseSequencePlayer(player);
    if (TheSequenceMng != nullptr) player = TheSequenceMng->CreatePlayerByName(name);
}

}  // namespace

// ---- ASprite ----

ASprite::~ASprite() {
    ReleaseSequencePlayer(texturePlayer_);
}

int ASprite::Initialize() {
    WEffect::Initialize();
    TakePlayer(texturePlayer_, ReadStringProperty(*this, "texture", ""));
    const float radius = ReadFloatProperty(*this, "radius", scale_.x);
    scale_.x = radius;
    scale_.y = radius;
    scale_.z = radius;
    // The property's presence alone binds the sprite; without it bound_ and the offset stay as
    // they are.
    if (HasProperty(*this, "bind")) {
        bound_ = 1;
        bindOffset_ = ReadVectorProperty(*this, "bind", Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    }
    color_ = ReadVectorProperty(*this, "color", Vec4(255.0f, 255.0f, 255.0f, 255.0f));
    return 0;
}

void ASprite::Update(float frameTime) {
    (void)frameTime;
    // Initialize does not set playing_, so a sprite is hidden here only after SetPlaying(true),
    // even if its player is idle.
    if (texturePlayer_ != nullptr && playing_ != 0 && !texturePlayer_->IsPlaying()) OnHide();
}

// ---- AFlare ----

int AFlare::TextureFieldIndex = -1;

AFlare::AFlare() {
    // Each flare overwrites the same static, so the order of these registrations must be the same
    // for all flares.
    TextureFieldIndex = RegisterField(kFieldSymbol, &texture_, -1);
    RegisterField(kFieldVector, &scale_, -1);
    RegisterField(kFieldVector, &color_, -1);
    RegisterField(kFieldFloat, &fadeIn_, -1);
    RegisterField(kFieldFloat, &fadeOut_, -1);
}

AFlare::~AFlare() {
    ReleaseSequencePlayer(texturePlayer_);
}

int AFlare::Initialize() {
    WEffect::Initialize();
    texture_ = ReadStringProperty(*this, "texture", "");
    TakePlayer(texturePlayer_, texture_.Text());
    const float radius = ReadFloatProperty(*this, "radius", scale_.x);
    scale_.x = radius;
    scale_.y = radius;
    scale_.z = radius;
    fadeIn_ = ReadFloatProperty(*this, "fadein", fadeIn_);
    fadeOut_ = ReadFloatProperty(*this, "fadeout", fadeOut_);
    color_ = ReadVectorProperty(*this, "color", Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // Comes last, when the registered fields already hold the placed values.
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

int AFlare::OnFieldChanged(int index) {
    const int result = WEffect::OnFieldChanged(index);
    // The lower bound keeps an index of -1 from matching while TextureFieldIndex is still -1.
    if (index >= 0 && index == TextureFieldIndex) {
        TakePlayer(texturePlayer_, texture_.Text());
        if (texturePlayer_ != nullptr) texturePlayer_->SetTarget(1);
    }
    return result;
}

// ---- ALensFlare ----

ALensFlare::~ALensFlare() {
    values_.Release();
    elements_.Release();
}

int ALensFlare::Initialize() {
    WEffect::Initialize();
    // The present values serve as defaults, so without the properties the fades stay at 0.5 and 1.
    fadeIn_ = ReadFloatProperty(*this, "fadein", fadeIn_);
    fadeOut_ = ReadFloatProperty(*this, "fadeout", fadeOut_);
    return 0;
}
