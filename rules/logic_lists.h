#pragma once
// The list questions that every logic record (conditions, triggers, events,
// rewards) asks of its lists of other logic records. The "True" forms read each
// record's cached value through DbLogic::Refresh, the "Hold" forms test it for
// one character through DbLogic::TestFor. Each stops at the first record that
// decides the answer; the records after it are neither refreshed nor tested.
// Entries that are not of the family "trigger" (null, costs, records of other
// families) are not logic records to ask: they are skipped.
//
// | question          | answer                | empty list |
// | AllRecordsTrue    | every record true     | true       |
// | AnyRecordTrue     | some record true      | false      |
// | NotAllRecordsTrue | some record false     | false      |
// | NoRecordTrue      | no record true        | true       |
// and the same for the Hold forms with a character.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"

class DbCharacter;

bool AllRecordsTrue(RecordArray records);
bool AnyRecordTrue(RecordArray records);
bool NotAllRecordsTrue(RecordArray records);
bool NoRecordTrue(RecordArray records);

bool AllRecordsHold(RecordArray records, DbCharacter* character);
bool AnyRecordHolds(RecordArray records, DbCharacter* character);
bool NotAllRecordsHold(RecordArray records, DbCharacter* character);
bool NoRecordHolds(RecordArray records, DbCharacter* character);

// The index of the first record of the list whose id is the atom; -1 when none.
int32_t IndexOfRecordById(const RecordArray& records, Atom id);

// Appends the record unless it is null or the list holds it already; the list
// gets a block of its own first, so copies that share it do not change.
void AddRecordOnce(RecordArray& list, DbObject* record);
