// DbInterface: the console's database browser (mode 5): the record list with
// its filters on the left; on the right the fields of the database focus by
// reflection, or, without a focus, the memory summary by family. Families,
// kinds, ids and references are hot, so the database is walked by clicking.

#include <climits>
#include <cstdint>

#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/record_body.h"
#include "interface/console_print.h"
#include "interface/db_interface.h"

using console::Column;
using console::NextRow;
using console::Print;
using console::PrintHot;

namespace {

// The families the summary counts, in its order.
const char* const kSummaryFamilies[] = {"control", "object",  "item",   "character", "location",
                                        "exit",    "trigger", "action", "prop",      "crowd"};

// A record in the id-and-number form, hot ("debfoc", the record); nothing
// for a null record.
void PrintRecordHot(TextWindow& window, DbObject* record, int32_t colour) {
    if (!record) return;
    window.SetHotRecord(AtomOf<"debfoc">(), record);
    window.templateCell.attribute = colour;
    window.PrintRecordId(record);
}

// An element of a list value followed by one blank cell.
void Blank(TextWindow& window) {
    window.Print(" ", 0);
}

// One field's value at the cursor (wrap on, indent 34, colour 1).
void PrintValue(TextWindow& window, const TypedValue& value) {
    const int32_t colour = 1;
    auto integer = [&](int32_t v) {
        window.templateCell.attribute = colour;
        window.PrintInt(v, 0);
    };
    auto real = [&](float v) {
        window.templateCell.attribute = colour;
        window.PrintFloat(v, 0, 1);
    };
    auto atom = [&](Atom v) {
        window.templateCell.attribute = colour;
        window.PrintAtom(v, 0);
    };
    auto record = [&](DbObject* v) { PrintRecordHot(window, v, colour); };
    // A list value element by element, each followed by one blank cell.
    auto each = [&](const auto& list, const auto& print) {
        for (const auto& v : list) {
            // A null reference prints nothing but still gets its blank, so a hole in a list shows
            // as two blanks between its neighbours.
            print(v);
            Blank(window);
        }
    };
    if (!value.IsValid()) return;
    // The accessor in each case must match the kind, since its result is dereferenced untested. A
    // kind without a case prints nothing, though its name still stands in the first column of the
    // record view.
    switch (value.kind) {
        case kTypeInteger:
            integer(*value.AsInteger());
            break;
        case kTypeFloat:
            real(*value.AsFloat());
            break;
        case kTypeAtom:
            atom(*value.AsAtom());
            break;
        case kTypeReference:
            record(*value.AsReference());
            break;
        case kTypeIntegers:
            each(*value.AsIntegers(), integer);
            break;
        case kTypeFloats:
            each(*value.AsFloats(), real);
            break;
        case kTypeAtoms:
            each(*value.AsAtoms(), atom);
            break;
        case kTypeReferences:
            each(*value.AsReferences(), record);
            break;
        default:
            break;
    }
}

// The indent 34 is the column where the record view starts its values, so wrapped lines stay under
// the value and clear of the type and name columns. Both settings go back together.
void WrapValues(TextWindow& window, bool on) {
    window.wrap = on;
    window.wrapIndent = on ? 34 : 0;
}

// The focus must not be null. viewScroll skips fields, not screen rows, so the header above them
// stays in place.
void BuildRecordView(TextWindow& view, DbObject* focus, int32_t viewScroll) {
    const ObjectPtr record(focus);
    PrintHot(view, AtomTable::Text(record.Family()), 3, "debfoci", record.Family(), 0);
    view.Print(" ", 0);
    PrintHot(view, AtomTable::Text(record.Kind()), 3, "debfoct", record.Kind(), 0);
    Column(view, 34);
    PrintHot(view, AtomTable::Text(focus->Id()), 1, "debfocn", focus->Id(), 0);
    view.Print(" [", 0);
    view.PrintInt(focus->Number(), 0);
    view.Print("]", 0);
    Column(view, 70);
    PrintHot(view, "<<<", 4, "debvup", Atom(), 0);
    Column(view, 74);
    PrintHot(view, "[]", view.defaultAttribute, "debfoco", Atom(), 0);
    Column(view, 77);
    PrintHot(view, ">>>", 4, "debvdn", Atom(), 0);

    NextRow(view);
    Print(view, "Size: ", 6);
    view.PrintInt(MemorySize(focus), 0);
    Print(view, " bytes", 6);
    Column(view, 34);
    view.templateCell.attribute = 0;
    view.PrintKey(focus->Id(), 0);
    Column(view, 70);
    PrintHot(view, "references", 3, "debref", Atom(), 0);

    if (record.IsFamily(AtomOf<"trigger">())) {
        NextRow(view);
        // Colour 4 marks a trigger whose first field is a non-zero integer; if field 0 gives no
        // integer the entry is printed in colour 0, as for zero.
        const int32_t* isTrue = focus->GetField(0).AsInteger();
        PrintHot(view, "Evaluate trigger", isTrue && *isTrue != 0 ? 4 : 0, "debtru", Atom(), 0);
    }

    NextRow(view, 2);
    const bool transient = focus->IsTransient();
    const bool generated = focus->IsGenerated();
    const int32_t count = focus->GetFieldCount();
    // A negative scroll starts at field 0. With 20 fields a scroll of 5 shows fields 5 to 19, and
    // one of 20 or more shows none, leaving just the references line below.
    for (int32_t index = viewScroll < 0 ? 0 : viewScroll; index < count; ++index) {
        const TypedValue value = focus->GetField(index);
        // For a transient record every field is marked; for a generated one that is not transient,
        // none; otherwise just the definition fields.
        const bool marked = transient || (!generated && focus->IsDefinitionField(index));
        Print(view, TypedKindName(value.kind), marked ? 2 : 3);
        Column(view, 12);
        view.templateCell.attribute = 0;
        view.PrintAtom(focus->GetFieldName(index), 0);
        Column(view, 34);
        // Wrapping is on for the value alone; the type and the name must not continue at the
        // value's indent.
        WrapValues(view, true);
        PrintValue(view, value);
        WrapValues(view, false);
        NextRow(view);
    }

    Print(view, "REFERENCES", 2);
    Column(view, 12);
    Print(view, "Dependers", 4);
    Column(view, 34);
    WrapValues(view, true);
    for (DbObject* dependent : focus->GetDependents()) {
        PrintRecordHot(view, dependent, 1);
        Blank(view);
    }
    WrapValues(view, false);
    NextRow(view);
}

// PrintInt takes 32 bits, so a larger sum is shown as the limit: 3000000000 bytes appear as
// 2147483647.
void PrintBytes(TextWindow& view, int64_t bytes) {
    view.templateCell.attribute = 6;
    view.PrintInt(bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes), 0);
    Print(view, " bytes", 6);
}

void BuildSummary(TextWindow& view) {
    view.Print("Database name: ", 0);
    Print(view, "duskwold", 3);
    NextRow(view, 2);
    Print(view, "Template database size: ", 6);
    Column(view, 40);
    PrintBytes(view, DbRegistry::TemplateDatabaseSize());
    NextRow(view);
    Print(view, "Template database objects: ", 6);
    Column(view, 40);
    view.PrintInt(DbRegistry::TemplateDatabaseObjects(), 0);

    NextRow(view, 2);
    // Summed in 64 bits and cut to the int32 limit at printing only. The totals add up the rows
    // printed here, so a family absent from kSummaryFamilies is not in them.
    int64_t totalBytes = 0;
    int64_t totalCount = 0;
    for (const char* family : kSummaryFamilies) {
        const RecordArray records = DbObjectsOfFamily(AtomTable::Intern(family), false);
        int64_t bytes = 0;
        for (DbObject* record : records)
            bytes += MemorySize(record);
        PrintHot(view, family, 3, "debfoci", AtomTable::Intern(family), 0);
        Column(view, 30);
        view.PrintInt(records.Count(), 0);
        Column(view, 40);
        PrintBytes(view, bytes);
        NextRow(view);
        totalBytes += bytes;
        totalCount += records.Count();
    }
    view.Print("Database size: ", 0);
    Column(view, 40);
    PrintBytes(view, totalBytes);
    NextRow(view);
    view.Print("Database objects: ", 0);
    Column(view, 40);
    view.templateCell.attribute = 6;
    view.PrintInt(totalCount > INT32_MAX ? INT32_MAX : static_cast<int32_t>(totalCount), 0);
}

}  // namespace

// The sources are tried in a fixed order and the first one set wins; they are not combined. With
// an id and a family filter both set, the family is ignored. An empty databaseList_ counts as not
// set, so a list with no records falls through to the filters.
RecordArray DbInterface::DatabaseListRecords() const {
    if (databaseList_.Count() > 0) return databaseList_;
    if (idFilter_.Value() != Atom::kNone) return DbInstancesOf(idFilter_, false);
    if (familyFilter_.Value() != Atom::kNone) return DbObjectsOfFamily(familyFilter_, false);
    if (kindFilter_.Value() != Atom::kNone) return DbObjectsOfKind(kindFilter_, false);
    return DbAllObjects(true);
}

void DbInterface::BuildDatabasePage() {
    TextWindow& list = windows_[kWinDatabaseList];
    TextWindow& view = windows_[kWinDatabaseRecord];
    list.Clear();
    view.Clear();
    list.wrap = false;
    // Resets the indent too, so the page starts from the same state whatever the last build left.
    WrapValues(view, false);

    // Without a focus the view holds the summary, which walks the records of ten families to add
    // up their sizes on each build.
    if (databaseFocus_) {
        BuildRecordView(view, databaseFocus_, viewScroll_);
    } else {
        BuildSummary(view);
    }

    PrintHot(list, "<<<", 4, "debup", Atom(), 0);
    Column(list, 19);
    // The same command as a click on a record's id, but with an empty atom.
    PrintHot(list, "[]", 1, "debfocn", Atom(), 0);
    Column(list, 37);
    PrintHot(list, ">>>", 4, "debdn", Atom(), 0);
    NextRow(list, 2);
    const RecordArray records = DatabaseListRecords();
    // The scroll counts entries of the array, null ones included, though a null entry takes no
    // row. A scroll beyond the end leaves the list empty.
    for (int32_t i = listScroll_ < 0 ? 0 : listScroll_; i < records.Count(); ++i) {
        if (list.cursorY >= list.height) break;  // the rows below print nothing
        DbObject* record = records[i];
        if (!record) continue;
        const bool dead = record->IsDead();
        const bool focused = record == databaseFocus_;
        const Atom kind = record->GetKind();
        // Dead comes before focused: a dead record in focus is shown in 11, not 5. The kind and
        // the record differ in colour only when neither holds, 3 against 1.
        PrintHot(list, AtomTable::Text(kind), dead ? 11 : (focused ? 5 : 3), "debfoct", kind, 0);
        list.Print(" ", 0);
        PrintRecordHot(list, record, dead ? 11 : (focused ? 5 : 1));
        NextRow(list);
    }
}
