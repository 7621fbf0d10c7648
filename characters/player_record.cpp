/*
 * Runs a character operation and then, for a player, announces it. The wrappers first call
 * CharacterAbilities, CharacterBelongings or CharacterAttributes for whatever character they get,
 * and AsPlayer decides whether to go on; the two item events have no such call. Values are bound
 * from local variables into a TypedValueArray, which Notify sets at the player's world object
 * before it fires the event. A second path goes through GetInterface to the shared link table and
 * serves interface events, the closing of dialogs and action lines.
 */
#include "characters/player_record.h"

#include <vector>

#include "characters/character_abilities.h"
#include "characters/character_attributes.h"
#include "characters/character_belongings.h"
#include "database/db_character.h"
#include "database/object_handle.h"
#include "database/record_body.h"

namespace {

DbPlayer* AsPlayer(DbCharacter& character) {
    // The kind check is what makes the static_cast valid, so callers go on only with a non-null
    // result.
    return character.GetKind() == AtomOf<"player">() ? static_cast<DbPlayer*>(&character) : nullptr;
}

// Runs "LIST" "Set" with the arguments at the player's world object, then
// fires (sign, subject) at it.
void Notify(DbPlayer& player, Atom sign, Atom subject, const TypedValueArray& arguments) {
    // The list must be set before the event fires: the event carries only sign and subject, so in
    // the reverse order a handler would run before the new values were there.
    player.RunProxyCommand(AtomOf<"LIST">(), AtomOf<"Set">(), arguments);
    player.FireEvent(sign, subject);
}

// The value shown for an ability: the School of its record when it is a
// spell, else the name given.
Atom SchoolOrName(Atom name) {
    const ObjectPtr ability(name, 0);
    if (ability.IsKind(AtomOf<"spell">())) {
        // A School that does not come back as an atom gives null here, and the ability's own name
        // is returned instead.
        if (const Atom* school = GetProperty(ability.Get(), AtomOf<"School">()).AsAtom()) {
            return *school;
        }
    }
    return name;
}

void NotifyInterface(DbPlayer& player, Atom event) {
    DbObject* interface = PlayerRecord::GetInterface(player);
    if (!interface) return;
    GetPlayerInterfaceLinks().notify(interface, AtomOf<"interface">(), event, Atom());
}

}  // namespace

PlayerInterfaceLinks& GetPlayerInterfaceLinks() {
    // Built on the first call and shared from then on, so entries filled through this reference
    // are the ones the calls below use.
    static PlayerInterfaceLinks links;
    return links;
}

Atom PlayerRecord::PrintedHandle(const DbObject* record) {
    if (!record) return Atom();
    const SharedString text = ObjectHandle::Format(record->Id(), record->Number());
    return AtomTable::Intern(text.CStr());
}

void PlayerRecord::LearnAbility(DbCharacter& character, Atom name) {
    CharacterAbilities::LearnAbility(character, name);
    DbPlayer* player = AsPlayer(character);
    if (!player) return;
    // Only the notification uses the School; the operation above got the name itself. Two spells
    // of one School are therefore announced alike.
    Atom shown = SchoolOrName(name);
    TypedValueArray arguments(1);
    arguments[0] = TypedValue::BindAtom(&shown);
    Notify(*player, AtomOf<"*">(), AtomOf<"Ability">(), arguments);
}

void PlayerRecord::ImproveAbility(DbCharacter& character, Atom name, float amount) {
    CharacterAbilities::ImproveAbility(character, name, amount);
    DbPlayer* player = AsPlayer(character);
    if (!player) return;
    Atom shown = SchoolOrName(name);
    TypedValueArray arguments(2);
    arguments[0] = TypedValue::BindAtom(&shown);
    // This is the amount asked for. Nothing here reads the ability back to see what it really
    // gained.
    arguments[1] = TypedValue::BindFloat(&amount);
    Notify(*player, AtomOf<"+">(), AtomOf<"Ability">(), arguments);
}

void PlayerRecord::ImproveStat(DbCharacter& character, Atom name, float amount) {
    CharacterAbilities::ImproveStat(character, name, amount);
    DbPlayer* player = AsPlayer(character);
    if (!player) return;
    TypedValueArray arguments(2);
    arguments[0] = TypedValue::BindAtom(&name);
    arguments[1] = TypedValue::BindFloat(&amount);
    Notify(*player, AtomOf<"+">(), AtomOf<"Stat">(), arguments);
}

void PlayerRecord::ReceiveItems(DbCharacter& character, const RecordArray& items) {
    // The names first: the records are read before the move changes anything.
    const RecordArray list = items;
    std::vector<Atom> names;
    names.reserve(static_cast<size_t>(list.Count()));
    for (DbObject* item : list)
        names.push_back(PrintedHandle(item));
    CharacterBelongings::ReceiveItems(character, list);
    DbPlayer* player = AsPlayer(character);
    if (!player) return;
    TypedValueArray arguments(static_cast<int>(names.size()));
    // Each argument is bound by the address of its element, so names must be complete before this
    // loop and must not grow until Notify returns; growth could move the elements.
    for (size_t i = 0; i < names.size(); ++i)
        arguments[static_cast<int>(i)] = TypedValue::BindAtom(&names[i]);
    // An empty list still notifies, with no arguments.
    Notify(*player, AtomOf<"+">(), AtomOf<"Items">(), arguments);
}

void PlayerRecord::AddCash(DbCharacter& character, int32_t n) {
    CharacterBelongings::AddCash(character, n);
    DbPlayer* player = AsPlayer(character);
    if (!player || n == 0) return;
    TypedValueArray arguments(1);
    arguments[0] = TypedValue::BindInteger(&n);
    Notify(*player, AtomOf<"+">(), AtomOf<"Cash">(), arguments);
}

void PlayerRecord::RemoveCash(DbCharacter& character, int32_t n) {
    CharacterBelongings::RemoveCash(character, n);
    DbPlayer* player = AsPlayer(character);
    if (!player || n == 0) return;
    TypedValueArray arguments(1);
    arguments[0] = TypedValue::BindInteger(&n);
    Notify(*player, AtomOf<"-">(), AtomOf<"Cash">(), arguments);
}

void PlayerRecord::AddAlignment(DbCharacter& character, float delta) {
    CharacterAttributes::AddAlignment(character, delta);
    DbPlayer* player = AsPlayer(character);
    // A NaN is neither a gain nor a loss.
    if (!player || !(delta > 0.0f || delta < 0.0f)) return;
    // The direction goes into the sign and the size into the argument: a delta of -2.5 is sent as
    // "-" with 2.5.
    float shown = delta > 0.0f ? delta : -delta;
    TypedValueArray arguments(1);
    arguments[0] = TypedValue::BindFloat(&shown);
    Notify(*player, delta > 0.0f ? AtomOf<"+">() : AtomOf<"-">(), AtomOf<"Alignment">(), arguments);
}

void PlayerRecord::OnItemBonusChanged(DbCharacter& character, DbObject* item, Atom word) {
    DbPlayer* player = AsPlayer(character);
    if (!player) return;
    // A null item still notifies, with the invalid atom in the first place.
    Atom handle = PrintedHandle(item);
    TypedValueArray arguments(2);
    arguments[0] = TypedValue::BindAtom(&handle);
    arguments[1] = TypedValue::BindAtom(&word);
    Notify(*player, AtomOf<"+">(), AtomOf<"ItemBonus">(), arguments);
}

void PlayerRecord::OnItemIdentified(DbCharacter& character, DbObject* item) {
    DbPlayer* player = AsPlayer(character);
    if (!player) return;
    Atom handle = PrintedHandle(item);
    TypedValueArray arguments(1);
    arguments[0] = TypedValue::BindAtom(&handle);
    Notify(*player, AtomOf<"+">(), AtomOf<"ItemIdentity">(), arguments);
}

void PlayerRecord::RefreshTome(DbPlayer& player) {
    NotifyInterface(player, AtomOf<"tomeRefresh">());
}

void PlayerRecord::ShowBeltEx(DbPlayer& player, bool on) {
    NotifyInterface(player, on ? AtomOf<"beltExOn">() : AtomOf<"beltExOff">());
}

void PlayerRecord::EndDialog(DbPlayer& player) {
    if (DbObject* interface = GetInterface(player)) GetPlayerInterfaceLinks().dialogOff(interface);
}

DbObject* PlayerRecord::GetInterface(const DbPlayer& player) {
    // The kind is tested on each call, so a changed Interface field counts from the next call on.
    return ObjectPtr(player.Interface).IsKind(AtomOf<"interface">()) ? player.Interface : nullptr;
}

void PlayerRecord::LogAction(DbObject* player, DbObject* record, Atom word1, Atom word2,
                             Atom word3) {
    // This must come before the static_cast below, which checks nothing at run time, while the
    // parameter accepts any DbObject.
    if (!ObjectPtr(player).IsKind(AtomOf<"player">())) return;
    DbObject* interface = GetInterface(*static_cast<DbPlayer*>(player));
    if (!interface) return;
    GetPlayerInterfaceLinks().logAction(interface, record, word1, word2, word3);
}
