// The status panel's entries: each magic effect acting on the player shows
// its MAGIC table icon, an overlay telling how it was delivered, and two tips
// built from text-table look-ups (a key without a text shows the key).

#include <cstdint>
#include <string>

#include "database/text_table.h"
#include "foundation/atom.h"
#include "interface/hud_panels.h"
#include "rules/magic_effect.h"

namespace {

std::string LookupText(Atom key) {
    return TextTable::Global().Lookup(key, 0);
}

// The table is searched by atom, so a key assembled at run time is interned first.
std::string LookupText(const std::string& key) {
    return LookupText(AtomTable::Intern(key.c_str()));
}

std::string TextOf(Atom atom) {
    return AtomTable::Text(atom);
}

// The overlay word of a delivery code; null for the codes without one.
const char* DeliveryOverlay(int32_t delivery) {
    switch (delivery) {
        case kDeliveryTrap:
            return "retaliate";
        case kDeliveryStrike:
            return "strike";
        case kDeliveryBfire:
            return "backfire";
        default:
            return nullptr;
    }
}

}  // namespace

// Builds the key from the word and its sign, then the field: "cancel" with no field and negative
// set gives "cancel_n". For other words than damage the field is part of the key, so each
// combination needs its own text.
SharedString FormatEffectWord(Atom word, Atom field, bool negative) {
    std::string key = TextOf(word) + "_" + (negative ? "n" : "p");
    if (word != AtomOf<"damage">()) {
        if (field.IsValid()) key += "_" + TextOf(field);
        return SharedString(LookupText(key).c_str());
    }
    // Damage keeps the field out of the key: the text of "damage_p" or "damage_n" comes first,
    // then the field's own text after a space.
    std::string text = LookupText(key);
    if (field.IsValid()) text += " " + LookupText(field);
    return SharedString(text.c_str());
}

SharedString FormatEffectDelivery(Atom word) {
    const std::string key = "eff_" + TextOf(word);
    // Find yields null for a missing text, so an unknown delivery leaves the tip blank instead of
    // showing its key.
    const char* text = TextTable::Global().Find(AtomTable::Intern(key.c_str()), 0);
    return SharedString(text ? text : "");
}

SharedString FormatEffectTipA(const MagicEffect& effect) {
    std::string text;
    if (effect.operation == kEffectCancel) {
        // The sign is turned round for a cancel: strength 0 or more picks the "_n" text, while the
        // other operations pick it below 0.
        const bool negative = effect.strength >= 0;
        // The cancelled word is params[2] and its optional field params[3], so each count is
        // tested before the index is read.
        if (effect.params.Count() > 2) {
            const Atom field = effect.params.Count() > 3 ? effect.params[3] : Atom();
            text = LookupText(AtomOf<"cancel_">()) + " " +
                   FormatEffectWord(effect.params[2], field, negative).CStr();
        } else {
            text = FormatEffectWord(AtomOf<"cancel">(), Atom(), negative).CStr();
        }
    } else {
        text =
            FormatEffectWord(effect.GetEffectWord(), effect.GetTargetField(), effect.strength < 0)
                .CStr();
    }
    // The magnitude truncated toward zero; a NaN or one beyond the int range
    // shows no figure.
    const float magnitude = effect.magnitude;
    // The bounds come before the cast because converting a float outside the int range is
    // undefined. 12.7 shows 12, while 0.9 shows neither sign nor figure.
    if (magnitude >= 1.0f && magnitude < 2147483648.0f) {
        const auto m = static_cast<int32_t>(magnitude);
        // Damage shows the plus text whatever its strength.
        const bool plus = effect.operation == kEffectDamage || effect.strength >= 0;
        text += LookupText(plus ? AtomOf<"EFFPOW:PLUS">() : AtomOf<"EFFPOW:MINUS">());
        text += std::to_string(m);
        if (effect.operation != kEffectDamage && effect.operation != kEffectCancel &&
            (effect.unitLetter == 'p' || effect.unitLetter == 'P')) {
            text += LookupText(AtomOf<"EFFPOW:PERCENT">());
        }
    }
    return SharedString(text.c_str());
}

SharedString FormatEffectTipB(const MagicEffect& effect) {
    std::string text;
    // A worn effect starts directly with its mode text, without delivery or separator.
    if (effect.delivery != kDeliveryWear) {
        text = FormatEffectDelivery(effect.GetDelivery()).CStr();
        text += LookupText(AtomOf<"eff:2">());
    }
    text += LookupText(effect.mode == kModeInstant ? AtomOf<"eff_i">() : AtomOf<"eff_p">());
    return SharedString(text.c_str());
}

// Both lists grow by one entry or neither does, so an icon and its overlay share an index.
bool AppendEffectIcon(SharedStringArray& icons, SharedStringArray& overlays,
                      const MagicEffect& effect, int32_t delivery) {
    if (!effect.entry || !effect.entry->Icon.IsValid()) return false;
    *icons.AppendOne() = SharedString(AtomTable::Text(effect.entry->Icon));
    if (effect.entry->IconOverride.IsValid()) {
        *overlays.AppendOne() = SharedString(AtomTable::Text(effect.entry->IconOverride));
        return true;
    }
    // A passed delivery other than wear wins; wear falls back to the effect's own, so wear with a
    // strike effect gives "strike".
    const char* word = DeliveryOverlay(delivery == kDeliveryWear ? effect.delivery : delivery);
    // Without a word the entry holds no string (an empty slot).
    *overlays.AppendOne() = word ? SharedString(word) : SharedString();
    return true;
}

// The icon test runs first: an effect without an icon adds to none of the lists, which keeps their
// new entries aligned.
void AppendEffectEntry(EffectLists& lists, const MagicEffect& effect, int32_t delivery) {
    if (!AppendEffectIcon(lists.icons, lists.overlays, effect, delivery)) return;
    *lists.types.AppendOne() = effect.castKind == 0 ? 1 : 0;
    *lists.tipsA.AppendOne() = FormatEffectTipA(effect);
    *lists.tipsB.AppendOne() = FormatEffectTipB(effect);
}
