// DbInterface: what a click or use on a belt slot does: drinking a potion and
// refilling its slot from the inventory, using a tool, and the scythe's gems
// that capture, hold, release and command monsters.

#include "characters/character_attitude.h"
#include "characters/character_belongings.h"
#include "characters/character_record.h"
#include "characters/combat_brain.h"
#include "characters/equipment.h"
#include "characters/interaction_requests.h"
#include "characters/item_record.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "interface/db_interface.h"
#include "world/placed_proxy.h"

namespace {

// Null for a record without a proxy, since the cast of a null pointer is null too, and for a proxy
// that is no WorldProxy; callers must test the result before placing anything.
PlacedProxy* PlacedOf(DbObject& record) {
    RecordProxy* proxy = record.GetProxy();
    auto* world = dynamic_cast<WorldProxy*>(proxy);
    if (!world) return nullptr;
    return static_cast<PlacedProxy*>(world->QueryComponent(AtomOf<"THBVisual">()));
}

}  // namespace

// The result says whether the record is on the belt, not whether anything was used: BeltUse tries
// UseScytheGem only after a false, so a belt item that is neither potion nor utility still gives
// true.
bool DbInterface::UseBeltItem(DbObject* record, bool) {
    DbCharacter* player = Character();
    if (!player || !record) return false;
    const int slot = player->BeltUt.IndexOf(record);
    if (slot < 0) return false;
    const ObjectPtr item(record);
    if (item.IsKind(AtomOf<"potion">())) {
        ItemRecords::UseFromBelt(*static_cast<DbItem*>(record), *player);
        const int carried = player->Inventory.IndexOf(record);
        if (carried >= 0) player->Inventory.RemoveRange(carried, 1);
        // The drink's own effects may have changed the belt.
        const int now = player->BeltUt.IndexOf(record);
        // The entry is emptied rather than removed, so the other belt items keep their indices:
        // with a potion drunk from index 2, the item at index 3 stays there.
        if (now >= 0) player->BeltUt[now] = nullptr;
        player->BeltSlot = slot;
        // Read before Destroy, because the search below still needs the id to match potions of the
        // same kind; afterwards the old record is only compared by address.
        const Atom id = record->Id();
        ObjectPtr(record).Destroy();
        // The next potion of its kind that the player carries and does not wear
        // goes on the belt through Equip, which chooses its slot.
        const RecordArray inventory = player->Inventory;
        for (int i = 0; i < inventory.Count(); ++i) {
            DbObject* next = inventory[i];
            if (!next || next == record || next->Id() != id) continue;
            if (CharacterBelongings::IsEquipped(*player, next)) continue;
            Equipment::Equip(*player, next);
            break;
        }
        return true;
    }
    if (item.IsKind(AtomOf<"utility">()))
        ItemRecords::UseFromBelt(*static_cast<DbItem*>(record), *player);
    return true;
}

// Handles a gem by its state: a held monster is released or called back on a click, and otherwise
// placed or moved to the go-to point; an empty gem queues a capture. A gem outside the player's
// scythe is ignored.
void DbInterface::UseScytheGem(DbObject* gem, bool click) {
    DbCharacter* player = Character();
    if (!player || !gem) return;
    const RecordArray* gems = CharacterBelongings::ScytheGems(*player);
    if (!gems || gems->IndexOf(gem) < 0 || !ObjectPtr(gem).IsKind(AtomOf<"gem">())) return;
    DbObject* held = static_cast<DbGem*>(gem)->Monster;

    if (ObjectPtr(held).IsKind(AtomOf<"monster">())) {
        auto& monster = *static_cast<DbMonster*>(held);
        if (monster.Trapped == -1) return;
        const Vec3 point(goToPosition_[0], goToPosition_[1], goToPosition_[2]);
        if (monster.Trapped != 0) {
            // Inside the gem.
            if (click) {
                player->FireEventWith(AtomOf<"SCYTHE">(), AtomOf<"GemActivate">(), gem);
                return;
            }
            PlacedProxy* placed = PlacedOf(monster);
            auto* own = dynamic_cast<WorldProxy*>(player->GetProxy());
            // The same 99 health limit parts "GemResting" from "GemFull" on the belt panel, so a
            // monster at 98.5 stays inside.
            if (!placed || !own || monster.IsDead != 0 || monster.Health < 99.0f) return;
            placed->position = point;
            // The monster is turned to the heading from the player to the point.
            placed->orientation.y = static_cast<float>(own->YawTo(point));
            placed->ApplyPlacement();
            ActionRequest release = InteractionRequests::MakeActionRequest(
                *player, AtomOf<"HarvestRelease">(), &monster);
            // The request's target is the monster, so the gem travels as its second target; the
            // capture below does the same.
            release.secondTarget = gem;
            QueueRequest(release, true);
            return;
        }
        // Out of the gem.
        if (click) {
            player->FireEventWith(AtomOf<"SCYTHE">(), AtomOf<"GemDeactivate">(), gem);
            return;
        }
        // Old orders are dropped before the new focus and the teleport are given.
        CharacterActionQueue::ClearActionQueueAndBrain(monster);
        DbObject* target = goToTarget_.id.IsValid() && goToTarget_.number >= 0
                               ? DbFindObject(goToTarget_.id, goToTarget_.number)
                               : nullptr;
        // Only a character the monster is hostile to becomes its focus; with any other target, or
        // none, it still teleports to the point.
        if (ObjectPtr(target).IsFamily(AtomOf<"character">()) &&
            GetHostility(monster, *static_cast<DbCharacter*>(target)) > 0.0f) {
            CharacterRecord::SetFocus(monster, target);
        }
        GetCombatBrain(monster).TeleportTo(point, Atom());
        return;
    }

    // An empty gem takes the free monster the player has in focus.
    DbObject* focus = player->Focus;
    // A monster that already has a controller is left alone, whoever that is.
    if (!ObjectPtr(focus).IsKind(AtomOf<"monster">()) ||
        static_cast<DbMonster*>(focus)->Controller != nullptr) {
        return;
    }
    ActionRequest capture =
        InteractionRequests::MakeActionRequest(*player, AtomOf<"HarvestCapture">(), focus);
    capture.reach = 4.0f;
    capture.secondTarget = gem;
    QueueRequest(capture, true);
}
