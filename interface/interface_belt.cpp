// The belt panel: slot by slot, what a character carries ready for use (its
// belt in UBelt, the scythe's gems in UBeltEx): a picture, an overlay for a
// gem's creature, the item's handle text, a name, a state text and flag bits.

#include <cstdint>
#include <string>

#include "characters/character_attitude.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/object_handle.h"
#include "database/storage_paths.h"
#include "database/text_table.h"
#include "interface/hud_panels.h"
#include "interface/panels.h"
#include "interface/ui_document.h"
#include "rules/skill_formulas.h"

namespace {

// The slot flag beside the item flags (ItemPanelFlags): the item cannot be
// used now.
constexpr int32_t kFlagNotUsable = 1 << 22;

// The text of a state key (no argument).
SharedString StateText(Atom key) {
    return SharedString(TextTable::Global().Lookup(key, 0));
}

// The text of a state key with its digit placeholders standing for n.
SharedString StateText(Atom key, int64_t n) {
    SharedStringArray arguments;
    *arguments.AppendOne() = SharedString(std::to_string(n).c_str());
    return ExpandDigitPlaceholders(TextTable::Global().Lookup(key, 0), arguments);
}

// Ticks until a return (or a recharge) as the seconds shown: rounded up to a
// multiple of 150 ticks, divided by 10.
int64_t SecondsOf(int32_t ticks) {
    return (static_cast<int64_t>(ticks) + 149) / 150 * 15;
}

// The picture of a record: its world object's "iconBelt" variable, else its
// model's icon; "" without either.
std::string PictureOf(DbObject* record) {
    return AtomTable::Text(record->GetVarAtomOrIcon(AtomOf<"iconBelt">()));
}

// The item's flags, and not usable while a utility recharges.
int32_t ItemFlags(DbItem& item) {
    auto flags = static_cast<int32_t>(ItemPanelFlags(&item));
    if (ObjectPtr(&item).IsKind(AtomOf<"utility">()) &&
        static_cast<DbUtility&>(item).Recharging != 0) {
        flags |= kFlagNotUsable;
    }
    return flags;
}

// Whether the character may capture its focus, a monster, into the gem.
bool MayCapture(DbCharacter& character, DbMonster& focus, DbGem& gem) {
    return GetHostility(focus, character) > 0.0f && CanBeHarvestedBy(focus, character) &&
           FitsInGem(focus, character, gem);
}

// One slot's entries.
struct Slot {
    SharedString picture;
    SharedString overlay;
    SharedString handle;
    SharedString name;
    SharedString state;
    int32_t flags = 0;
};

void FillGemSlot(DbCharacter& character, DbGem& gem, int32_t number, Slot& slot) {
    const ObjectPtr held(gem.Monster);
    if (held.IsKind(AtomOf<"monster">())) {
        auto& creature = *static_cast<DbMonster*>(gem.Monster);
        slot.name = creature.GetDisplayName();
        slot.overlay = SharedString(("Monsters/Belt/" + PictureOf(&creature)).c_str());
        if (!ObjectPtr(creature.Controller).IsFamily(AtomOf<"character">())) return;
        if (creature.IsDead != 0) {
            slot.state = StateText(AtomOf<"GemDead">(), SecondsOf(creature.Resurrection));
        } else if (creature.Trapped != 0) {
            slot.state = creature.Health < 99.0f ? StateText(AtomOf<"GemResting">())
                                                 : StateText(AtomOf<"GemFull">(), number);
        } else {
            slot.state = StateText(AtomOf<"GemEmpty">(), number);
        }
        return;
    }
    if (!ObjectPtr(character.Focus).IsKind(AtomOf<"monster">())) return;
    if (MayCapture(character, *static_cast<DbMonster*>(character.Focus), gem)) {
        slot.state = StateText(AtomOf<"GemEmpty">(), number);
    } else {
        slot.flags |= kFlagNotUsable;
    }
}

void FillUtilitySlot(DbUtility& utility, int32_t number, Slot& slot) {
    const Atom type = utility.UtilityType;
    if (type == AtomOf<"belt">()) {
        slot.state = StateText(AtomOf<"BeltUtility">(), number);
        return;
    }
    const bool offensive = type == AtomOf<"offensive">();
    if (!offensive && type != AtomOf<"defensive">()) return;
    if (utility.Recharging != 0) {
        slot.state = StateText(AtomOf<"ToyEnchantedDrained">(), SecondsOf(utility.Recharging));
    } else {
        slot.state = StateText(
            offensive ? AtomOf<"ToyEnchantedCombat">() : AtomOf<"ToyEnchanted">(), number);
    }
}

Slot FillSlot(DbCharacter& character, DbObject* record, int32_t number) {
    Slot slot;
    const ObjectPtr r(record);
    if (!r.IsFamily(AtomOf<"item">())) return slot;
    auto& item = *static_cast<DbItem*>(record);
    slot.flags = ItemFlags(item);
    slot.picture = SharedString(PictureOf(record).c_str());
    slot.handle = ObjectHandle::Format(record->Id(), record->Number());
    slot.name = record->GetDisplayName();
    if (r.IsKind(AtomOf<"gem">())) {
        FillGemSlot(character, static_cast<DbGem&>(item), number, slot);
    } else if (r.IsKind(AtomOf<"potion">())) {
        slot.state = StateText(AtomOf<"PotionDrink">(), number);
    } else if (r.IsKind(AtomOf<"focus">())) {
        slot.state = StateText(AtomOf<"BeltFocus">());
    } else if (r.IsKind(AtomOf<"utility">())) {
        FillUtilitySlot(static_cast<DbUtility&>(item), number, slot);
    }
    return slot;
}

}  // namespace

void FillBeltPanel(DbCharacter& character, UiDocument& document, RecordArray list) {
    const int32_t count = list.Count();
    SharedStringArray pictures(count);
    SharedStringArray overlays(count);
    SharedStringArray handles(count);
    SharedStringArray names(count);
    SharedStringArray states(count);
    IntArray flags(count);
    for (int32_t i = 0; i < count; ++i) {
        Slot slot = FillSlot(character, list[i], i + 1);
        pictures[i] = slot.picture;
        overlays[i] = slot.overlay;
        handles[i] = slot.handle;
        names[i] = slot.name;
        states[i] = slot.state;
        flags[i] = slot.flags;
    }
    document.SetStringList(AtomOf<"slot">(), pictures);
    document.SetStringList(AtomOf<"slot_over">(), overlays);
    document.SetStringList(AtomOf<"slot_ref">(), handles);
    document.SetStringList(AtomOf<"tip_A">(), names);
    document.SetStringList(AtomOf<"tip_B">(), states);
    document.SetIntList(AtomOf<"slot">(), flags);
    document.SetInt(AtomOf<"selected">(), character.BeltSlot);
}
