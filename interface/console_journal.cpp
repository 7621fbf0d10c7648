// DbInterface: the console's journal page (mode 3: the journal entries and
// the quest log) and item page (mode 4: the description texts of the player
// character's focus). Long texts flow with the window's word wrap.

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "interface/console_print.h"
#include "interface/db_interface.h"

using console::Column;
using console::FlowParagraph;
using console::NextRow;
using console::Print;
using console::PrintHot;

namespace {

// The kind is tested before the downcast, so a record that is not of kind "player" comes back as
// null; the page then has no journal entries and no quest lists to show.
DbPlayer* AsPlayer(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"player">()) ? static_cast<DbPlayer*>(record) : nullptr;
}

// One quest name of the list: "  " and the name, hot ("quelog", its id, 0).
void PrintQuestName(TextWindow& window, DbObject* quest) {
    // A null entry prints nothing, but the caller still moves the cursor on, so its place in the
    // list stays blank and later names keep their rows.
    if (!quest) return;
    window.Print("  ", 0);
    window.SetHot(AtomOf<"quelog">(), quest->Id(), 0);
    window.PrintRecordName(quest, 0);
    // The hot fields are emptied again so that nothing printed after the name carries this quest's
    // command.
    window.SetHot(Atom(), Atom(), 0);
}

}  // namespace

void DbInterface::BuildJournalPage() {
    TextWindow& journal = windows_[kWinJournal];
    TextWindow& quests = windows_[kWinQuestLog];
    journal.Clear();
    quests.Clear();
    PrintHot(journal, "<<<", 4, "jrnup", Atom(), 0);
    Column(journal, 19);
    PrintHot(journal, "[]", 1, "jrnres", Atom(), 0);
    Column(journal, 37);
    PrintHot(journal, ">>>", 4, "jrndn", Atom(), 0);
    NextRow(journal);
    // FlowParagraph leaves the wrap on, so each build turns it off in both windows; the quest
    // lists below are printed unwrapped.
    journal.wrap = false;
    quests.wrap = false;

    DbPlayer* player = AsPlayer(Player);
    DbObject* log = player ? player->QuestLog : nullptr;
    if (ObjectPtr(log).IsKind(AtomOf<"quest_log">())) {
        const AtomArray& entries = static_cast<DbQuestLog*>(log)->STR_Journal;
        // The scroll counts entries, not rows: with 2 the page starts at entries[2]. A negative
        // scroll starts at the first entry, and one at or past the count prints none. Entries
        // beyond the window's bottom print nothing, so the loop needs no row test.
        for (int32_t i = journalScroll_ < 0 ? 0 : journalScroll_; i < entries.Count(); ++i)
            FlowParagraph(journal, entries[i], 5);
    }

    // A selected quest takes the window over from the two lists. Its "<--" is hot with the same
    // "quelog" command as the list names, but with an empty object instead of a quest id.
    if (selectedQuest_.Value() != Atom::kNone) {
        quests.templateCell.attribute = 6;
        quests.PrintKey(selectedQuest_, 0);
        quests.cursorX += 10;
        PrintHot(quests, "<--", 2, "quelog", Atom(), 0);
        NextRow(quests, 2);
        DbObject* quest = ObjectPtr(selectedQuest_, 0).Get();
        // The id is looked up at each build; when it gives no record of kind "quest", the heading
        // and "<--" stand without a text.
        if (ObjectPtr(quest).IsKind(AtomOf<"quest">()))
            FlowParagraph(quests, static_cast<DbQuest*>(quest)->STR_QuestLog,
                          quests.defaultAttribute);
        return;
    }
    if (!player) return;
    Print(quests, "  ACTIVE:", 6);
    Column(quests, 30);
    Print(quests, "  DONE:", 6);
    NextRow(quests, 2);
    const RecordArray& active = player->QuestsActive;
    const RecordArray& done = player->QuestsDone;
    // The longer list sets the row count. With 3 active and 5 done quests there are 5 rows, the
    // last two blank on the left; the column is set in each row, so done names still start at 30.
    const int32_t n = active.Count() > done.Count() ? active.Count() : done.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (i < active.Count()) PrintQuestName(quests, active[i]);
        Column(quests, 30);
        if (i < done.Count()) PrintQuestName(quests, done[i]);
        NextRow(quests);
    }
}

void DbInterface::BuildItemPage() {
    TextWindow& text = windows_[kWinItemText];
    TextWindow& itemClass = windows_[kWinItemClass];
    text.Clear();
    itemClass.Clear();
    text.wrap = false;
    DbCharacter* player = Character();
    DbObject* focus = player ? player->Focus : nullptr;
    // Both windows are already cleared here, so without a player or a focus the page is blank and
    // shows no earlier record.
    if (!focus) return;
    text.templateCell.attribute = 3;
    text.PrintRecordName(focus, 0);
    Print(text, " (", 2);
    text.templateCell.attribute = 2;
    text.PrintKey(focus->GetKind(), 0);
    Print(text, ")", 2);
    NextRow(text, 2);
    for (int32_t index = 0; index < 4; ++index) {
        const Atom key = focus->GetDescriptionKey(index);
        // Empty keys are skipped because FlowParagraph moves to the next row even for an empty
        // text, which would leave gaps between the descriptions.
        if (key.Value() != Atom::kNone) FlowParagraph(text, key, text.defaultAttribute);
    }
    // Only a focus of the item family has the Class field; for others the second window stays
    // blank.
    if (ObjectPtr(focus).IsFamily(AtomOf<"item">()))
        itemClass.PrintKey(static_cast<DbItem*>(focus)->Class, 0);
}
