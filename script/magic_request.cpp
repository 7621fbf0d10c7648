/*
 * Lets a spell request be copied and destroyed like a plain value although it owns its effect
 * through a pointer: each copy gets an effect of its own from the craft services, and the
 * destructor gives it back to them. CopyFields carries everything else and leaves the pointer out,
 * so the callers must set it themselves.
 */
#include "script/magic_request.h"

#include "script/script_craft.h"

namespace {

MagicEffect* CopyEffect(const MagicEffect* effect) {
    if (!effect) return nullptr;
    return GetCraftServices().copyEffect(effect);
}

void DestroyEffect(MagicEffect* effect) {
    if (effect) GetCraftServices().destroyEffect(effect);
}

}  // namespace

MagicRequest::MagicRequest(const MagicRequest& other) {
    CopyFields(other);
    effect = CopyEffect(other.effect);
}

MagicRequest& MagicRequest::operator=(const MagicRequest& other) {
    if (this == &other) return *this;
    // The new effect is made before the old one is destroyed, so if the copy throws, this request
    // still holds its former effect and fields.
    MagicEffect* copied = CopyEffect(other.effect);
    DestroyEffect(effect);
    effect = copied;
    CopyFields(other);
    return *this;
}

MagicRequest::~MagicRequest() {
    DestroyEffect(effect);
}

RecordProxy* MagicRequest::Dispatch(const MagicRequest& request) {
    return GetCraftServices().dispatch(request);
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
