#pragma once
// The MAGIC table: how magic effects are presented and timed. Each entry names
// a visual branch, the branch a delivered effect turns into, icons and a
// duration, and carries filter lists that choose the entry for effects whose
// key word is "MAGIC". Built from the blocks of kind "magic" of the document
// (class "Global", name "Magic"); the DEFAULT entry answers every lookup that
// finds nothing.

#include <cstdint>
#include <memory>

#include "foundation/atom.h"
#include "foundation/shared_array.h"

class MagicEffect;
class TextDocument;

struct MagicTableEntry {
    Atom name;
    // Visual branch of the entry's effects (the entry's name when not given).
    Atom Branch;
    // What a delivered effect of the entry turns into ("MAGIC" when not given).
    Atom BranchSpawn;
    AtomArray FilterTarget;
    AtomArray FilterEffect;
    AtomArray FilterBranch;
    AtomArray Filter;
    Atom Icon;
    Atom IconOverride;
    // Effect duration in seconds.
    float Duration = 15.0f;
};

// The words of an effect that the filter match compares.
struct MagicEffectWords {
    // Delivery word ("wear" when the effect has none) and effect word
    // ("invalid" when it has none).
    Atom delivery;
    Atom effect;
    // "n" for a negative strength, else "p".
    Atom sign;
    // The effect's key word (its branch).
    Atom key;
    // The target words of its operation.
    AtomArray targets;
};

// A shared hold on an entry. Effects keep their entry this way, so that an
// entry of an earlier load outlives the reload for as long as an effect still
// refers to it; the DEFAULT entry's hold owns nothing.
using MagicEntryHold = std::shared_ptr<const MagicTableEntry>;

class MagicTable {
public:
    // Rebuilds the table from the document; null leaves it empty. Entries of
    // an earlier load stay alive while something still holds them.
    static void Load(TextDocument* document);

    // FindByName and FindMatch as holds (never null).
    static MagicEntryHold HoldByName(Atom name);
    static MagicEntryHold HoldMatch(const MagicEffectWords& words);

    // The first entry of that name; the DEFAULT entry when none. The
    // references of FindByName, FindMatch and EntryAt are good until the next
    // Load; what keeps an entry longer holds it (HoldByName, HoldMatch).
    static const MagicTableEntry& FindByName(Atom name);
    // The first entry whose non-empty filter lists (at least one) all accept
    // the words; the DEFAULT entry when none does.
    static const MagicTableEntry& FindMatch(const MagicEffectWords& words);

    static int32_t EntryCount();
    static const MagicTableEntry& EntryAt(int32_t index);
    static const MagicTableEntry& DefaultEntry();
    // A shared hold on entry i (keeps it alive across reloads); null when out
    // of range.
    static std::shared_ptr<const MagicTableEntry> HoldEntry(int32_t index);
    static MagicEntryHold HoldDefault();
};

// What identifies an active effect for the character's visual effects: its
// effect word ("invalid" for fewer than 4 words), delivery word ("wear" for
// fewer than 3 words), target field (its third parameter; -1 for fewer than 3
// parameters), branch, and whether its strength is negative.
struct MagicEffectKey {
    Atom effect;
    Atom delivery;
    Atom target;
    Atom branch;
    uint8_t negative = 0;

    MagicEffectKey() = default;
    explicit MagicEffectKey(const MagicEffect& effect);
    // True when the effect's key equals this one field by field.
    bool Matches(const MagicEffect& effect) const;
    friend bool operator==(const MagicEffectKey&, const MagicEffectKey&) = default;
};
