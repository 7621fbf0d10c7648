// The dialog panel: the lines of the running dialog and the answers the
// player may give. Answers are gathered through the dialog's answer
// directions and through the silent pass-through dialogs behind them (each
// expanded once, which also ends cycles); the interface keeps, per answer
// shown, the follow-up dialog it leads to, which "dlgans" picks by index.

#include <cstdint>
#include <unordered_set>

#include "characters/dialogs.h"
#include "database/db_character.h"
#include "database/db_world.h"
#include "database/text_table.h"
#include "foundation/random_int.h"
#include "interface/db_interface.h"
#include "interface/panels.h"
#include "interface/ui_document.h"

namespace {

// For each of the dialog's answers whose chosen follow-up is a dialog: the
// follow-up and the answer's text key (possibly -1), in two parallel lists.
void CollectDialogAnswers(DbDialog& dialog, DbCharacter& player, DbCharacter* partner,
                          RecordArray& followUps, AtomArray& keys) {
    for (int32_t i = 0; i < CharacterDialogs::kAnswerCount; ++i) {
        Atom key;
        const RecordArray candidates = DialogRecord::GetAnswer(dialog, i, key);
        DbDialog* next = CharacterDialogs::StartDialog(player, candidates, partner);
        if (!ObjectPtr(next).IsKind(AtomOf<"dialog">())) continue;
        *followUps.AppendOne() = next;
        *keys.AppendOne() = key;
    }
}

// A dialog that says nothing: one line, "empty".
bool IsPassThrough(const DbDialog& dialog) {
    return dialog.STR_Text.Count() == 1 && dialog.STR_Text[0] == AtomOf<"empty">();
}

SharedString SpeakerName(Atom word, DbObject* player, DbObject* partner) {
    if (!word.IsValid()) return SharedString("");  // a line without its speaker entry
    if (word == AtomOf<"partner">() || word == AtomOf<"Partner">())
        return partner->GetDisplayName();
    if (word == AtomOf<"player">() || word == AtomOf<"Player">()) return player->GetDisplayName();
    return SharedString(PanelText(word));
}

}  // namespace

bool FillDialogPanel(DbInterface& self, UiDocument& document, const SharedString&) {
    SharedStringArray texts, sounds, speakers, answers;
    DbObject* dialogRecord = self.GetDialog();
    DbObject* partnerRecord = self.GetDialogPartner();
    DbObject* playerRecord = self.GetPlayer();
    if (ObjectPtr(dialogRecord).IsKind(AtomOf<"dialog">()) &&
        ObjectPtr(partnerRecord).IsFamily(AtomOf<"character">()) &&
        ObjectPtr(playerRecord).IsFamily(AtomOf<"character">())) {
        auto& dialog = *static_cast<DbDialog*>(dialogRecord);
        auto* partner = static_cast<DbCharacter*>(partnerRecord);
        auto& player = *static_cast<DbCharacter*>(playerRecord);

        // Lines. Every line is shown, also beyond the end of the speaker list.
        for (int i = 0; i < dialog.STR_Text.Count(); ++i) {
            const Atom key = dialog.STR_Text[i];
            if (key == AtomOf<"empty">()) continue;
            const char* text = TextTable::Global().Find(key, 0);
            if (!text) continue;
            const Atom word = i < dialog.Speaker.Count() ? dialog.Speaker[i] : Atom();
            *speakers.AppendOne() = SpeakerName(word, playerRecord, partnerRecord);
            *texts.AppendOne() = SharedString(text);
            *sounds.AppendOne() = SharedString(key.Text());
        }

        // Answers.
        RecordArray& chosen = self.DialogAnswers;
        chosen.Release();
        std::unordered_set<DbObject*> visited{&dialog};
        RecordArray leftovers;
        RecordArray followUps;
        AtomArray keys;
        CollectDialogAnswers(dialog, player, partner, followUps, keys);
        while (followUps.Count() > 0) {
            RecordArray nextFollowUps;
            AtomArray nextKeys;
            for (int i = 0; i < followUps.Count(); ++i) {
                auto* next = static_cast<DbDialog*>(followUps[i]);
                if (keys[i].IsValid() && keys[i] != AtomOf<"empty">()) {
                    *chosen.AppendOne() = next;
                    *answers.AppendOne() = SharedString(PanelText(keys[i]));
                } else if (IsPassThrough(*next)) {
                    if (visited.insert(next).second) {
                        CollectDialogAnswers(*next, player, partner, nextFollowUps, nextKeys);
                    }
                } else {
                    *leftovers.AppendOne() = next;
                }
            }
            followUps = nextFollowUps;
            keys = nextKeys;
        }
        if (leftovers.Count() > 0) {
            auto* last = static_cast<DbDialog*>(leftovers[RandomInt(0, leftovers.Count() - 1)]);
            if (!DialogRecord::HasNoAnswer(*last) && chosen.Count() == 0) {
                *answers.AppendOne() = SharedString("@");
            } else {
                *answers.AppendOne() = SharedString(PanelText(AtomOf<"CONTINUE">()));
            }
            *chosen.AppendOne() = last;
        }
    }
    document.SetStringList(AtomOf<"Texts">(), texts);
    document.SetStringList(AtomOf<"Sounds">(), sounds);
    document.SetStringList(AtomOf<"Speakers">(), speakers);
    document.SetStringList(AtomOf<"Answers">(), answers);
    if (self.DialogAnswers.Count() == 0) self.DialogOff();
    return true;
}
