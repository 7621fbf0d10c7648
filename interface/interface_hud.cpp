// DbInterface: the HUD update of one game tick. Panels are spread over the
// ticks by the game record's tick counter; a compared panel is sent (data
// kind 2 behind its HUD slot id) only when it differs from the copy last sent.

#include <cmath>
#include <cstdint>

#include "database/db_character.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "foundation/float_to_int.h"
#include "interface/db_interface.h"
#include "shell/channel/client_channel.h"

namespace {

// The unique scythe: a record of kind "weapon" with the id
// "ITM_SharpnessOfScythe".
bool IsScythe(DbObject* weapon) {
    const ObjectPtr w(weapon);
    return w.IsKind(AtomOf<"weapon">()) && w.IdIs(AtomOf<"ITM_SharpnessOfScythe">());
}

}  // namespace

void DbInterface::SendIfChanged(LiveDocument live, SentCopy copy, HudSlot slot) {
    if (live_[live].Equals(sent_[copy])) return;
    sent_[copy].Assign(live_[live]);
    if (clientLink_) clientLink_->SendPanel(slot, live_[live]);
}

void DbInterface::UpdateHud() {
    if (!clientLink_) return;
    DbCharacter* player = Character();

    // A running dialog is nudged on every tick on which neither speaker locks
    // it.
    if (IsInDialog() && player && player->LockDialog == 0) {
        const ObjectPtr partner(dialogPartner_);
        const bool partnerFree = !partner.IsFamily(AtomOf<"character">()) ||
                                 static_cast<DbCharacter*>(dialogPartner_)->LockDialog == 0;
        if (partnerFree) Notify(AtomOf<"interface">(), AtomOf<"dialog_next">(), Atom());
    }

    DbGame* game = CurrentGame();
    if (!game || !player) return;
    const int32_t tick = game->Tick;
    if (tick % 2 == 0) {
        UpdateHealthPanel();
        SendIfChanged(kLiveHealth, kSentHealth, kHudHealth);
    }
    if (tick % 2 == 1 && FillFocusPanel()) SendIfChanged(kLiveFocus, kSentFocus, kHudFocus);
    if (tick % 10 == 5) UpdateBeltExPanel();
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
    const TypedValue gemsField = GetProperty(player->Weapon, AtomOf<"RosetteGems">());
    const RecordArray* gems = gemsField.AsReferences();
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

bool DbInterface::FillFocusPanel() {
    DbObject* focus = Character()->Focus;
    const ObjectPtr f(focus);
    // A character in focus is shown by its hostility toward the player, which
    // the characters' combat rules answer; the panel is left as it stands
    // until they can.
    if (f.IsFamily(AtomOf<"character">())) return false;

    SharedString name("");
    int32_t type = 0;
    if (focus) {
        name = focus->GetDisplayName();
        if (f.IsFamily(AtomOf<"prop">())) {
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
    panel.SetFloat(AtomOf<"Health">(), 100.0f);
    return true;
}

void DbInterface::UpdateBeltExPanel() {
    // The scythe's gem belt is filled by the belt panel, which needs the
    // characters' capture rules; without the scythe the panel is empty.
    if (IsScythe(Character()->Weapon)) return;
    UiDocument& beltEx = live_[kLiveBeltEx];
    beltEx.Reset();
    beltEx.SetInt(AtomOf<"valid">(), 0);
    SendIfChanged(kLiveBeltEx, kSentBeltEx, kHudBeltEx);
}

void DbInterface::UpdateActionBar() {
    // The bar's actions come from the player's relation to its target and its
    // spell schools, which the characters' actions answer; until they can the
    // bar is left as it stands.
}
