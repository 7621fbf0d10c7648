#pragma once
// Adding records to reference lists once each, in bulk. Making a world from
// its templates puts thousands of records on a few long lists (the game's
// part-of-day list, a condition table's dependents, a location's props), and
// every add asks first whether the record is there already: searched in the
// list, that is quadratic in the list's length.
//
// While a RecordListIndexScope is open (scopes nest; making a record opens
// one, and so does linking a world), the members of each long list that is
// asked about are kept in a set beside it, so that the question costs O(1).
// A set is trusted only while its list still has the storage, the length and
// the first and last entries it had when the set last saw it; any other
// change (a list emptied, compacted, replaced or loaded) makes it read the
// list again. Deleting a record drops every set, since a new record's lists
// may take the memory of the old one's. Short lists and every list outside a
// scope are searched as before. The lists themselves (their order, their
// blocks, what is saved) are exactly what the plain search and append give.

#include "database/typed_value.h"

class DbObject;

class RecordListIndexScope {
public:
    RecordListIndexScope();
    ~RecordListIndexScope();
    RecordListIndexScope(const RecordListIndexScope&) = delete;
    RecordListIndexScope& operator=(const RecordListIndexScope&) = delete;
};

// Whether the list holds the record (list.IndexOf(record) >= 0).
bool ListHoldsRecord(const RecordArray& list, const DbObject* record);

// Appends the record unless it is null or the list holds it already; the list
// gets a block of its own first, so copies that share it do not change. True
// when it was appended.
bool AppendRecordOnce(RecordArray& list, DbObject* record);

// Drops every list's set (a record is being deleted).
void ForgetRecordListIndexes();

// The number of lists that have a set now (for tests).
int RecordListIndexCount();
