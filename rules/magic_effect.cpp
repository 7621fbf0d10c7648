/*
 * Reads a magic effect from its word list and carries it out on a character. Parse comes first,
 * since it settles the operation, mode, strength and table entry that the other methods rely on,
 * and it leaves the magnitude at 0. One of the ComputeMagnitude methods then sets the magnitude,
 * and the Apply methods use it to change a field, drain health or weaken other effects. MergeWith
 * joins like effects into one, and CopyAsWorn gives the form an effect takes on its target.
 */
#include "rules/magic_effect.h"

#include <cmath>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_root.h"
#include "database/record_body.h"
#include "database/script_query.h"
#include "foundation/random.h"
#include "rules/game_services.h"
#include "rules/rules_constants.h"

namespace {

// The single-precision step of 0.1 s that durations count in.
constexpr float kStep = 0.1f;

char FirstLetter(Atom word) {
    return word.Text()[0];
}

// The code of a strength word; 0 for any other word.
int32_t StrengthOf(Atom word) {
    // The two arrays run in parallel and the loop counts their six entries, so a new word needs a
    // code at the same position and a new bound.
    static const char* const kWords[] = {"---", "--", "-", "+", "++", "+++"};
    static const int32_t kCodes[] = {-3, -2, -1, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        if (word.IsText(kWords[i])) return kCodes[i];
    }
    return 0;
}

int32_t DeliveryOf(Atom word) {
    if (word == AtomOf<"wear">()) return kDeliveryWear;
    if (word == AtomOf<"trap">()) return kDeliveryTrap;
    if (word == AtomOf<"strike">()) return kDeliveryStrike;
    if (word == AtomOf<"bfire">()) return kDeliveryBfire;
    return kDeliveryOther;
}

int32_t ElementOf(Atom word) {
    if (word == AtomOf<"fire">()) return kElementFire;
    if (word == AtomOf<"electricity">()) return kElementElectricity;
    if (word == AtomOf<"cold">()) return kElementCold;
    if (word == AtomOf<"water">()) return kElementWater;
    if (word == AtomOf<"wind">()) return kElementWind;
    if (word == AtomOf<"poison">()) return kElementPoison;
    return kElementNone;
}

int32_t ModulateModeOf(Atom word) {
    if (word == AtomOf<"p">()) return kModePrimary;
    if (word == AtomOf<"t">()) return kModeTertiary;
    if (word == AtomOf<"s">()) return kModeSecondary;
    return kModeInstant;
}

bool SameWords(const AtomArray& a, const AtomArray& b) {
    // Words are compared position by position, so the same words in another order are not equal.
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The entry name a key word resolves to: the filter match for "MAGIC", else
// the entry of that name ("DEFAULT" when none has it).
Atom ResolveKey(const MagicEffect& effect, Atom key, Atom delivery) {
    // The filter reads the effect's words, operation, strength, params and branch, so these must
    // be set before the call. The name is taken out of the entry before the temporary hold ends.
    if (key == AtomOf<"MAGIC">()) return effect.FindMagicEntry(delivery)->name;
    return MagicTable::FindByName(key).name;
}

// The field change of a modulation: `magnitude`, or that many percent of the
// field's value for a unit word beginning with 'p'. A negative strength takes
// the change away, never below 0.
void Modulate(const MagicEffect& effect, DbObject* character) {
    if (!character) return;
    // The pointer leads to the property itself, so the writes below change the record. A property
    // that is not a float gives no pointer and is left alone.
    float* field = GetProperty(character, effect.GetTargetField()).AsFloat();
    if (!field) return;
    float change = effect.magnitude;
    // With magnitude 20 and a field of 150, a percent unit makes the change 30. A negative
    // strength then leaves 120, a positive one 180.
    if (effect.unitLetter == 'p' || effect.unitLetter == 'P') change = change * 0.01f * *field;
    if (effect.strength < 0) {
        const float result = *field - change;
        *field = result > 0.0f ? result : 0.0f;
    } else {
        *field += change;
    }
}

}  // namespace

// The words are, in order: unit, spread, delivery, effect, any number of params, and the key last.
// Params start with mode and strength; what follows depends on the effect word.
void MagicEffect::Parse(const AtomArray& list, int32_t kind, float power) {
    // A list that already shares its storage with words is not assigned again, as when an effect
    // is parsed from its own words.
    if (!words.SharesWith(list)) words = list;
    // Everything the words decide starts over, so that an effect parsed again
    // keeps nothing of its earlier words.
    source = nullptr;
    base = 0.0f;
    duration = 0.0f;
    operation = kEffectInvalid;
    mode = kModeInstant;
    element = kElementNone;
    castKind = 0;
    delivery = kDeliveryWear;
    magnitude = 0.0f;
    spreadLetter = 0;
    unitLetter = 0;
    strength = 0;
    branch = Atom();
    entryName = Atom();
    spawnName = Atom();
    entry = nullptr;
    params = AtomArray();

    const int32_t n = words.Count();
    // Four fixed words and the key are the least; a shorter list leaves the effect invalid with
    // the values set above.
    if (n < 5) return;

    branch = words[n - 1];
    unitLetter = FirstLetter(words[0]);
    spreadLetter = FirstLetter(words[1]);
    // Set before the effect word is examined, so an effect refused below for too few params stays
    // invalid but keeps its base and the default duration.
    base = power;
    duration = DefaultMagicDuration;
    // Eight words give three params, taken from indices 4 to 6. Five words give none.
    if (n > 5) {
        params.ResetSize(n - 5);
        for (int32_t i = 4; i < n - 1; ++i)
            params[i - 4] = words[i];
    }
    const int32_t count = params.Count();

    const Atom effectWord = words[3];
    if (effectWord == AtomOf<"modulate">()) {
        // Mode, strength and target field are all needed. Returning here leaves the operation
        // invalid and the entry null.
        if (count < 3) return;
        operation = kEffectModulate;
        mode = ModulateModeOf(params[0]);
        strength = StrengthOf(params[1]);
    } else if (effectWord == AtomOf<"damage">()) {
        if (count < 2) return;
        operation = kEffectDamage;
        // Any mode word but "i" makes the damage tertiary, the mode that ApplyModeT deals out step
        // by step.
        mode = params[0] == AtomOf<"i">() ? kModeInstant : kModeTertiary;
        strength = StrengthOf(params[1]);
        if (count > 2) element = ElementOf(params[2]);
    } else if (effectWord == AtomOf<"cancel">()) {
        if (count < 2) return;
        operation = kEffectCancel;
        mode = params[0] == AtomOf<"i">() ? kModeInstant : kModeStanding;
        // The sign is turned round: "--" is stored as 2 and "+" as -1. CancelMatches and
        // FilterWords both read the strength in this form.
        strength = -StrengthOf(params[1]);
    } else {
        operation = kEffectOther;
        mode = count > 0 && params[0] == AtomOf<"p">() ? kModeStanding : kModeInstant;
        strength = count > 1 ? StrengthOf(params[1]) : 0;
    }

    castKind = kind;
    delivery = DeliveryOf(words[2]);

    // The operation, strength and params must be complete by now, since a "MAGIC" key is matched
    // by them. The invalid atom lets the effect's own delivery word be used.
    entryName = ResolveKey(*this, branch, Atom());
    entry = MagicTable::HoldByName(entryName);
    spawnName = Atom();
    // Only these three deliveries get a spawn name; for the others it stays invalid.
    if (delivery == kDeliveryTrap || delivery == kDeliveryStrike || delivery == kDeliveryBfire) {
        // What the effect turns into on its target is matched as a worn
        // effect; the shared word list itself is left as it is.
        spawnName = ResolveKey(*this, entry->BranchSpawn, AtomOf<"wear">());
    }
    // The key gives way to the entry's branch only after both lookups, because a filter match uses
    // the branch field as its key.
    branch = entry->Branch;
    duration = entry->Duration;
}

Atom MagicEffect::GetDelivery() const {
    return words.Count() > 2 ? words[2] : AtomOf<"wear">();
}

Atom MagicEffect::GetEffectWord() const {
    return words.Count() > 3 ? words[3] : AtomOf<"invalid">();
}

Atom MagicEffect::GetTargetField() const {
    // Index 2 follows mode and strength. For a damage effect this word is the element rather than
    // a field.
    return params.Count() > 2 ? params[2] : Atom();
}

MagicEffectWords MagicEffect::FilterWords(Atom deliveryWord) const {
    MagicEffectWords out;
    out.delivery = deliveryWord.IsValid() ? deliveryWord : GetDelivery();
    out.effect = GetEffectWord();
    // A strength of 0 counts as positive, here as in MergeWith and MagicEffectKey.
    out.sign = strength < 0 ? AtomOf<"n">() : AtomOf<"p">();
    out.key = branch;
    const int32_t count = params.Count();
    switch (operation) {
        case kEffectModulate:
        case kEffectDamage:
        case kEffectOther:
            if (count > 2) *out.targets.AppendOne() = params[2];
            break;
        case kEffectCancel:
            if (count > 2) {
                // A cancel effect passes on all its words after mode and strength, so five params
                // give three targets. The other operations pass only the first of them.
                out.targets.ResetSize(count - 2);
                for (int32_t i = 2; i < count; ++i)
                    out.targets[i - 2] = params[i];
            }
            break;
        default:
            break;
    }
    return out;
}

MagicEntryHold MagicEffect::FindMagicEntry(Atom deliveryWord) const {
    return MagicTable::HoldMatch(FilterWords(deliveryWord));
}

bool MagicEffect::MergeWith(const MagicEffect& other) {
    // Strengths are compared by sign alone, so "+" and "+++" can merge while "+" and "-" cannot.
    if (operation != other.operation || mode != other.mode || delivery != other.delivery ||
        unitLetter != other.unitLetter || (strength < 0) != (other.strength < 0)) {
        return false;
    }
    switch (operation) {
        case kEffectModulate:
            if (GetTargetField() != other.GetTargetField()) return false;
            break;
        case kEffectDamage:
            if (element != other.element) return false;
            break;
        case kEffectCancel:
            if (!SameWords(params, other.params)) return false;
            break;
        default:
            // Invalid and other effects: the newcomer is absorbed.
            return true;
    }
    // Only the magnitude grows; duration, strength and entry stay those of this effect. A false
    // result above means that nothing was changed.
    magnitude += other.magnitude;
    return true;
}

bool MagicEffect::CancelMatches(const MagicEffect& effect) const {
    if (operation != kEffectCancel || effect.delivery != kDeliveryWear) return false;
    const int32_t c = strength;
    const int32_t e = effect.strength;
    // The stored strength gives the reach of the cancel. From "++" it is -2 and takes effects of
    // strength 0 to 2; from "--" it is 2 and takes -2 to 0.
    if (c <= 0) {
        if (e < 0 || e > -c) return false;
    } else if (e < -c || e > 0) {
        return false;
    }
    // Each param from index 3 on must occur somewhere among the effect's params, in any order.
    // With three params or fewer, strength and delivery decide alone.
    for (int32_t i = 3; i < params.Count(); ++i) {
        if (effect.params.IndexOf(params[i]) < 0) return false;
    }
    return true;
}

void MagicEffect::CancelFrom(MagicEffect& effect) const {
    if (!CancelMatches(effect)) return;
    // Damage that lasts has its reduction spread over the duration: a cancel of 20 against
    // magnitude 10 and duration 5 takes away 4 and leaves 6. The test for a positive duration also
    // keeps the division from zero.
    if (effect.operation == kEffectDamage && effect.mode != kModeInstant &&
        effect.duration > 0.0f) {
        effect.magnitude -= magnitude / effect.duration;
    } else {
        effect.magnitude -= magnitude;
    }
    // A used-up effect is set to zero and not removed, so ApplyTo can go on looping over the
    // active list while it cancels.
    if (effect.magnitude <= 0.0f) {
        effect.duration = 0.0f;
        effect.magnitude = 0.0f;
    }
}

void MagicEffect::ApplyTo(DbObject* character) const {
    // The mode is not looked at here: the magnitude is applied once and in full, even for an
    // effect that has a standing or tertiary mode.
    switch (operation) {
        case kEffectModulate:
            Modulate(*this, character);
            break;
        case kEffectDamage:
            ApplyElementalDamage(character, magnitude, element, false);
            break;
        case kEffectCancel:
            if (character) {
                if (MagicEffectArray* active = GetGameServices().activeMagicEffects(character)) {
                    for (MagicEffect& effect : *active)
                        CancelFrom(effect);
                }
            }
            break;
        default:
            break;
    }
}

void MagicEffect::ApplyModeP(DbObject* character) const {
    // An effect of another mode or operation is passed over, so the call can be made on a mixed
    // list of effects.
    if (operation == kEffectModulate && mode == kModePrimary) Modulate(*this, character);
}

void MagicEffect::ApplyModeS(DbObject* character) const {
    if (operation == kEffectModulate && mode == kModeSecondary) Modulate(*this, character);
}

void MagicEffect::ApplyModeT(DbObject* character) const {
    if (mode != kModeTertiary) return;
    if (operation == kEffectModulate) {
        Modulate(*this, character);
    } else if (operation == kEffectDamage) {
        // Damage counts per step here, which scales the resistance and deals a tenth of the
        // remainder; ApplyTo deals the whole.
        ApplyElementalDamage(character, magnitude, element, true);
    }
}

void MagicEffect::ComputeMagnitude(DbObject* item, DbObject* character) {
    // A potion gives its base unchanged: no item value, strength, spread or upper limit comes in.
    if (item && item->GetKind() == AtomOf<"potion">()) {
        magnitude = base;
        return;
    }
    DbCharacter* user = character && character->GetFamily() == AtomOf<"character">()
                            ? static_cast<DbCharacter*>(character)
                            : nullptr;
    if (item && item->GetFamily() == AtomOf<"item">()) {
        static_cast<DbItem*>(item)->ComputeUserAlignment(user);
    }
    // Without a user the percentage stays 0, and the effect still gets a quarter of its base
    // before any spread.
    float value = 0.0f;
    if (user) value = GetCharacterQueryServices().getItemValue(user, item);
    ComputeMagnitudeFromPercent(value);
}

void MagicEffect::ComputeMagnitudeFromPercent(float percent) {
    float p = percent * 0.01f;
    if (p < 0.0f) p = 0.0f;
    float m;
    // Only the size of the strength counts. At 80 percent, strength 2 or -2 gives 0.8 * 0.75 +
    // 0.25 = 0.85, so a base of 20 becomes 17. Strengths of 1 and 0 share the half rate.
    switch (strength < 0 ? -strength : strength) {
        case 3:
            m = p;
            break;
        case 2:
            m = p * 0.75f;
            break;
        default:
            m = p * 0.5f;
            break;
    }
    m += 0.25f;
    if (spreadLetter == 'r' || spreadLetter == 'R') {
        // The spread runs from half of m up to m, so 0.85 becomes something between 0.425 and
        // 0.85. Other spread letters draw no random number.
        const float lo = m * 0.5f;
        m = lo + static_cast<float>(Random()) * (m - lo) / static_cast<float>(kRandomMax);
    }
    // Only the capital letters set the limit; with a small letter, strength 3 at 100 percent
    // reaches 1.25. The limit comes after the spread, so a draw that lands above 1 is cut back to
    // it.
    if ((unitLetter == 'U' || unitLetter == 'P') && m > 1.0f) m = 1.0f;
    magnitude = m * base;
}

void MagicEffect::Tick() {
    // There is no lower bound, so the duration can pass below 0; GetStepCount answers 1 for that.
    duration -= kStep;
}

int32_t MagicEffect::GetStepCount() const {
    if (mode == kModeInstant) return 1;
    // In double: 30.0 / 0.1f is just below 300 and must give 299. Clamped
    // before the conversion, so that no duration converts out of range.
    const double steps = std::trunc(static_cast<double>(duration) / static_cast<double>(kStep));
    // Written as a negated test because every comparison with NaN is false. A duration shorter
    // than one step, such as 0.05, also counts as one step.
    if (!(steps >= 1.0)) return 1;  // also NaN
    if (steps >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(steps);
}

MagicEffect MagicEffect::CopyAsWorn() const {
    MagicEffect copy = *this;
    AtomArray worn = words;
    worn.MakeUnique();  // the record's own list stays as it is
    // The word is changed along with the delivery field below, since GetDelivery and the filters
    // read the word and not the field.
    if (worn.Count() > 2) worn[2] = AtomOf<"wear">();
    copy.words = worn;
    copy.delivery = kDeliveryWear;
    // The name was matched by Parse for the worn form. Branch and duration come from that entry,
    // while magnitude, strength and params are carried over from this effect.
    copy.entryName = spawnName;
    copy.entry = MagicTable::HoldByName(spawnName);
    copy.branch = copy.entry->Branch;
    copy.duration = copy.entry->Duration;
    return copy;
}

float ElementalResistance(float terran, float lunar, float solar, int32_t element, bool perStep) {
    float sum;
    // Each element weighs one sphere twice and another once; the third plays no part. An effect
    // without an element meets no resistance.
    switch (element) {
        case kElementCold:
            sum = 2.0f * lunar + terran;
            break;
        case kElementWind:
            sum = 2.0f * solar + lunar;
            break;
        case kElementWater:
            sum = 2.0f * lunar + solar;
            break;
        case kElementElectricity:
            sum = 2.0f * terran + solar;
            break;
        case kElementPoison:
            sum = 2.0f * terran + lunar;
            break;
        case kElementFire:
            sum = 2.0f * solar + terran;
            break;
        default:
            return 0.0f;
    }
    // The first 90 points of the sum give nothing and the rest counts half. Against fire, 60 solar
    // and 30 terran make 150, so the resistance is 30; a sum of 80 gives 0.
    float resistance = sum - 90.0f;
    resistance = resistance <= 0.0f ? 0.0f : resistance * 0.5f;
    if (perStep) resistance *= NaturalResistanceFactor;
    return resistance;
}

void ApplyElementalDamage(DbObject* character, float amount, int32_t element, bool perStep) {
    if (!character) return;
    const float resistance =
        ElementalResistance(GetFloatProperty(character, AtomOf<"RTerran">()),
                            GetFloatProperty(character, AtomOf<"RLunar">()),
                            GetFloatProperty(character, AtomOf<"RSolar">()), element, perStep);
    float damage = amount - resistance;
    // Resistance above the amount ends the matter here, since a negative drain would add health.
    if (damage < 0.0f) return;
    // A step is a tenth of a second, so an amount of 20 against a resistance of 5 drains 1.5 in
    // each step.
    if (perStep) damage *= 0.1f;
    GetGameServices().drainHealth(character, damage);
}

// Takes in what makes two effects the same sort: words, target and branch, with the strength
// reduced to its sign. Magnitude, mode and duration stay out, so effects that differ only in these
// have equal keys.
MagicEffectKey::MagicEffectKey(const MagicEffect& from)
    : effect(from.GetEffectWord()),
      delivery(from.GetDelivery()),
      target(from.GetTargetField()),
      branch(from.branch),
      negative(from.strength < 0 ? 1 : 0) {}

bool MagicEffectKey::Matches(const MagicEffect& other) const {
    // The other effect is turned into a key by the same constructor, so both sides follow one
    // rule.
    return *this == MagicEffectKey(other);
}
