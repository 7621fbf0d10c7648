// DbInterface: the action bar (UAction). Slots 0 to 3 hold up to four
// actions for the current target, slots 4 to 7 the selected aggressive spell
// school and its three spheres, slots 8 to 11 the selected passive school
// and its spheres. A copy of each placed request is kept, so that a slot key
// performs exactly what the slot shows.
//
// The request fields read here, by their names in the characters'
// ActionRequest: the usable flag is flagA, the subject (the item used) is
// secondTarget, and the opening and closing hours are word1 and word2 (the
// time cost in turns, -1 when there is no time left for it, and its base
// cost, as GetInteractionsFor fills them).

#include <cstdint>
#include <string>

#include "characters/character_attitude.h"
#include "characters/combat_brain.h"
#include "characters/interaction_requests.h"
#include "characters/interactions.h"
#include "characters/spells.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_world.h"
#include "database/storage_paths.h"
#include "database/text_table.h"
#include "interface/db_interface.h"
#include "interface/hud_panels.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace {

constexpr int32_t kBarSlots = 12;
constexpr int32_t kTargetSlots = 4;

// Slot states.
constexpr int32_t kStateUsable = 1;
constexpr int32_t kStateVisibilityConditioned = 2;
constexpr int32_t kStateStrike = 256;
constexpr int32_t kStateSpell = 512;
constexpr int32_t kStateUse = 1024;
constexpr int32_t kStateDisabled = 2048;

const char* LookupText(Atom key) {
    return TextTable::Global().Lookup(key, 0);
}

const char* LookupText(const char* key) {
    return LookupText(AtomTable::Intern(key));
}

// One slot as it is shown.
struct BarSlot {
    SharedString name;
    Atom icon;
    SharedString description;
    int32_t state = 0;
};

// The time label of a request: "TimeLocked" (or "TimeLockedGame" while the
// game locks time) for an opening hour of -1, else the hours when it has any.
SharedString HoursText(const ActionRequest& request) {
    const int32_t opening = request.word1;
    const int32_t closing = request.word2;
    if (opening == -1) {
        const DbGame* game = CurrentGame();
        return SharedString(LookupText(game && game->LockTime != 0 ? AtomOf<"TimeLockedGame">()
                                                                   : AtomOf<"TimeLocked">()));
    }
    if (opening == 0 && closing == 0) return SharedString("");
    std::string text = FormatHour(opening).CStr();
    if (closing != opening) {
        text += " (";
        text += FormatHour(closing).CStr();
        text += ")";
    }
    return SharedString(text.c_str());
}

// An interaction's slot; false when it is not placed.
bool FillInteraction(DbInteraction& interaction, const ActionRequest& request, DbCharacter& player,
                     BarSlot& slot) {
    slot.icon = interaction.PRE_Image;
    const bool conditioned = IsTrigger(interaction.ConditionVisibility);
    if (request.flagA != 0) {
        slot.state = conditioned ? kStateVisibilityConditioned : kStateUsable;
        if (interaction.STR_Desc.IsValid())
            slot.description = SharedString(LookupText(interaction.STR_Desc));
        return true;
    }
    if (request.word1 == -1) {
        slot.state = kStateDisabled;
        return true;
    }
    if (!InteractionRecord::IsGrayed(interaction, &player)) return false;
    slot.state = conditioned ? kStateDisabled | kStateVisibilityConditioned : kStateDisabled;
    if (interaction.STR_Desc_Grayed.IsValid()) {
        slot.description = SharedString(LookupText(interaction.STR_Desc_Grayed));
        return true;
    }
    if (interaction.PRE_Image_Grayed.IsValid()) {
        slot.icon = interaction.PRE_Image_Grayed;
        slot.description = SharedString("");
        return true;
    }
    return false;
}

// The slot of entry `index` of the list; false when it is not placed.
bool FillTargetSlot(const ActionRequest& request, int32_t index, DbCharacter& player,
                    CombatBrain& brain, BarSlot& slot) {
    DbObject* action = request.action;
    const ObjectPtr a(action);
    slot.name = action->GetDisplayName();
    slot.icon = action->Id();
    slot.description = HoursText(request);
    if (a.IdIs(AtomOf<"DUMMY">())) {
        slot.state = kStateDisabled;
        slot.icon = Atom();
        slot.name = SharedString("");
        slot.description = SharedString("");
        return true;
    }
    if (a.IsKind(AtomOf<"strike">())) {
        slot.state = kStateStrike + (index == brain.schoolSlot ? 1 : 0);
        return true;
    }
    if (a.IsKind(AtomOf<"interaction">()))
        return FillInteraction(*static_cast<DbInteraction*>(action), request, player, slot);
    if (a.IdIs(AtomOf<"Use">())) {
        DbObject* subject = request.secondTarget;
        if (ObjectPtr(subject).IsFamily(AtomOf<"item">()))
            slot.icon = subject->GetVarAtomOrIcon(AtomOf<"iconUse">());
        if (request.flagA == 0) return false;
        slot.state = kStateUse;
        return true;
    }
    slot.state = request.flagA != 0 ? kStateUsable : 0;
    return true;
}

// Whether the brain's enemy stands within the player's casting reach (an
// enemy without a world object counts as within it).
bool EnemyInCastingReach(DbCharacter& player, CombatBrain& brain) {
    if (!brain.HasEnemy()) return false;
    PlacedProxy* enemy = FindVisualComponent(ProxyOfRecord(brain.GetEnemy()));
    return !enemy || Spells::IsInSpellRange(player, enemy->position);
}

// The four school slots from `first` on: the school and its three spheres.
void FillSchoolSlots(BarSlot* slots, Atom school, const Atom spells[3], int32_t state) {
    const Atom sphereIcons[3] = {AtomOf<"SPH_Terran">(), AtomOf<"SPH_Lunar">(),
                                 AtomOf<"SPH_Solar">()};
    slots[0].icon = school;
    slots[0].name = SharedString(LookupText(school));
    slots[0].state = state;
    for (int32_t i = 0; i < 3; ++i) {
        slots[i + 1].icon = sphereIcons[i];
        slots[i + 1].name = SharedString(LookupText(spells[i]));
        slots[i + 1].state = state;
    }
}

// The selection kept inside the list: 0 when it is not an index of it.
int32_t KeptSelection(int32_t selection, int32_t count) {
    return selection < 0 || selection >= count ? 0 : selection;
}

}  // namespace

SharedString FormatHour(int32_t hour) {
    SharedStringArray arguments;
    *arguments.AppendOne() = SharedString(std::to_string(hour).c_str());
    const char* pattern;
    if (hour <= 12) {
        const std::string key = "HOUR:" + std::to_string(hour);
        pattern = LookupText(key.c_str());
    } else {
        pattern = LookupText(AtomOf<"HOUR:X">());
    }
    return ExpandDigitPlaceholders(pattern, arguments);
}

void DbInterface::UpdateActionBar() {
    DbCharacter* player = Character();
    if (!player) return;
    CombatBrain& brain = *Brain();
    ActionRequestArray list;
    if (DbObject* focus = player->Focus) {
        const Atom relation = ClassifyTarget(*player, focus);
        if (!relation.IsValid() || relation == AtomOf<"Ally">() ||
            relation == AtomOf<"EquipmentSelf">()) {
            list = InteractionRequests::GetInteractionsFor(*player, focus);
        } else if (relation == AtomOf<"Enemy">()) {
            list = InteractionRequests::GetStrikeActions(*player);
        }
    } else if (brain.inCombat != 0) {
        // The brain's combat mode is its in-combat flag.
        list = InteractionRequests::GetStrikeActions(*player);
    } else {
        list = InteractionRequests::GetInteractionsFor(*player, nullptr);
    }
    FillActionBar(list);
}

void DbInterface::FillActionBar(ActionRequestArray list) {
    actionBar_ = ActionRequestArray();
    BarSlot slots[kBarSlots];
    DbCharacter* player = Character();
    if (player) {
        CombatBrain& brain = *Brain();
        int32_t k = 0;
        for (int32_t i = 0; i < list.Count() && k < kTargetSlots; ++i) {
            const ActionRequest& entry = list[i];
            if (entry.IsEmpty()) continue;
            BarSlot slot;
            if (!FillTargetSlot(entry, i, *player, brain, slot)) continue;
            slots[k++] = slot;
            *actionBar_.AppendOne() = entry;
        }

        const Atom shrieks[3] = {AtomOf<"CastShriekTerran">(), AtomOf<"CastShriekLunar">(),
                                 AtomOf<"CastShriekSolar">()};
        const Atom harmonies[3] = {AtomOf<"CastHarmonyTerran">(), AtomOf<"CastHarmonyLunar">(),
                                   AtomOf<"CastHarmonySolar">()};
        // The characters' AggressiveSchools and SpellSchools are the third and
        // the second list.
        const AtomArray& aggressive = player->AggressiveSchools;
        thirdSelection_ = KeptSelection(thirdSelection_, aggressive.Count());
        if (aggressive.Count() > 0) {
            const int32_t reach = EnemyInCastingReach(*player, brain) ? 1 : 0;
            FillSchoolSlots(slots + 4, aggressive[thirdSelection_], shrieks, kStateSpell + reach);
        }
        const AtomArray& passive = player->SpellSchools;
        secondSelection_ = KeptSelection(secondSelection_, passive.Count());
        if (passive.Count() > 0)
            FillSchoolSlots(slots + 8, passive[secondSelection_], harmonies, kStateSpell + 1);
    }

    SharedStringArray names(kBarSlots);
    SharedStringArray icons(kBarSlots);
    SharedStringArray descriptions(kBarSlots);
    IntArray states(kBarSlots);
    for (int32_t i = 0; i < kBarSlots; ++i) {
        names[i] = slots[i].name.IsNull() ? SharedString("") : slots[i].name;
        icons[i] = SharedString(AtomTable::Text(slots[i].icon));
        descriptions[i] = slots[i].description.IsNull() ? SharedString("") : slots[i].description;
        states[i] = slots[i].state;
    }
    UiDocument& bar = live_[kLiveAction];
    bar.SetStringList(AtomOf<"actNames">(), names);
    bar.SetStringList(AtomOf<"actIcons">(), icons);
    bar.SetStringList(AtomOf<"actDesc">(), descriptions);
    bar.SetIntList(AtomOf<"actState">(), states);
}

// A request naming a going record is emptied in its place, so that the other
// slots keep their keys and the slot's key then does nothing.
template <typename Goes>
void DbInterface::ForgetActionBarWhere(Goes goes) {
    for (int32_t i = 0; i < actionBar_.Count(); ++i) {
        ActionRequest& request = actionBar_[i];
        if (goes(request.action) || goes(request.target) || goes(request.secondTarget))
            request = ActionRequest();
    }
}

void DbInterface::ForgetActionBarRecord(DbObject* record) {
    if (record) ForgetActionBarWhere([record](DbObject* held) { return held == record; });
}

void DbInterface::ForgetActionBarRecords(const RecordSet& going) {
    ForgetActionBarWhere([&going](DbObject* held) { return going.count(held) != 0; });
}
