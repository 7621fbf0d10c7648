#pragma once
// Archive: the one binary container of the game database. Base database files,
// compiled source caches, save slots and the text table are archive files.
//
// An archive is opened either for reading or for writing, never both. Reading
// loads the whole file into memory at once; writing collects the whole body in
// memory (in blocks, never copied as it grows) and writes the file at the end. Atoms are never
// stored as text in the body: each file carries its own atom table and the body refers to it by
// index.
//
// File format (all integers 32-bit little-endian, no padding, no magic):
//   int32 n, n header bytes | int32 header value |
//   int32 atom count, each atom as int32 length L and L characters (L = 0 is the
//   none atom, L > 1024 is invalid) | int32 body size S, S body bytes.
//
// The body is a sequence of nested records:
//   int32 end offset (absolute body position just after the record's last byte),
//   int32 atom-table index of the record's id, int32 number, int32 extra word,
//   then the contents written by the record's owner.
// Values in the body: int32 and float as 4 raw bytes, a byte as 1 byte, a bool
// as int32, an atom as int32 table index, a string as int32 n then n bytes where
// n counts the characters plus the terminating zero (empty string: n = 0).
//
// Every read primitive does nothing and answers true on a writing archive, every
// write primitive does nothing and answers true on a reading one. A damaged
// file makes the reads answer false; nothing is read outside the loaded bytes
// and nothing is allocated beyond what the file actually holds.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/atom.h"
#include "foundation/block_stream.h"
#include "foundation/little_endian.h"
#include "foundation/memory_stream.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/stream.h"

// A record header as its owner holds it while the record is open. The owner
// fills id, number and extra before writing and reads them after BeginRecord;
// the last two words belong to the archive.
struct ArchiveRecord {
    Atom id;
    int32_t number = 0;
    int32_t extra = 0;
    int32_t endOffset = 0;   // writing: where the record began; reading: its end
    int32_t savedLimit = 0;  // reading: the enclosing read limit
};

// The header byte string of an archive file.
using ArchiveHeaderBytes = SharedArray<uint8_t, 16>;

class Archive {
public:
    // The size of a record header in the body.
    static constexpr int32_t kRecordHeaderSize = 16;

    // No stream, read mode, empty body, table and header, header value 0.
    Archive() = default;
    virtual ~Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Binds the stream, switches to read mode and reads the whole file. False
    // at the first short or invalid read (counts beyond the bytes there, an
    // atom longer than 1024 characters); the archive must not be used further.
    bool OpenRead(Stream& stream);
    // Binds the stream, switches to write mode, empties body and atom table.
    bool BeginWrite(Stream& stream);
    // Writing: writes the file to the stream (header, atom table, body); false
    // without a stream or at the first failed write. Reading: true at once.
    bool FinishWrite();

    // Switches to reading the body from its start, as OpenRead would read the
    // file that FinishWrite writes, without writing or reading that file: a
    // writing archive's atom table becomes the table of the atoms it entered
    // (each as interning its text again gives it: a value the atom table never
    // gave reads as the none atom), the header stays. A reading archive goes
    // back to the start of its body. False, nothing changed, when the file
    // could not be written (an atom text longer than 1024 characters).
    bool ReadWritten();

    bool IsWriting() const { return writeMode_ != 0; }

    // (Inline: the records' fields are read and written a word at a time.)
    bool ReadInt32(int32_t& out) { return writeMode_ || body_.ReadInt32LE(out); }
    bool WriteInt32(int32_t value) { return !writeMode_ || writeBody_.WriteInt32LE(value); }
    // `count` int32 values in one step (as that many ReadInt32 calls would read
    // them); false, nothing read, when fewer bytes remain.
    bool ReadInt32s(int32_t* out, int32_t count);
    bool ReadByte(uint8_t& out);
    // `count` bytes in one step; false, nothing read, when fewer remain.
    bool ReadBytes(uint8_t* out, int32_t count);
    // Writes the low byte of the value.
    bool WriteByte(int32_t value);
    // int32; non-zero is true. On a writing archive out becomes false.
    bool ReadBool(bool& out);
    bool WriteRaw(const void* bytes, int32_t count);
    // Writing: makes room in the body for `bytes` more bytes (a writer that
    // knows how much it will write), so the body is not grown step by step.
    // Reading: nothing.
    void ReserveBody(int64_t bytes);
    // int32 table index; an index outside the table gives -1 and false.
    // (Inline: records hold most of their atoms as fields of their own.)
    bool ReadAtom(Atom& out) {
        if (writeMode_) return true;
        int32_t index = 0;
        if (!body_.ReadInt32LE(index)) {
            out = Atom();
            return false;
        }
        return AtomAt(index, out);
    }
    // `count` atoms, as that many ReadAtom calls read them: false at the
    // first index that does not read (-1 there, the position just after it,
    // the atoms after it untouched).
    bool ReadAtoms(Atom* out, int32_t count);
    // Enters the atom in the table (first equal entry, or appended) and writes
    // its index.
    bool WriteAtom(Atom atom) {
        // Most atoms are in the table already: their index is one look-up.
        return !writeMode_ || writeBody_.WriteInt32LE(IndexOfAtom(atom));
    }
    // int32 n then n bytes. The target becomes a string of the n bytes, with a
    // NUL added when they do not end with one (n = 0 gives the empty handle);
    // n beyond the bytes left fails and leaves the target unchanged.
    bool ReadString(SharedString& out);
    // The string's characters and their NUL; the empty string as n = 0.
    bool WriteString(const SharedString& value);
    bool WriteString(const char* text);

    // Writing: writes the record header with a placeholder end offset.
    // Reading: false at the read limit (no more records) and for a header whose
    // end offset does not lie after the header and inside the enclosing record;
    // otherwise fills the header and makes the record's end the read limit.
    // (Inline: a save writes, and a load reads, a record for every record,
    // world object and field.)
    bool BeginRecord(ArchiveRecord& header) {
        return writeMode_ ? BeginWriteRecord(header) : BeginReadRecord(header);
    }
    // Writing: patches the record's end offset. Reading: restores the enclosing
    // read limit and moves to the record's end, skipping what was not read.
    bool EndRecord(ArchiveRecord& header) {
        return writeMode_ ? EndWriteRecord(header) : EndReadRecord(header);
    }
    // Writing: BeginRecord and EndRecord of a writing archive. A reading
    // archive has nothing written to it: both answer false and neither reads
    // anything.
    bool BeginWriteRecord(ArchiveRecord& header) {
        if (!writeMode_) return false;
        header.endOffset = writeBody_.Written();
        const int32_t words[4] = {header.endOffset, IndexOfAtom(header.id), header.number,
                                  header.extra};
        return writeBody_.WriteInt32sLE(words, 4);
    }
    bool EndWriteRecord(const ArchiveRecord& header) {
        if (!writeMode_) return false;
        const int32_t end = writeBody_.Written();
        if (header.endOffset < 0 || header.endOffset > end - kRecordHeaderSize) return false;
        return writeBody_.PatchInt32LE(header.endOffset, end);
    }
    // Reading: BeginRecord and EndRecord of a reading archive. A writing archive
    // has no body to read: both answer false and neither writes anything.
    bool BeginReadRecord(ArchiveRecord& header) {
        if (!ReadRecordHeader(header)) return false;
        header.savedLimit = readLimit_;
        readLimit_ = header.endOffset;
        return true;
    }
    bool EndReadRecord(ArchiveRecord& header) {
        if (writeMode_) return false;
        const int32_t size = body_.Size();
        if (header.endOffset < 0 || header.endOffset > size || header.savedLimit < 0 ||
            header.savedLimit > size) {
            return false;
        }
        readLimit_ = header.savedLimit;
        // Most records were read up to their end: no move then.
        return body_.Tell() == header.endOffset || body_.Seek(header.endOffset);
    }

    // Reading: the records from the position up to the read limit, each read
    // as BeginRecord, its owner's reads and EndRecord read it, with the small
    // ones taken in place (a load reads a record for most fields of every
    // record: its header, its value and its end in one step here).
    //
    // For each record that BeginRecord would begin, `header` is filled as
    // BeginRecord fills it and `take(header, contents, size)` sees its
    // contents (`size` bytes, all inside the record and the body) in place:
    // take reads nothing through the archive, which stays where the loop
    // began until a record is entered or the loop ends. When take answers
    // true the record was taken: the loop goes on from its end, as EndRecord
    // leaves it. Otherwise the record is
    // entered as BeginRecord enters it and `read(header)` reads it through the
    // archive; EndRecord then ends it. False when read or EndRecord answers
    // false (the archive left where they left it); true when no record is
    // left (the position where BeginRecord stops: the read limit, or a
    // header that does not fit). A writing archive has no body to read: true
    // at once.
    template <typename Take, typename Read>
    bool ReadRecordsInPlace(ArchiveRecord& header, Take&& take, Read&& read) {
        if (writeMode_) return true;
        // Kept here rather than read from the members at each record: the
        // stores of the taken values might alias them. The body never moves
        // while it is read, and an entered record's end restores the limit.
        const uint8_t* const data = body_.Data();
        // (The read limit never passes the body's end; were it to, the bytes
        // beyond would not be read here.)
        const int32_t size = body_.Size();
        const int32_t limit = readLimit_ <= size ? readLimit_ : size;
        const Atom* const atoms = atoms_.Data();
        const uint32_t atomCount = AtomCount();
        int32_t start = body_.Tell();
        // Both lie in 0..2 GiB: a start at or past the limit leaves no room.
        while (limit - start >= kRecordHeaderSize) {
            int32_t words[4];
            LoadInt32sLE(data + start, words, 4);
            const int32_t end = words[0];
            if (end < start + kRecordHeaderSize || end > limit) break;
            const int32_t index = words[1];
            header.id = static_cast<uint32_t>(index) < atomCount ? atoms[index] : Atom();
            header.number = words[2];
            header.extra = words[3];
            header.endOffset = end;
            header.savedLimit = limit;
            const int32_t contents = start + kRecordHeaderSize;
            if (take(static_cast<const ArchiveRecord&>(header), data + contents, end - contents)) {
                start = end;
                continue;
            }
            body_.Seek(contents);
            readLimit_ = end;
            if (!read(header) || !EndReadRecord(header)) return false;
            start = body_.Tell();
        }
        body_.Seek(start);
        return true;
    }
    // Reading: the atom of a table index as ReadAtom reads it; false (none
    // atom) for an index outside the table.
    bool AtomAt(int32_t index, Atom& out) const {
        if (static_cast<uint32_t>(index) >= AtomCount()) {
            out = Atom();
            return false;
        }
        out = atoms_.Data()[index];
        return true;
    }
    // Writing: a whole record whose contents are `count` int32 words (0 to 4)
    // and then, when `tailAtom` is given, that atom's index: the same bytes and
    // the same atom table as BeginRecord, the writes of the words and the atom,
    // and EndRecord, in one step (a save writes a record like this for most
    // fields of every record). False for a count outside 0 to 4. Reading:
    // nothing, true.
    // Inline: a save calls it for most fields of every record.
    bool WriteWordsRecord(const ArchiveRecord& header, const int32_t* words, int32_t count,
                          const Atom* tailAtom = nullptr) {
        if (!writeMode_) return true;
        if (count < 0 || count > 4) return false;
        const int32_t total = 4 + count + (tailAtom ? 1 : 0);
        const int32_t start = writeBody_.Written();
        // The record's end is known before it is written: no patch afterwards.
        // (Past 2 GiB the write below fails, as BeginRecord's would.)
        if (start > INT32_MAX - 4 * total) return false;
        int32_t out[9];
        out[0] = start + 4 * total;
        // The id before the tail atom, as BeginRecord enters it before the
        // contents are written.
        out[1] = IndexOfAtom(header.id);
        out[2] = header.number;
        out[3] = header.extra;
        if (count == 1) {
            out[4] = words[0];
        } else {
            for (int32_t i = 0; i < count; ++i)
                out[4 + i] = words[i];
        }
        if (tailAtom) out[4 + count] = IndexOfAtom(*tailAtom);
        // The sizes fields take, as copies of a fixed size.
        if (total == 5) return writeBody_.WriteInt32sLE(out, 5);
        if (total == 6) return writeBody_.WriteInt32sLE(out, 6);
        return writeBody_.WriteInt32sLE(out, total);
    }

    // Writing in place, for a writer of many small values (a save's fields)
    // that puts their bytes into the body itself rather than making a call
    // per value: where the body's next bytes go, with room for at least
    // `bytes` (1 to BlockStream::kBlockBytes) of them in one piece up to
    // `end`. The bytes put there belong to the body once WroteInPlace names
    // where they end; nothing else may be written to the archive meanwhile.
    // Null on a reading archive and when the body cannot grow by that much
    // (past 2 GiB).
    uint8_t* RoomInPlace(int32_t bytes, uint8_t*& end) {
        if (!writeMode_) return nullptr;
        uint8_t* at = writeBody_.RoomFor(bytes);
        end = writeBody_.RoomEnd();
        return at;
    }
    // Writing: the bytes put in place up to `end` are part of the body.
    void WroteInPlace(uint8_t* end) { writeBody_.Advance(end); }
    // Writing: a number that no other writing archive of the process has (a
    // new one at every BeginWrite), so that a writer may keep the indices
    // AtomIndex gave it for as long as the number stays the same. Reading: 0.
    uint64_t WriteSerial() const { return writeMode_ ? writeSerial_ : 0; }
    // Writing: the atom's table index, entering it when new: the index
    // WriteAtom writes for it. Reading: -1.
    int32_t AtomIndex(Atom atom) { return writeMode_ ? IndexOfAtom(atom) : -1; }
    // `count` int32 values in one step, as that many WriteInt32 calls write
    // them; false for a negative count.
    bool WriteInt32s(const int32_t* values, int32_t count) {
        return !writeMode_ || writeBody_.WriteInt32sLE(values, count);
    }

    // Reading: the body bytes left between the position and the read limit.
    // Owners check stored counts against it before allocating (every stored
    // element takes at least one byte). 0 on a writing archive.
    // (Inline: every array read checks its count against it.)
    int32_t BytesLeft() {
        if (writeMode_) return 0;
        const int32_t left = readLimit_ - body_.Tell();
        return left > 0 ? left : 0;
    }
    // Reading: the offset in the file of the body position (the bytes before
    // the body counted as stored), for messages that locate a damaged record.
    int64_t FileOffset();

    // The file's atom table, header value and header bytes.
    const AtomArray& Atoms() const;
    int32_t HeaderValue() const { return headerValue_; }
    const ArchiveHeaderBytes& HeaderBytes() const { return headerBytes_; }
    // The number of body bytes written (writing) or held (reading).
    int32_t BodySize() { return writeMode_ ? writeBody_.Written() : body_.Size(); }
    // The body as it stands (for tests and tools).
    const PageBuffer& BodyBytes() const;

private:
    // Binds the stream and starts afresh in the mode: empty header, atom table
    // and body.
    void Bind(Stream& stream, uint8_t writeMode);
    bool ReadBlock(int32_t count, PageBuffer& out);
    bool ReadTableAndBody(int32_t atomCount, int32_t left, int64_t offset);
    bool ReadFileAtom(Atom& out);
    // Reading: the entries of the file's atom table.
    uint32_t AtomCount() const { return static_cast<uint32_t>(atoms_.Count()); }
    // Reading: BeginRecord's checks and reads: false, nothing changed, at the
    // read limit and for a header whose end offset does not lie after the
    // header and inside the read limit; otherwise the header (but the saved
    // limit) filled and the position after it. (A writing archive's body to
    // read is empty, its read limit 0: false.)
    bool ReadRecordHeader(ArchiveRecord& header) {
        const int32_t start = body_.Tell();
        // Both lie in 0..2 GiB: a start at or past the limit leaves no room.
        if (readLimit_ - start < kRecordHeaderSize) return false;
        int32_t words[4];
        if (!body_.ReadInt32sLE(words, 4)) return false;
        const int32_t end = words[0];
        if (end < start + kRecordHeaderSize || end > readLimit_) {
            body_.Seek(start);
            return false;
        }
        const int32_t index = words[1];
        header.id = static_cast<uint32_t>(index) < AtomCount() ? atoms_.Data()[index] : Atom();
        header.number = words[2];
        header.extra = words[3];
        header.endOffset = end;
        return true;
    }
    bool WriteFileAtom(Atom atom);
    bool FinishWriteInBlocks();
    // Writing: the atom's index in the table, entering it when new.
    int32_t EnterAtom(Atom atom);
    // Writing: the atom's index in the table, as WriteAtom finds or enters it.
    int32_t IndexOfAtom(Atom atom) {
        const size_t slot = static_cast<size_t>(static_cast<int64_t>(atom.Value()) + 1);
        const int32_t index = slot < atomIndex_.size() ? atomIndex_[slot] : -1;
        return index >= 0 ? index : EnterAtom(atom);
    }
    bool WriteItemBytes(const uint8_t* bytes, int32_t count);
    // Writing: the body's blocks, each as WriteItemBytes.
    bool WriteBodyBlocks();

    Stream* stream_ = nullptr;
    // Reading: the body. Writing: nothing (see writeBody_).
    MemoryStream body_;
    // Writing: the body as it is written, in blocks that never move, so that
    // a body of megabytes is never copied as it grows and goes to the file a
    // block at a time.
    BlockStream writeBody_;
    // Writing: the body in one piece, as BodyBytes last made it.
    mutable PageBuffer writtenBytes_;
    // Reading: the file's table. Writing: the table as Atoms() last gave it.
    mutable AtomArray atoms_;
    // Writing: the atoms entered so far, in table order (grown geometrically,
    // so entering many atoms never copies the table each time).
    std::vector<Atom> written_;
    uint8_t writeMode_ = 0;
    // Writing: see WriteSerial.
    uint64_t writeSerial_ = 0;
    int32_t readLimit_ = 0;
    int32_t headerValue_ = 0;
    ArchiveHeaderBytes headerBytes_;
    int64_t bodyFileOffset_ = 0;
    // Writing: the table index of each atom entered so far (-1: not yet), at
    // the atom's value + 1, so that entering an atom is one look-up; values the
    // atom table never gave are kept apart in `otherAtoms_`.
    std::vector<int32_t> atomIndex_;
    std::unordered_map<int32_t, int32_t> otherAtoms_;
};

// An int32 count and that many atoms. Reading checks the count against the
// bytes left before allocating; a count of 0 gives the empty handle.
bool ReadAtomArray(Archive& archive, AtomArray& atoms);
bool WriteAtomArray(Archive& archive, const AtomArray& atoms);
