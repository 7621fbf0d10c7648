/*
 * Answers yes-or-no questions about lists of logic records, and finds or adds records by identity.
 * The eight questions share one search, AnyAnswers: each looks for the answer that would settle it
 * and returns whether that was found, or the opposite.
 */
#include "rules/logic_lists.h"

#include "database/db_logic.h"
#include "database/record_lists.h"

namespace {

// The logic record of a list entry; null for an entry that is not one.
DbLogic* AsLogic(DbObject* record) {
    if (!record || !record->GetFamily().IsText("trigger")) return nullptr;
    return static_cast<DbLogic*>(record);
}

// Whether some record of the list gives `wanted` when asked; stops at the
// first that does.
template <typename Ask>
bool AnyAnswers(const RecordArray& records, bool wanted, Ask ask) {
    // Skipped entries never count as an answer, so a list without logic records behaves like an
    // empty one.
    for (DbObject* record : records) {
        DbLogic* logic = AsLogic(record);
        if (logic && ask(*logic) == wanted) return true;
    }
    return false;
}

}  // namespace

bool AllRecordsTrue(RecordArray records) {
    // Looks for a false record and negates: for true, false, true the search stops at the second
    // and the result is false.
    return !AnyAnswers(records, false, [](DbLogic& r) { return r.Refresh(); });
}
bool AnyRecordTrue(RecordArray records) {
    return AnyAnswers(records, true, [](DbLogic& r) { return r.Refresh(); });
}
bool NotAllRecordsTrue(RecordArray records) {
    // The same search as AllRecordsTrue without the negation, so the two are exact opposites, also
    // on an empty list.
    return AnyAnswers(records, false, [](DbLogic& r) { return r.Refresh(); });
}
bool NoRecordTrue(RecordArray records) {
    return !AnyAnswers(records, true, [](DbLogic& r) { return r.Refresh(); });
}

bool AllRecordsHold(RecordArray records, DbCharacter* character) {
    return !AnyAnswers(records, false, [character](DbLogic& r) { return r.TestFor(character); });
}
bool AnyRecordHolds(RecordArray records, DbCharacter* character) {
    return AnyAnswers(records, true, [character](DbLogic& r) { return r.TestFor(character); });
}
bool NotAllRecordsHold(RecordArray records, DbCharacter* character) {
    return AnyAnswers(records, false, [character](DbLogic& r) { return r.TestFor(character); });
}
bool NoRecordHolds(RecordArray records, DbCharacter* character) {
    return !AnyAnswers(records, true, [character](DbLogic& r) { return r.TestFor(character); });
}

void AddRecordOnce(RecordArray& list, DbObject* record) {
    AppendRecordOnce(list, record);
}

int32_t IndexOfRecordById(const RecordArray& records, Atom id) {
    for (int32_t i = 0; i < records.Count(); ++i) {
        // Null entries are passed over but keep their place in the numbering.
        if (records[i] && records[i]->Id() == id) return i;
    }
    return -1;
}
