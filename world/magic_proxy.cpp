#include "world/magic_proxy.h"

#include <cstdint>

#include "world/world_hooks.h"

namespace {

int32_t nameCounter = 0;

MagicEffect* CopyEffect(const MagicEffect* effect) {
    if (!effect) return nullptr;
    return GetWorldHooks().copyMagicEffect(effect);
}

void DestroyEffect(MagicEffect* effect) {
    if (effect) GetWorldHooks().destroyMagicEffect(effect);
}

}  // namespace

// ---------------------------------------------------------------------------
// The request

MagicRequest::MagicRequest(const MagicRequest& other) {
    CopyFields(other);
    effect = CopyEffect(other.effect);
}

MagicRequest& MagicRequest::operator=(const MagicRequest& other) {
    if (this == &other) return *this;
    MagicEffect* copied = CopyEffect(other.effect);
    DestroyEffect(effect);
    effect = copied;
    CopyFields(other);
    return *this;
}

void MagicRequest::CopyFields(const MagicRequest& other) {
    owner = other.owner;
    location = other.location;
    visual = other.visual;
    focus = other.focus;
    spotGroup = other.spotGroup;
    spotName = other.spotName;
    spotIndex = other.spotIndex;
    targetPosition = other.targetPosition;
    targetOrientation = other.targetOrientation;
    originPosition = other.originPosition;
    originOrientation = other.originOrientation;
    hitEnemy = other.hitEnemy;
    hitAlly = other.hitAlly;
    hitOwner = other.hitOwner;
    hitFocus = other.hitFocus;
}

MagicRequest::~MagicRequest() {
    DestroyEffect(effect);
}

// ---------------------------------------------------------------------------
// The placed level of spells

MagicProxyBase::MagicProxyBase(const MagicRequest& given) : request(given) {
    float* effectDuration =
        request.effect ? GetWorldHooks().magicEffectDuration(request.effect) : nullptr;
    if (effectDuration) {
        duration = *effectDuration;
        *effectDuration = kSpawnSeconds;
    }
}

MagicProxyBase::~MagicProxyBase() = default;

float& MagicProxyBase::SpawnCountdown() {
    float* effectDuration =
        request.effect ? GetWorldHooks().magicEffectDuration(request.effect) : nullptr;
    return effectDuration ? *effectDuration : ownCountdown_;
}

// ---------------------------------------------------------------------------
// The magic object

MagicProxy::MagicProxy(const MagicRequest& request)
    : MagicProxyBase(request),
      host_(&model_, AtomOf<"Magic">(), request.visual, "Magic", NextName()) {
    model_.SetOwner(this, nullptr);
}

MagicProxy* MagicProxy::Create(const MagicRequest& request) {
    return new MagicProxy(request);
}

MagicProxy::~MagicProxy() = default;

void* MagicProxy::QueryComponent(Atom name) {
    if (name == ComponentName(kHost)) return &host_;
    if (name == ComponentName(kModel)) return &model_;
    return PlacedProxy::QueryComponent(name);
}

Atom MagicProxy::KindName() {
    return AtomOf<"magic">();
}

void MagicProxy::ResetNameCounter() {
    nameCounter = 0;
}

SharedString MagicProxy::NextName() {
    SharedString name;
    SharedString::Format(name, "MAGIC_%i", nameCounter);
    // The names only need to be unique until the next reset.
    if (nameCounter < INT32_MAX) ++nameCounter;
    return name;
}

int32_t MagicProxy::NameCounter() {
    return nameCounter;
}
