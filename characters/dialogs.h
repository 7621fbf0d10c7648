#pragma once
// Dialogs and contact between characters: what a character offers a player
// that comes near it (contact events and a contact dialog, chosen by the
// player's perception band and the character's senses), how one dialog is
// chosen from a list by priority and begun on both sides, and the dialog
// record's own operations (availability, speaking it, its answers).
//
// None of these writes a log line; records of the wrong kind in the lists are
// skipped without a report.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"

class DbCharacter;
class DbDialog;
class DbObject;

class CharacterDialogs {
public:
    // The number of answers a dialog holds.
    static constexpr int32_t kAnswerCount = 8;

    // The character perceives the player in a band (0 nearest ... 4 farthest).
    // Each entry of OnPlayerContactEvents, in order, whose range
    // (OnPlayerContactRange, 4 when missing) is at least the band:
    //   - an "event" fires for the player when LockContact bit 1 is clear, its
    //     test for the player passes and the character perceives the player by
    //     the entry's sense (OnPlayerContactFilter, "none" when missing);
    //   - a "dialog" begins for the player with this character, and the pass
    //     ends, when LockContact bit 0 is clear, the player is neither in
    //     combat nor in an open dialog, the dialog is available and the sense
    //     holds;
    //   - anything else is skipped.
    // A player in combat or in a dialog is thus offered the events only.
    static void OnPlayerContact(DbCharacter& character, DbCharacter* player, int32_t band);

    // The dialog that the character (the one who asks, the player) takes up
    // with the partner from the list: none from an empty list; the one entry
    // when it is a dialog available for the character and partner; from more,
    // one drawn at random among the available dialogs of the lowest Priority.
    // Null when none qualifies.
    static DbDialog* StartDialog(DbCharacter& character, const RecordArray& dialogs,
                                 DbCharacter* partner);

    // The character (the player) begins the dialog with the partner: both
    // lose their LockDialog, each world object hears ("DIALOG", "BEGIN") with
    // "$" the other, and a player's interface opens the dialog. Nothing when
    // the partner is not a character.
    static void BeginDialog(DbCharacter& character, DbObject* dialog, DbObject* partner);
};

class DialogRecord {
public:
    // Whether the dialog may be offered by the speaker to the subject: not a
    // spent IsOnce dialog, the speaker's AttitudeTowardPlayers within
    // AttitudeMin..AttitudeMax, its "condition" holding for the subject and
    // every TriggeredEvents record passing its test for the subject. False
    // without a speaker.
    static bool IsAvailable(DbDialog& dialog, DbCharacter* subject, DbCharacter* speaker);
    // The dialog is spoken: the speaker's attitude moves by AttitudeGain,
    // WasTriggered is set, and the Condition (when a logic record) and then
    // each logic record of TriggeredEvents fire for the subject.
    static void Trigger(DbDialog& dialog, DbCharacter* subject, DbCharacter* speaker);
    // Whether the dialog has no first answer (a plain continue is shown).
    static bool HasNoAnswer(const DbDialog& dialog);
    // Answer i (0-7): its text key goes to text and a shared copy of the
    // records it leads to is returned; any other i gives -1 and an empty list.
    static RecordArray GetAnswer(const DbDialog& dialog, int32_t i, Atom& text);
};
