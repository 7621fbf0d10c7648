#include "characters/item_record.h"

#include <algorithm>

#include "characters/character_belongings.h"
#include "characters/character_magic.h"
#include "characters/equipment.h"
#include "characters/interaction_requests.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/record_body.h"
#include "database/record_services.h"
#include "foundation/float_to_int.h"
#include "rules/magic_effect.h"
#include "rules/record_effects.h"
#include "rules/rules_constants.h"
#include "world/object_proxies.h"
#include "world/placed_proxy.h"
#include "world/record_proxy.h"

namespace {

// The item lies where the character stood: its world object takes the
// character's world position. Nothing unless both have world objects.
void LayDownAt(DbItem& item, DbCharacter& character) {
    PlacedProxy* from = FindVisualComponent(ProxyOfRecord(&character));
    PlacedProxy* to = FindVisualComponent(ProxyOfRecord(&item));
    if (!from || !to) return;
    to->position = from->position;
    to->ApplyPlacement();
}

void ReceiveByCharacter(DbItem& item, DbCharacter& character) {
    character.Inventory.MakeUnique();
    character.Inventory.AddUnique(&item);
    if (!ObjectPtr(item.PickupEvent).IsKind(AtomOf<"event">())) return;
    if (!ObjectPtr(&character).IsKind(AtomOf<"player">())) return;
    auto* event = static_cast<DbLogic*>(item.PickupEvent);
    if (event->TestFor(&character)) event->FireFor(&character);
}

void ReceiveByLocation(DbItem& item, DbObject& location) {
    if (RecordArray* items = GetProperty(&location, AtomOf<"Items">()).AsReferences()) {
        items->MakeUnique();
        items->AddUnique(&item);
    }
    // A location without a world object counts as shown.
    if (!location.IsProxyHidden()) item.ShowProxy(true);
}

// A copy of each of the item's effects, its magnitude computed for the item
// and the user, goes to the target; whether the item has any effect.
bool ApplyEffects(DbItem& item, DbCharacter& user, DbCharacter& target) {
    const MagicEffectArray* effects = FindRecordEffects(&item);
    if (!effects) return false;
    const MagicEffectArray held = *effects;
    for (const MagicEffect& effect : held) {
        MagicEffect copy = effect;
        copy.ComputeMagnitude(&item, &user);
        CharacterMagic::ApplyMagic(target, copy);
    }
    return held.Count() > 0;
}

// The user's request of the utility's interaction (the utility its target)
// queued; true when the utility names an interaction and the request has an
// action.
bool QueueInteraction(DbUtility& utility, DbCharacter& user) {
    if (!ObjectPtr(utility.Interaction).IsKind(AtomOf<"interaction">())) return false;
    auto* interaction = static_cast<DbInteraction*>(utility.Interaction);
    const ActionRequest request =
        InteractionRequests::MakeInteractionRequest(user, &utility, interaction, false);
    if (!request.action) return false;
    CharacterActionQueue::QueueAction(user, request);
    return true;
}

void DrinkPotion(DbItem& potion, DbCharacter& user) {
    potion.ComputeUserAlignment(&user);
    ApplyEffects(potion, user, user);
    user.FireEventWith(AtomOf<"ON">(), AtomOf<"Use">(), &potion);
}

void UseUtility(DbUtility& utility, DbCharacter& user) {
    // Recharging counts down to 0; a negative count (a damaged save) would
    // never reach it, so only a count above 0 keeps the utility waiting.
    if (utility.Recharging > 0) return;
    utility.ComputeUserAlignment(&user);
    user.FireEventWith(AtomOf<"ON">(), AtomOf<"Use">(), &utility);

    bool applied = false;
    if (utility.UtilityType == AtomOf<"offensive">()) {
        // Without a character in focus the effects are dropped.
        if (IsCharacter(user.Focus)) {
            applied = ApplyEffects(utility, user, *static_cast<DbCharacter*>(user.Focus));
        }
    } else {
        applied = ApplyEffects(utility, user, user);
    }

    const bool queued = QueueInteraction(utility, user);
    if (!queued && !applied) return;
    // Seconds to ticks; a negative duration recharges nothing.
    utility.Recharging = std::max(0, FloatToInt(utility.RechargingDuration * 10.0f));
}

}  // namespace

void ItemRecords::OnCreated(DbItem& item) {
    RebuildItemEffects(item);
    // A load builds it once the item's saved values are in: an item that a
    // template made and the load's reset destroys never gets one.
    if (!DbDeferProxy(&item)) RebuildProxy(item);
}

void ItemRecords::RebuildProxy(DbItem& item) {
    // Whoever holds it, the item has its world object (model, scripts, no
    // footprint); it shows only while it lies in a shown location.
    item.ReleaseProxy();
    item.SetProxy(ItemProxy::Create(&item));
}

void ItemRecords::MoveTo(DbItem& item, DbObject* holder) {
    if (holder == item.Location) {
        // An item made with its holder already named (a generator's Location
        // reference) comes into that holder's inventory too, received as any
        // item is, or it would be lost from it.
        if (IsCharacter(holder) && static_cast<DbCharacter*>(holder)->Inventory.IndexOf(&item) < 0)
            ReceiveByCharacter(item, *static_cast<DbCharacter*>(holder));
        return;
    }
    item.LeaveSpot();
    item.ShowProxy(false);
    if (DbObject* old = item.Location) {
        if (IsCharacter(old)) {
            auto* character = static_cast<DbCharacter*>(old);
            if (CharacterBelongings::IsEquipped(*character, &item)) {
                Equipment::Equip(*character, &item);
            }
            LayDownAt(item, *character);
        }
        old->ForgetRecord(&item);
    }
    item.Location = holder;
    if (IsCharacter(holder)) {
        ReceiveByCharacter(item, *static_cast<DbCharacter*>(holder));
    } else if (ObjectPtr(holder).IsFamily(AtomOf<"location">())) {
        ReceiveByLocation(item, *holder);
    }
}

void ItemRecords::ApplyModifiers(DbItem& item, DbCharacter& wearer) {
    // ModFactors[i] belongs to ModNames[i]; a name without its factor is skipped.
    const int32_t n = std::min(item.ModNames.Count(), item.ModFactors.Count());
    for (int32_t i = 0; i < n; ++i) {
        float* property = GetProperty(&wearer, item.ModNames[i]).AsFloat();
        if (property) *property = (item.ModFactors[i] + 100.0f) * *property * 0.01f;
    }
    wearer.WFTerran += item.SphereTerran * 0.033333335f;
    wearer.WFLunar += item.SphereLunar * 0.033333335f;
    wearer.WFSolar += item.SphereSolar * 0.033333335f;

    if (!ObjectPtr(&item).IsKind(AtomOf<"focus">())) return;
    const auto& focus = static_cast<const DbFocus&>(item);
    const float factor = 1.0f + ItemFocusAmplifier * focus.FocusAmplifier;
    wearer.FSolar *= factor;
    wearer.FLunar *= factor;
    wearer.FTerran *= factor;
    wearer.Persistence += ItemPowerAmplifier * focus.PowerAmplifier;
    wearer.Transistence += ItemRangeAmplifier * focus.RangeAmplifier;
}

void ItemRecords::UseFromBelt(DbItem& item, DbCharacter& user) {
    const ObjectPtr record(&item);
    if (record.IsKind(AtomOf<"potion">())) {
        DrinkPotion(item, user);
    } else if (record.IsKind(AtomOf<"utility">())) {
        UseUtility(static_cast<DbUtility&>(item), user);
    }
}

void InstallItemRecords() {
    RecordServices& services = GetRecordServices();
    services.itemCreated = [](DbItem* item) {
        if (item) ItemRecords::OnCreated(*item);
    };
    services.rebuildItemProxy = [](DbItem* item) {
        if (item) ItemRecords::RebuildProxy(*item);
    };
    services.moveItem = [](DbItem* item, DbObject* holder) {
        if (item) ItemRecords::MoveTo(*item, holder);
    };
}
