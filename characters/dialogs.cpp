/*
 * Decides when a character's contact events and dialogs go off and what a dialog does once used.
 * Contact with a player walks the character's entries, fires events and begins at most one dialog;
 * beginning it notifies both characters and then opens the player's interface. StartDialog instead
 * only picks a dialog from a list and leaves beginning it to the caller. Both paths share one
 * availability test, which reads the used mark that Trigger sets on the dialog record.
 */
#include "characters/dialogs.h"

#include "characters/character_attitude.h"
#include "characters/character_attributes.h"
#include "characters/combat_brain.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "foundation/random_int.h"
#include "rules/character_stats.h"
#include "rules/logic_lists.h"

namespace {

// The range and sense an entry without its own (a column shorter than the
// list of contact entries) takes: the values the after-create step pads with.
constexpr int32_t kDefaultContactRange = 4;

// LockContact bits.
constexpr int32_t kLockContactDialogs = 1;
constexpr int32_t kLockContactEvents = 2;

// The logic record of a reference that should hold one; null otherwise.
DbLogic* AsLogic(DbObject* record) {
    return IsTrigger(record) ? static_cast<DbLogic*>(record) : nullptr;
}

DbDialog* AsDialog(DbObject* record) {
    return IsDialog(record) ? static_cast<DbDialog*>(record) : nullptr;
}

DbCharacter* AsCharacter(DbObject* record) {
    return IsCharacter(record) ? static_cast<DbCharacter*>(record) : nullptr;
}

// The player's interface record; null for other characters.
DbObject* InterfaceOf(DbCharacter& character) {
    if (!IsPlayerRecord(&character)) return nullptr;
    return static_cast<DbPlayer&>(character).Interface;
}

// Characters other than the player have no interface here and so count as not in a dialog.
bool IsInDialog(DbCharacter& character) {
    DbObject* interface = InterfaceOf(character);
    return interface && GetPlayerInterfaceLinks().isInDialog(interface);
}

int32_t ContactRange(const DbCharacter& character, int32_t i) {
    return i < character.OnPlayerContactRange.Count() ? character.OnPlayerContactRange[i]
                                                      : kDefaultContactRange;
}

Atom ContactSense(const DbCharacter& character, int32_t i) {
    return i < character.OnPlayerContactFilter.Count() ? character.OnPlayerContactFilter[i]
                                                       : AtomOf<"none">();
}

struct AnswerFields {
    Atom DbDialog::*text;
    RecordArray DbDialog::*directions;
};

// Indexed by answer number: each row pairs the text member with the directions member of the same
// answer, so the rows must stay in order and number kAnswerCount.
const AnswerFields kAnswers[CharacterDialogs::kAnswerCount] = {
    {&DbDialog::Answer_STR_0, &DbDialog::AnswerDirections_0},
    {&DbDialog::Answer_STR_1, &DbDialog::AnswerDirections_1},
    {&DbDialog::Answer_STR_2, &DbDialog::AnswerDirections_2},
    {&DbDialog::Answer_STR_3, &DbDialog::AnswerDirections_3},
    {&DbDialog::Answer_STR_4, &DbDialog::AnswerDirections_4},
    {&DbDialog::Answer_STR_5, &DbDialog::AnswerDirections_5},
    {&DbDialog::Answer_STR_6, &DbDialog::AnswerDirections_6},
    {&DbDialog::Answer_STR_7, &DbDialog::AnswerDirections_7},
};

}  // namespace

// Entries are tried in list order. Events that pass their tests all fire, while the first dialog
// begun ends the pass, so entries listed after it are not reached.
void CharacterDialogs::OnPlayerContact(DbCharacter& c, DbCharacter* player, int32_t band) {
    if (!player) return;
    // The events fired may change the character's lists: the pass walks a
    // shared copy and reads the columns with their bounds checked each time.
    const RecordArray entries = c.OnPlayerContactEvents;
    for (int32_t i = 0; i < entries.Count(); ++i) {
        // The range is the highest band an entry reacts to: with range 2, bands 0 to 2 go on and
        // band 3 is skipped.
        if (ContactRange(c, i) < band) continue;
        DbObject* entry = entries[i];
        const ObjectPtr ptr(entry);
        if (ptr.IsKind(AtomOf<"event">())) {
            // The lock is read anew for each entry, so an event that sets it silences the later
            // entries of this same pass.
            if (c.LockContact & kLockContactEvents) continue;
            DbLogic* event = AsLogic(entry);
            if (!event || !event->TestFor(player)) continue;
            if (!CharacterAttributes::Perceives(c, player, band, ContactSense(c, i))) continue;
            event->FireFor(player);
        } else if (ptr.IsKind(AtomOf<"dialog">())) {
            if (c.LockContact & kLockContactDialogs) continue;
            if (GetCombatBrain(*player).inCombat != 0 || IsInDialog(*player)) continue;
            // Here the player is the subject of the conditions and this character the speaker
            // whose attitude counts.
            if (!DialogRecord::IsAvailable(*static_cast<DbDialog*>(entry), player, &c)) continue;
            if (!CharacterAttributes::Perceives(c, player, band, ContactSense(c, i))) continue;
            BeginDialog(*player, entry, &c);
            return;
        }
    }
}

// The chooser c is the subject and the partner the speaker, so a null partner makes every dialog
// unavailable and the answer null. Null also comes back for an empty list or when no entry
// qualifies.
DbDialog* CharacterDialogs::StartDialog(DbCharacter& c, const RecordArray& dialogs,
                                        DbCharacter* partner) {
    const int32_t count = dialogs.Count();
    if (count == 0) return nullptr;
    if (count == 1) {
        // A lone entry is taken without looking at its Priority; one that is
        // not a dialog has no availability to ask and is not taken.
        DbDialog* dialog = AsDialog(dialogs[0]);
        return dialog && DialogRecord::IsAvailable(*dialog, &c, partner) ? dialog : nullptr;
    }
    // The available dialogs of the lowest Priority, in list order.
    RecordArray best;
    int32_t bestPriority = 0;
    for (int32_t i = 0; i < count; ++i) {
        DbDialog* dialog = AsDialog(dialogs[i]);
        if (!dialog || !DialogRecord::IsAvailable(*dialog, &c, partner)) continue;
        // The first available dialog sets bestPriority whatever its value, so the starting 0 is
        // never compared. With available priorities 3, 1, 1, 2 the list holds the 3, is cleared
        // for the first 1, gains the second 1 and passes over the 2; the draw is then between the
        // two 1s.
        if (best.Count() == 0 || dialog->Priority < bestPriority) {
            best.Clear();
            bestPriority = dialog->Priority;
        } else if (dialog->Priority > bestPriority) {
            continue;
        }
        *best.AppendOne() = dialog;
    }
    if (best.Count() == 0) return nullptr;
    return static_cast<DbDialog*>(best[RandomInt(0, best.Count() - 1)]);
}

// Nothing happens unless the partner record is a character. Both locks are cleared before either
// BEGIN event fires, so a script run by an event finds them at 0 and a lock it sets stays set.
void CharacterDialogs::BeginDialog(DbCharacter& c, DbObject* dialog, DbObject* partnerRecord) {
    DbCharacter* partner = AsCharacter(partnerRecord);
    if (!partner) return;
    c.LockDialog = 0;
    partner->LockDialog = 0;
    c.FireEventWith(AtomOf<"DIALOG">(), AtomOf<"BEGIN">(), partner);
    partner->FireEventWith(AtomOf<"DIALOG">(), AtomOf<"BEGIN">(), &c);
    if (DbObject* interface = InterfaceOf(c)) {
        GetPlayerInterfaceLinks().dialogOn(interface, dialog, partner);
    }
}

bool DialogRecord::IsAvailable(DbDialog& d, DbCharacter* subject, DbCharacter* speaker) {
    if (!speaker) return false;
    if (d.IsOnce != 0 && d.WasTriggered != 0) return false;
    const float attitude = speaker->AttitudeTowardPlayers;
    // Both limits belong to the range: with 10 and 20, attitudes 10 and 20 pass and 9.5 does not.
    if (!(d.AttitudeMin <= attitude && attitude <= d.AttitudeMax)) return false;
    // A Condition that is not of the condition kind sets no restriction, so a dialog without one
    // can still be available.
    if (ObjectPtr(d.Condition).IsKind(AtomOf<"condition">()) &&
        !static_cast<DbLogic*>(d.Condition)->TestFor(subject)) {
        return false;
    }
    return AllRecordsHold(d.TriggeredEvents, subject);
}

// The attitude changes only when both characters are given; the mark and the firing happen
// regardless.
void DialogRecord::Trigger(DbDialog& d, DbCharacter* subject, DbCharacter* speaker) {
    if (speaker && subject) ChangeAttitude(*speaker, *subject, d.AttitudeGain);
    // Marked before anything fires, so a fired record that asks about an IsOnce dialog already
    // finds it used up.
    d.WasTriggered = 1;
    if (DbLogic* condition = AsLogic(d.Condition)) condition->FireFor(subject);
    // A fired record may change the list: a shared copy is walked.
    const RecordArray events = d.TriggeredEvents;
    for (int32_t i = 0; i < events.Count(); ++i) {
        if (DbLogic* event = AsLogic(events[i])) event->FireFor(subject);
    }
}

// Only the first answer's text decides; texts in later answers do not count.
bool DialogRecord::HasNoAnswer(const DbDialog& d) {
    return !d.Answer_STR_0.IsValid();
}

// Valid numbers run from 0 to kAnswerCount - 1. Any other resets text and returns an empty list,
// so text is written in every case and keeps no earlier value.
RecordArray DialogRecord::GetAnswer(const DbDialog& d, int32_t i, Atom& text) {
    if (i < 0 || i >= CharacterDialogs::kAnswerCount) {
        text = Atom();
        return RecordArray();
    }
    text = d.*kAnswers[i].text;
    return d.*kAnswers[i].directions;
}
