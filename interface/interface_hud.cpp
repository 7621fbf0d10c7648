// DbInterface: the HUD update of one game tick. Panels are spread over the
// ticks by the game record's tick counter; a compared panel is sent (data
// kind 2 behind its HUD slot id) only when it differs from the copy last sent.
// Every tick also reports the brain's pending player commands as a state word,
// hands the stance to the brain, keeps the last spot, nudges a running dialog
// and sends UDate when the date changed.

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "characters/character_attitude.h"
#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "foundation/float_to_int.h"
#include "interface/db_interface.h"
#include "interface/hud_panels.h"
#include "rules/game_clock.h"
#include "shell/channel/client_channel.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace {

// The unique scythe: a record of kind "weapon" with the id
// "ITM_SharpnessOfScythe".
bool IsScythe(DbObject* weapon) {
    const ObjectPtr w(weapon);
    return w.IsKind(AtomOf<"weapon">()) && w.IdIs(AtomOf<"ITM_SharpnessOfScythe">());
}

// The brain's player-command flags (commandFlags) and the state bit each is
// reported with.
struct CommandBit {
    uint32_t command;
    int32_t bit;
};
const CommandBit kCommandBits[] = {{2u, 1}, {16u, 2}, {8u, 4}, {1u, 8}};

// The scythe's gem list; null when the weapon holds none.
const RecordArray* RosetteGems(DbObject* weapon) {
    return GetProperty(weapon, AtomOf<"RosetteGems">()).AsReferences();
}

}  // namespace

void DbInterface::SendIfChanged(LiveDocument live, SentCopy copy, HudSlot slot) {
    if (live_[live].Equals(sent_[copy])) return;
    sent_[copy].Assign(live_[live]);
    if (clientLink_) clientLink_->SendPanel(slot, live_[live]);
}

int32_t DbInterface::ComputeHudStateBits() {
    CombatBrain* brain = Brain();
    if (!brain) return 0;
    int32_t word = 0;
    for (const CommandBit& row : kCommandBits) {
        if ((brain->commandFlags & row.command) != 0) word |= row.bit;
    }
    // The character's action queue is the brain's actionQueue.
    if (brain->actionQueue.Count() > 0) {
        const ObjectPtr action(brain->actionQueue[0].action);
        if (action.IsKind(AtomOf<"spell">())) {
            word |= 16;
        } else if (action.IdIs(AtomOf<"HarvestRelease">())) {
            word |= 64;
        } else if (action.IdIs(AtomOf<"HarvestCapture">())) {
            word |= 32;
        }
    }
    return word;
}

void DbInterface::UpdateHud() {
    if (!clientLink_) return;
    DbCharacter* player = Character();
    if (!player) return;
    CombatBrain* brain = Brain();

    const int32_t state = ComputeHudStateBits();
    if (state != hudStateBits_) {
        hudStateBits_ = state;
        clientLink_->SendEvent(4, state, 0, 0);
    }

    brain->SetStance(attackLock_ != 0 ? AtomOf<"attack">() : stance_);

    if (PlacedProxy* placed = FindVisualComponent(ProxyOfRecord(player))) {
        if (placed->SpotName.IsValid()) {
            lastSpot_.group = placed->SpotGroup;
            lastSpot_.name = placed->SpotName;
            lastSpot_.index = placed->SpotIndex;
        }
    }

    // A dialog that came open with a load is shown to the client as it was:
    // nothing is spoken or fired again. One whose dialog or partner did not
    // come back with the load ends.
    if (IsInDialog() && dialogTold_ == 0) {
        dialogTold_ = 1;
        if (ObjectPtr(Dialog).IsKind(AtomOf<"dialog">()) &&
            ObjectPtr(DialogPartner).IsFamily(AtomOf<"character">())) {
            Notify(AtomOf<"interface">(), AtomOf<"dialog_on">(), Atom());
        } else {
            DialogOff();
        }
    }
    // A running dialog is nudged on every tick on which neither speaker locks
    // it.
    if (IsInDialog() && player->LockDialog == 0) {
        const ObjectPtr partner(DialogPartner);
        const bool partnerFree = !partner.IsFamily(AtomOf<"character">()) ||
                                 static_cast<DbCharacter*>(DialogPartner)->LockDialog == 0;
        if (partnerFree) Notify(AtomOf<"interface">(), AtomOf<"dialog_next">(), Atom());
    }

    DbGame* game = CurrentGame();
    if (!game) return;
    UpdateDatePanel();

    const int32_t tick = game->Tick;
    // The remainders of a negative counter are negative: none of the panels
    // below is due on such a tick but the ones the remainder names.
    if (tick % 2 == 0) {
        UpdateHealthPanel();
        SendIfChanged(kLiveHealth, kSentHealth, kHudHealth);
    }
    if (tick % 2 == 1) {
        FillFocusPanel();
        SendIfChanged(kLiveFocus, kSentFocus, kHudFocus);
    }
    if (tick % 10 == 0) {
        UpdateActionBar();
        SendIfChanged(kLiveAction, kSentAction, kHudAction);
    }
    if (tick % 10 == 5) {
        UpdateBeltPanel();
        SendIfChanged(kLiveBelt, kSentBelt, kHudBelt);
        UpdateBeltExPanel();
        SendIfChanged(kLiveBeltEx, kSentBeltEx, kHudBeltEx);
    }
    if (tick % 10 == 8) {
        UpdateStatusPanel();
        SendIfChanged(kLiveStatus, kSentStatus, kHudStatus);
    }
}

void DbInterface::UpdateDatePanel() {
    DbGame* game = CurrentGame();
    const int32_t date = GameClock::PackDate(*game);
    if (date == lastDate_) return;
    UiDocument& panel = live_[kLiveDate];
    panel.SetInt(AtomOf<"Year">(), game->Year);
    panel.SetInt(AtomOf<"Month">(), game->Month);
    panel.SetInt(AtomOf<"Date">(), game->Day);
    panel.SetInt(AtomOf<"Day">(), game->Weekday);
    panel.SetString(AtomOf<"Month">(), GetMonthText(game->Month).CStr());
    panel.SetString(AtomOf<"Day">(), GetWeekdayText(game->Weekday).CStr());
    lastDate_ = date;
    clientLink_->SendPanel(kHudDate, panel);
}

void DbInterface::UpdateHealthPanel() {
    DbCharacter* player = Character();
    UiDocument& health = live_[kLiveHealth];
    health.SetInt(AtomOf<"Health">(), FloatToInt(player->Health));
    health.SetInt(AtomOf<"Stamina">(), FloatToInt(player->Stamina));
    health.SetInt(AtomOf<"StaminaLimit">(), FloatToInt(player->StaminaLimit));
    health.SetInt(AtomOf<"Concentration">(), FloatToInt(player->Concentration));

    const Atom monsters = AtomOf<"Monsters">();
    if (!IsScythe(player->Weapon)) {
        // Any other weapon, or none: the field holds no list.
        health.SetFloatList(monsters, FloatArray());
        return;
    }
    const RecordArray* gems = RosetteGems(player->Weapon);
    FloatArray values(gems ? gems->Count() : 0);
    for (int i = 0; i < values.Count(); ++i) {
        DbObject* gem = (*gems)[i];
        DbObject* creature = ObjectPtr(gem).IsKind(AtomOf<"gem">())
                                 ? GetReferenceProperty(gem, AtomOf<"Monster">())
                                 : nullptr;
        values[i] = ObjectPtr(creature).IsFamily(AtomOf<"character">())
                        ? GetFloatProperty(creature, AtomOf<"Health">())
                        : 0.0f;
    }
    health.SetFloatList(monsters, values);
}

void DbInterface::FillFocusPanel() {
    DbCharacter* player = Character();
    DbObject* focus = player->Focus;
    const ObjectPtr f(focus);
    SharedString name("");
    int32_t type = 0;
    float health = 100.0f;
    if (focus) {
        name = focus->GetDisplayName();
        if (f.IsFamily(AtomOf<"character">())) {
            type = 1;
            auto* creature = static_cast<DbCharacter*>(focus);
            if (GetHostility(*creature, *player) > 0.0f) {
                health = creature->Health;
                SharedString label;
                SharedString::Format(label, "[f panel_Focus_Enemy]Level %i[/f] %s",
                                     FloatToInt(creature->Level), name.CStr());
                name = label;
            } else {
                health = -1.0f;
            }
        } else if (f.IsFamily(AtomOf<"prop">())) {
            type = 3;
        } else if (f.IsFamily(AtomOf<"item">())) {
            type = 2;
        } else if (f.IsFamily(AtomOf<"exit">())) {
            type = 3;
            if (DbObject* destination = GetReferenceProperty(focus, AtomOf<"Destination">()))
                name = destination->GetDisplayName();
        }
    }
    UiDocument& panel = live_[kLiveFocus];
    panel.SetString(AtomOf<"Name">(), name.CStr());
    panel.SetInt(AtomOf<"Type">(), type);
    panel.SetFloat(AtomOf<"Health">(), health);
}

void DbInterface::UpdateBeltPanel() {
    DbCharacter* player = Character();
    FillBeltPanel(*player, live_[kLiveBelt], player->BeltUt);
}

void DbInterface::UpdateBeltExPanel() {
    DbCharacter* player = Character();
    UiDocument& beltEx = live_[kLiveBeltEx];
    if (IsScythe(player->Weapon)) {
        const RecordArray* gems = RosetteGems(player->Weapon);
        FillBeltPanel(*player, beltEx, gems ? *gems : RecordArray());
        beltEx.SetInt(AtomOf<"valid">(), 6);
        return;
    }
    beltEx.Reset();
    beltEx.SetInt(AtomOf<"valid">(), 0);
}

void DbInterface::UpdateStatusPanel() {
    DbCharacter* player = Character();
    EffectLists positive;
    EffectLists negative;
    if (CharacterMagicLists* magic = CharacterMagic::FindLists(*player)) {
        // The four lists by delivery, each with its code and the side its
        // lowering effects (level below 0) land on.
        struct Walk {
            const MagicEffectArray* list;
            int32_t delivery;
            bool loweringIsPositive;
        };
        const Walk walks[] = {
            {&magic->strikeEffects, 2, true},
            {&magic->trapEffects, 1, true},
            {&magic->bfireEffects, 3, false},
            {&magic->wornEffects, 0, false},
        };
        for (const Walk& walk : walks) {
            for (int32_t i = 0; i < walk.list->Count(); ++i) {
                const MagicEffect& effect = (*walk.list)[i];
                const bool lowering = effect.strength < 0;
                EffectLists& side = lowering == walk.loweringIsPositive ? positive : negative;
                AppendEffectEntry(side, effect, walk.delivery);
            }
        }
    }
    UiDocument& status = live_[kLiveStatus];
    status.SetStringList(AtomOf<"PEffect">(), positive.icons);
    status.SetStringList(AtomOf<"NEffect">(), negative.icons);
    status.SetStringList(AtomOf<"PEffectOver">(), positive.overlays);
    status.SetStringList(AtomOf<"NEffectOver">(), negative.overlays);
    status.SetStringList(AtomOf<"PTipA">(), positive.tipsA);
    status.SetStringList(AtomOf<"NTipA">(), negative.tipsA);
    status.SetStringList(AtomOf<"PTipB">(), positive.tipsB);
    status.SetStringList(AtomOf<"NTipB">(), negative.tipsB);
    status.SetIntList(AtomOf<"PType">(), positive.types);
    status.SetIntList(AtomOf<"NType">(), negative.types);
}
