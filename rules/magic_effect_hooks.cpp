// The spell requests and the world objects hold magic effects by pointer; these
// are the operations they reach them through: the parsing, the duration, the copy
// and the destruction through the craft services, the rest through the world
// hooks.

#include "rules/magic_effect.h"
#include "script/script_craft.h"
#include "world/world_hooks.h"

namespace {

MagicEffect* CopyEffect(const MagicEffect* effect) {
    return effect ? new MagicEffect(*effect) : nullptr;
}

void DestroyEffect(MagicEffect* effect) {
    delete effect;
}

float* Duration(MagicEffect* effect) {
    return effect ? &effect->duration : nullptr;
}

void SetDuration(MagicEffect* effect, float seconds) {
    if (effect) effect->duration = seconds;
}

MagicEffect* ParseEffect(const AtomArray& words, float strength) {
    auto* effect = new MagicEffect();
    // Crafted effects are parsed as the fourth kind of creator.
    effect->Parse(words, 4, strength);
    if (effect->operation == kEffectInvalid) {
        delete effect;
        return nullptr;
    }
    return effect;
}

int32_t StepCount(const MagicEffect* effect) {
    return effect ? effect->GetStepCount() : 1;
}

float* Craft(MagicEffect* effect) {
    return effect ? &effect->base : nullptr;
}

DbObject* Caster(const MagicEffect* effect) {
    return effect ? effect->source : nullptr;
}

Atom Branch(const MagicEffect* effect) {
    return effect ? effect->branch : Atom();
}

}  // namespace

void InstallMagicEffectHooks() {
    CraftServices& craft = GetCraftServices();
    craft.parseEffect = &ParseEffect;
    craft.setEffectDuration = &SetDuration;
    craft.copyEffect = &CopyEffect;
    craft.destroyEffect = &DestroyEffect;
    WorldHooks& hooks = GetWorldHooks();
    hooks.magicEffectDuration = &Duration;
    hooks.magicEffectStepCount = &StepCount;
    hooks.magicEffectCraft = &Craft;
    hooks.magicEffectCaster = &Caster;
    hooks.magicEffectBranch = &Branch;
}
