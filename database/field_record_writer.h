#pragma once
// Field records written straight into a writing archive's body: the bytes and
// atom table entries that BeginRecord, TypedValue::Write and EndRecord give
// for a field record {name, 0, kind} holding a value, without a call or a
// size check per word. Saving the records (a million fields) and the world
// objects' script variables write their fields this way.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/archive.h"
#include "database/db_root.h"
#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/little_endian.h"

// One field as the writer writes it: its name, its kind and where its storage
// lies from the base the writer is given (a record's DbRoot).
struct SavedField {
    // The field's record header but for its end word, as stored in the body
    // of the archive the table was last used with: {end, the name's index, 0,
    // the kind}, each 4 bytes little-endian (the index once it is known).
    uint8_t header[16];
    Atom name;
    int32_t kind;
    // How the field is written: its kind, 1 to 8, or 0 for a kind that only
    // the archive's own writes know.
    int32_t way;
    // The name's index in the atom table of the archive the table was last
    // used with; -1 until the name is first written there.
    int32_t nameIndex;
    std::ptrdiff_t offset;

    // The field `name` of `kind` at `offset`, its name's index not known yet.
    static SavedField Of(Atom name, int32_t kind, std::ptrdiff_t offset);
};

// Writes field records straight into a writing archive's body: for each
// field the bytes and atom table entries that BeginRecord, TypedValue::Write
// and EndRecord give (the name entered before the value's atoms), without a
// call or a size check per word. A save writes a million fields.
class FieldRecordWriter {
public:
    explicit FieldRecordWriter(Archive& archive) : archive_(archive) {}

    // The fields at their offsets from `base`; the fields' name indices
    // must belong to the archive (or be -1). The bytes are the body's when
    // this answers.
    bool Write(void* base, std::vector<SavedField>& fields) {
        auto* const bytes = static_cast<uint8_t*>(base);
        for (SavedField& field : fields) {
            if (!WriteField(field, bytes + field.offset)) return false;
        }
        Close();
        return true;
    }
    // One field record {name, 0, kind} holding the value at `value`; Close
    // makes the bytes put so far the body's.
    bool WriteOne(Atom name, int32_t kind, void* value) {
        SavedField field = SavedField::Of(name, kind, 0);
        return WriteField(field, value);
    }
    // The bytes put in place so far become part of the body.
    void Close() {
        if (at_ != nullptr) archive_.WroteInPlace(at_);
        at_ = end_ = nullptr;
    }

private:
    // The largest field record written in place; a longer array goes
    // through the archive's own writes.
    static constexpr int32_t kMaxInPlace = 1 << 16;
    // The room asked for at a time.
    static constexpr int32_t kRoomBytes = 1 << 12;

    bool WriteField(SavedField& field, void* value) {
        switch (field.way) {
            case kTypeInteger:
            case kTypeFloat: {
                if (!Room(20)) return false;
                int32_t word;
                std::memcpy(&word, value, 4);
                Header(20, field);
                Put(16, word);
                at_ += 20;
                return true;
            }
            case kTypeAtom: {
                if (!Room(20)) return false;
                Header(20, field);
                Put(16, archive_.AtomIndex(*static_cast<const Atom*>(value)));
                at_ += 20;
                return true;
            }
            case kTypeReference: {
                if (!Room(24)) return false;
                NameIndex(field);
                const int32_t size = 16 + Reference(16, *static_cast<DbObject* const*>(value));
                Header(size, field);
                at_ += size;
                return true;
            }
            case kTypeIntegers:
                return WriteWords<IntArray>(field, value);
            case kTypeFloats:
                return WriteWords<FloatArray>(field, value);
            case kTypeAtoms:
                return WriteWords<AtomArray>(field, value);
            case kTypeReferences:
                return WriteReferences(field, value);
            case 0:
                return WriteThroughArchive(field, value);
            default:
                // The table holds no other kinds.
                __builtin_unreachable();
        }
    }

    // INTEGERS, FLOATS and ATOMS: the count, then each element as a 4-byte
    // word (an atom as its index in the archive's table, entered in order).
    template <typename Array>
    bool WriteWords(SavedField& field, void* value) {
        const Array& array = *static_cast<const Array*>(value);
        static_assert(sizeof(array[0]) == 4);
        const int32_t count = array.Count();
        const int64_t size = 20 + int64_t{4} * count;
        if (size > kMaxInPlace) return WriteThroughArchive(field, value);
        if (!Room(static_cast<int32_t>(size))) return false;
        Header(static_cast<int32_t>(size), field);
        Put(16, count);
        if constexpr (std::is_same_v<Array, AtomArray>) {
            for (int32_t i = 0; i < count; ++i)
                Put(20 + 4 * i, archive_.AtomIndex(array[i]));
        } else if constexpr (std::endian::native == std::endian::little) {
            if (count > 0) std::memcpy(at_ + 20, array.Data(), static_cast<size_t>(4 * count));
        } else {
            for (int32_t i = 0; i < count; ++i) {
                int32_t word;
                std::memcpy(&word, &array[i], 4);
                Put(20 + 4 * i, word);
            }
        }
        at_ += size;
        return true;
    }

    bool WriteReferences(SavedField& field, void* value) {
        const RecordArray& array = *static_cast<const RecordArray*>(value);
        const int32_t count = array.Count();
        // Each element takes one word or two.
        const int64_t most = 20 + int64_t{8} * count;
        if (most > kMaxInPlace) return WriteThroughArchive(field, value);
        if (!Room(static_cast<int32_t>(most))) return false;
        NameIndex(field);
        Put(16, count);
        int32_t size = 20;
        DbObject* const* records = array.Data();
        for (int32_t i = 0; i < count; ++i)
            size += Reference(size, records[i]);
        Header(size, field);
        at_ += size;
        return true;
    }

    // A REFERENCE value at `at` bytes from the position, as TypedValue::Write
    // stores it: -1 for none, else the number, then the id's index unless the
    // number is negative. Its size in bytes.
    int32_t Reference(int32_t at, const DbObject* target) {
        if (!target) {
            Put(at, -1);
            return 4;
        }
        const int32_t number = target->Number();
        Put(at, number);
        if (number < 0) return 4;
        Put(at + 4, archive_.AtomIndex(target->Id()));
        return 8;
    }

    // A field the archive writes itself: BeginRecord, TypedValue::Write and
    // EndRecord.
    bool WriteThroughArchive(const SavedField& field, void* value) {
        Close();
        ArchiveRecord header;
        header.id = field.name;
        header.number = 0;
        header.extra = field.kind;
        return archive_.BeginRecord(header) && TypedValue(field.kind, value).Write(archive_) &&
               archive_.EndRecord(header);
    }

    // The field record's header at the position: its end (`size` bytes on),
    // its name's index, 0 and its kind. The name is entered here, before any
    // atom of the value.
    void Header(int32_t size, SavedField& field) {
        NameIndex(field);
        std::memcpy(at_, field.header, sizeof field.header);
        // The body offset of the position plus the size.
        Put(0, static_cast<int32_t>(reinterpret_cast<uintptr_t>(at_) + bias_ + size));
    }

    void Put(int32_t at, int32_t word) { StoreInt32LE(at_ + at, word); }

    // The field's name's index in the archive's atom table: entered at its
    // first use there, then kept in the field and its header.
    int32_t NameIndex(SavedField& field) {
        if (field.nameIndex < 0) {
            field.nameIndex = archive_.AtomIndex(field.name);
            StoreInt32LE(field.header + 4, field.nameIndex);
        }
        return field.nameIndex;
    }

    // Room for `bytes` more bytes at the position.
    bool Room(int32_t bytes) {
        if (end_ - at_ >= bytes) return true;
        Close();
        // The room starts at the body's end: its bytes so far.
        const int32_t startOffset = archive_.BodySize();
        at_ = archive_.RoomInPlace(bytes > kRoomBytes ? bytes : kRoomBytes, end_);
        if (at_ == nullptr) {
            end_ = nullptr;
            return false;
        }
        bias_ = static_cast<uintptr_t>(startOffset) - reinterpret_cast<uintptr_t>(at_);
        return true;
    }

    Archive& archive_;
    // The room: the position and its end.
    uint8_t* at_ = nullptr;
    uint8_t* end_ = nullptr;
    // The body offset of a place in the room less its address (modulo 2^N).
    uintptr_t bias_ = 0;
};
