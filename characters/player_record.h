#pragma once
// The player record's own behaviour (DbPlayer, kind "player"): after the
// character's operation has run, the player tells its world object what
// changed, so that the player's panels refresh, and it relays action lines
// and interface events to its interface record.
//
// A notification (sign, subject) with its arguments: the player's world
// object runs the script command "LIST" "Set" with the arguments (a list of
// typed values) and then hears the event (sign, subject). The signs are "*"
// (new), "+" (gain) and "-" (loss). A record is named by its printed handle:
// its id, or "id.number" for a numbered instance, as an atom. Notifications
// are sent whatever the character's operation did.
//
// The operations below take any character: each runs the character's own
// operation and notifies only when the character is a player, so that every
// caller reaches the player's version as it would through a virtual call.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"

class DbCharacter;
class DbObject;
class DbPlayer;

// What the player record and the dialogs (characters/dialogs.h) ask of the
// player's interface record, which the player interface above the characters
// defines. The game fills these when the server starts; tests fake them. With
// an entry left empty the call does nothing (false for a question).
struct PlayerInterfaceLinks {
    // One action line about a record with three words (the interface's
    // LogAction).
    SeamEntry<void(DbObject* interface, DbObject* record, Atom word1, Atom word2, Atom word3)>
        logAction{"PlayerInterfaceLinks::logAction"};
    // A notification or interface event (the interface's Notify).
    SeamEntry<void(DbObject* interface, Atom target, Atom event, Atom value)> notify{
        "PlayerInterfaceLinks::notify"};
    // Whether the interface has a dialog open (the interface's IsInDialog).
    SeamEntry<bool(DbObject* interface)> isInDialog{"PlayerInterfaceLinks::isInDialog"};
    // Opens the dialog with the partner (the interface's DialogOn).
    SeamEntry<void(DbObject* interface, DbObject* dialog, DbObject* partner)> dialogOn{
        "PlayerInterfaceLinks::dialogOn"};
    // Closes the dialog panel (the interface's DialogOff).
    SeamEntry<void(DbObject* interface)> dialogOff{"PlayerInterfaceLinks::dialogOff"};
};
PlayerInterfaceLinks& GetPlayerInterfaceLinks();

class PlayerRecord {
public:
    // ("*", "Ability") with the school-or-name: the School of the ability's
    // record when it is a spell, else the name given.
    static void LearnAbility(DbCharacter& character, Atom name);
    // ("+", "Ability") with the school-or-name and the amount.
    static void ImproveAbility(DbCharacter& character, Atom name, float amount);
    // ("+", "Stat") with the name and the amount.
    static void ImproveStat(DbCharacter& character, Atom name, float amount);
    // ("+", "Items") with one printed handle per list entry (the invalid atom
    // for a null entry).
    static void ReceiveItems(DbCharacter& character, const RecordArray& items);
    // ("+", "Cash") / ("-", "Cash") with the amount asked (not the amount
    // moved), only when it is not 0.
    static void AddCash(DbCharacter& character, int32_t n);
    static void RemoveCash(DbCharacter& character, int32_t n);
    // ("+", "Alignment") with the delta when above 0, ("-", "Alignment") with
    // -delta when below; nothing for 0.
    static void AddAlignment(DbCharacter& character, float delta);
    // No character operation: ("+", "ItemBonus") with the item's printed
    // handle and the word; ("+", "ItemIdentity") with the item's printed
    // handle.
    static void OnItemBonusChanged(DbCharacter& character, DbObject* item, Atom word);
    static void OnItemIdentified(DbCharacter& character, DbObject* item);

    // The interface events: ("interface", "tomeRefresh"), ("interface",
    // "beltExOn" / "beltExOff"), each with the invalid atom; the dialog panel
    // closed. Nothing without an interface record.
    static void RefreshTome(DbPlayer& player);
    static void ShowBeltEx(DbPlayer& player, bool on);
    static void EndDialog(DbPlayer& player);
    // The Interface field when it holds an interface record; null otherwise.
    static DbObject* GetInterface(const DbPlayer& player);

    // One action line about the record to the player's interface record; a
    // record that is not a player, or a player without an interface record,
    // gets nothing. This is the relay behind LogActionToPlayers.
    static void LogAction(DbObject* player, DbObject* record, Atom word1, Atom word2, Atom word3);

    // The printed handle of a record as an atom; the invalid atom for null.
    static Atom PrintedHandle(const DbObject* record);
};
