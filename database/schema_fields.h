#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/db_schema.h"
#include "foundation/atom.h"

class DbRoot;

// A class's fields as loading, zeroing, forgetting and generating records walk
// them, made once per schema (every class answers its fields from its schema,
// so they are the same for all its records): the rows in field order, the
// next field of the same name, a small open-addressing table from a name to
// the first field of that name, and each field's kind and place in a record,
// with the places of the INTEGER and FLOAT fields, of the array fields and of
// the REFERENCE and REFERENCES fields apart. A record's fields are then found without asking
// the record for anything but its schema.
class SchemaFields {
public:
    explicit SchemaFields(const RecordSchema& schema) {
        Collect(schema);
        const int32_t n = Count();
        sameName_.assign(static_cast<size_t>(n), -1);
        uint32_t slotCount = 8;
        while (slotCount < 2 * static_cast<uint32_t>(n))
            slotCount *= 2;
        slotMask_ = slotCount - 1;
        slots_.assign(slotCount, NameSlot{});
        // The last field of each name seen so far, to chain the next one to.
        std::vector<int32_t> lastOfName(slotCount, -1);
        for (int32_t i = 0; i < n; ++i) {
            const FieldRow& row = *rows_[static_cast<size_t>(i)];
            const Atom name = row.Name();
            const uint32_t slot = SlotOf(name);
            if (slots_[slot].first < 0) {
                slots_[slot] = {name, i};
            } else {
                sameName_[static_cast<size_t>(lastOfName[slot])] = i;
            }
            lastOfName[slot] = i;
        }
    }

    int32_t Count() const { return static_cast<int32_t>(rows_.size()); }
    const FieldRow& Row(int32_t index) const { return *rows_[static_cast<size_t>(index)]; }
    // The first field of that name; -1 when the class has none.
    int32_t First(Atom name) const { return slots_[SlotOf(name)].first; }
    // The next field after `index` of the same name; -1 after the last.
    int32_t Next(int32_t index) const { return sameName_[static_cast<size_t>(index)]; }

    // A field of the class as the loops over every field of every record use
    // it: its name, kind and part, whether it is the first field of its name,
    // and where it lies from the record's DbRoot.
    struct Place {
        Atom name;
        int32_t kind;
        bool definition;
        bool firstOfName;
        ptrdiff_t offset;

        void* In(DbRoot* record) const { return reinterpret_cast<char*>(record) + offset; }
    };
    // The places of the fields in field order, then one more after the last
    // (no name, no kind), told by the first record that asks: a field is a
    // member of the class that lists it, at the same place in every record
    // of a class that inherits it (so a record's fields are reached without a
    // call through the row for each).
    const Place* Places(DbRoot* record) const {
        TellPlaces(record);
        return places_.data();
    }
    // A stored field record's name and kind as one word, for the loader's
    // check of the field it expects next.
    static uint64_t LoadKey(Atom name, int32_t kind) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(name.Value())) << 32) |
               static_cast<uint32_t>(kind);
    }
    // Per field in field order, then one more after the last: the LoadKey of
    // the records that a load gives to that field first of all (its name and
    // kind when it is the first field of its name, and for a load without
    // the definition fields not one of those), else a key no record has (no
    // atom is below the none atom). A load that expects a field checks the
    // record against it in one compare.
    const uint64_t* LoadKeys(DbRoot* record, bool withDefinition) const {
        TellPlaces(record);
        return (withDefinition ? fullLoadKeys_ : stateLoadKeys_).data();
    }
    // The places of the REFERENCE and REFERENCES fields, in field order.
    const std::vector<Place>& ReferencePlaces(DbRoot* record) const {
        TellPlaces(record);
        return referencePlaces_;
    }
    // The offsets of the INTEGER and FLOAT fields, in field order.
    const std::vector<ptrdiff_t>& NumberOffsets(DbRoot* record) const {
        TellPlaces(record);
        return numberOffsets_;
    }
    // The offsets of the array fields (INTEGERS, FLOATS, ATOMS, REFERENCES:
    // each one handle to a block), in field order.
    const std::vector<ptrdiff_t>& ArrayOffsets(DbRoot* record) const {
        TellPlaces(record);
        return arrayOffsets_;
    }
    // How far the fields reach from the record's DbRoot: the end of the last
    // one (each field takes at most one word).
    size_t FieldsEnd(DbRoot* record) const {
        TellPlaces(record);
        return fieldsEnd_;
    }

private:
    // A name and the first field of that name (-1 for a free slot), side by
    // side so that a look-up reads one place.
    struct NameSlot {
        Atom name;
        int32_t first = -1;
    };

    void Collect(const RecordSchema& schema) {
        if (schema.Base()) Collect(*schema.Base());
        for (int32_t r = 0; r < schema.RowCount(); ++r)
            rows_.push_back(&schema.Rows()[r]);
    }
    // Tells the places from the record, the first time a record is given
    // (every record loaded, made or forgotten asks: the check is inline).
    void TellPlaces(DbRoot* record) const {
        if (!placed_) TellPlacesOnce(record);
    }
    void TellPlacesOnce(DbRoot* record) const;
    // The slot of the name, found by probing from the name's hash: the slot
    // that holds it, or the free slot where the probe ends.
    uint32_t SlotOf(Atom name) const {
        uint32_t slot = (static_cast<uint32_t>(name.Value()) * 0x9E3779B1u >> 7) & slotMask_;
        while (slots_[slot].first >= 0 && slots_[slot].name != name)
            slot = (slot + 1) & slotMask_;
        return slot;
    }

    std::vector<const FieldRow*> rows_;
    std::vector<int32_t> sameName_;
    std::vector<NameSlot> slots_;
    uint32_t slotMask_ = 0;
    mutable bool placed_ = false;
    mutable std::vector<Place> places_;
    mutable std::vector<Place> referencePlaces_;
    mutable std::vector<ptrdiff_t> numberOffsets_;
    mutable std::vector<ptrdiff_t> arrayOffsets_;
    mutable size_t fieldsEnd_ = 0;
    static constexpr uint64_t kNoLoadKey = static_cast<uint64_t>(0xFFFFFFFEu) << 32;
    mutable std::vector<uint64_t> fullLoadKeys_;
    mutable std::vector<uint64_t> stateLoadKeys_;
};

namespace schema_fields_detail {

// The tables of the schemas asked for lately, each in the place of its
// schema's address: records of a few classes come in turn (a location, its
// characters, their items), and most asks are answered here, inline, without
// a look-up in the map of every table. Room for every class a world loads
// at once: the schemas are static objects side by side, and the multiplied
// address spreads them over the places.
struct Recent {
    const RecordSchema* schema;
    const SchemaFields* fields;
};
constexpr int kRecentBits = 6;
inline Recent recent[size_t{1} << kRecentBits] = {};

inline Recent& RecentPlaceOf(const RecordSchema& schema) {
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&schema));
    return recent[(address * 0x9E3779B97F4A7C15u) >> (64 - kRecentBits)];
}

// The table of the schema from the map (made when first asked for), put in
// the schema's place.
const SchemaFields& SchemaFieldsFromMap(const RecordSchema& schema);

}  // namespace schema_fields_detail

// The table of the schema, made when it is first asked for. Schemas are static
// tables that live as long as the program.
inline const SchemaFields& SchemaFieldsOf(const RecordSchema& schema) {
    const schema_fields_detail::Recent& place = schema_fields_detail::RecentPlaceOf(schema);
    if (place.schema == &schema) return *place.fields;
    return schema_fields_detail::SchemaFieldsFromMap(schema);
}

// Fetching ahead for a loop that reads many records one after the other (a
// save reads every field of 31,000 records and the blocks of their lists,
// each most likely out of the processor's caches, as a world is far larger
// than they are). The records a few places ahead are asked for in stages,
// each stage reading only what the one before fetched: the record's first
// line (its class and world object); all its fields; the blocks of its list
// fields. Asking changes nothing but what the caches hold.
//
// The first line of the record (null: nothing).
inline void PrefetchRecordHead(const DbRoot* record) {
    if (record) __builtin_prefetch(record, 0);
}
// The record's fields, from its first line; answers the class's fields, for
// the next stage.
const SchemaFields& PrefetchRecordFields(DbRoot* record);
// The first line of the block of each of the record's array fields, from its
// fields.
void PrefetchRecordArrays(DbRoot* record, const SchemaFields& fields);

// Visits the records `at(0)` to `at(count - 1)` gives (each asked for once,
// a few visits ahead of its own: the visits must not change what `at` gives;
// null for an index without one) in order: `visit(record)` for each, null
// ones too, until one answers false (false then). Each record is fetched
// ahead in stages kRecordStage records apart: its first line, then `stages`
// stages in which `ahead(record, stage, fields, index)` asks for what the
// visit reads beyond it (stage 0 the first, when the record's first line is
// in; the last is kRecordStage records before its visit; `index` is the
// record's). With `withFields`, stage 0 also fetches the record's fields and
// stage 1 its lists' blocks, and `fields` is the class's fields from stage 0
// on; without, it starts null, and what `ahead` sets it to (taking it by
// reference) comes back in the record's later stages. The records between the one visited and the
// farthest fetched are fewer than kRecordRing: what a stage finds for a record can be kept for its
// later stages at its index modulo kRecordRing.
inline constexpr int32_t kRecordStage = 2;
inline constexpr int32_t kRecordRing = 16;
template <bool withFields, int32_t stages, typename At, typename Ahead, typename Visit>
bool VisitRecordsFetchingAhead(int32_t count, At&& at, Ahead&& ahead, Visit&& visit) {
    static_assert(stages >= (withFields ? 2 : 1));
    // The records from the one visited to the farthest asked for, and the
    // field tables of their first stage, by index modulo kRecordRing.
    constexpr int32_t kFar = (stages + 1) * kRecordStage;
    constexpr int32_t kMask = kRecordRing - 1;
    static_assert(kRecordRing > kFar && (kRecordRing & kMask) == 0);
    using Record = decltype(at(0));
    Record records[kRecordRing] = {};
    const SchemaFields* tables[kRecordRing] = {};
    // The first records' stages run before their visits begin.
    for (int32_t i = -kFar; i < count; ++i) {
        if (const int32_t far = i + kFar; far < count) {
            Record next = at(far);
            records[far & kMask] = next;
            tables[far & kMask] = nullptr;
            PrefetchRecordHead(next);
        }
        for (int32_t stage = 0; stage < stages; ++stage) {
            const int32_t index = i + (stages - stage) * kRecordStage;
            if (index < 0 || index >= count) continue;
            Record next = records[index & kMask];
            if (!next) continue;
            const SchemaFields*& fields = tables[index & kMask];
            if constexpr (withFields) {
                if (stage == 0) fields = &PrefetchRecordFields(next);
                if (stage == 1) PrefetchRecordArrays(next, *fields);
            }
            ahead(next, stage, fields, index);
        }
        if (i >= 0 && !visit(records[i & kMask])) return false;
    }
    return true;
}
