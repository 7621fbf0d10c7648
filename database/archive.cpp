#include "database/archive.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Block reads from a stream that does not know its size grow the target step
// by step as the bytes arrive: each step is at most what has already been read
// (and at least this), so a damaged count never makes the archive allocate
// much beyond what the file holds.
constexpr int32_t kFirstReadChunk = 1 << 16;

// The atom table of a plain stream is read through a buffer of this size.
constexpr size_t kTableChunk = 1 << 16;

// Texts of a file's atom table waiting to be interned together, in order, by
// AtomTable::InternAll; their atoms go to the table's next entries.
class AtomBatch {
public:
    // The atoms go to `fixed` when given (room for the whole table), else
    // they are appended to `grown`.
    AtomBatch(Atom* fixed, std::vector<Atom>& grown) : fixed_(fixed), grown_(grown) {}
    // A text of `length` bytes (not NUL-terminated; 0 for the none atom) that
    // stays where it is until the next Flush.
    void Add(const char* text, int32_t length) {
        texts_.push_back(text);
        lengths_.push_back(length);
    }
    // Interns the waiting texts; answers their characters up to any NUL.
    int64_t Flush() {
        const size_t count = texts_.size();
        if (count == 0) return 0;
        Atom* out = nullptr;
        if (fixed_ != nullptr) {
            out = fixed_ + done_;
        } else {
            grown_.resize(done_ + count);
            out = grown_.data() + done_;
        }
        done_ += count;
        const int64_t characters =
            AtomTable::InternAll(texts_.data(), lengths_.data(), static_cast<int32_t>(count), out);
        texts_.clear();
        lengths_.clear();
        return characters;
    }

private:
    Atom* fixed_;
    std::vector<Atom>& grown_;
    size_t done_ = 0;
    std::vector<const char*> texts_;
    std::vector<int32_t> lengths_;
};

// Every stored atom takes its int32 index.
constexpr int32_t kAtomBytes = 4;

}  // namespace

void Archive::Bind(Stream& stream, uint8_t writeMode) {
    stream_ = &stream;
    writeMode_ = writeMode;
    readLimit_ = 0;
    headerValue_ = 0;
    headerBytes_.Release();
    bodyFileOffset_ = 0;
    atoms_.Release();
    written_.clear();
    atomIndex_.clear();
    otherAtoms_.clear();
    body_.AssignBytes(PageBuffer());
    writeBody_.Clear();
    writtenBytes_.Release();
}

bool Archive::OpenRead(Stream& stream) {
    Bind(stream, 0);

    int32_t headerCount = 0;
    if (!StreamReadInt32(stream, headerCount) || headerCount < 0) return false;
    if (headerCount > 0) {
        PageBuffer bytes;
        if (!ReadBlock(headerCount, bytes)) return false;
        headerBytes_.ResetSize(headerCount);
        std::memcpy(headerBytes_.Data(), bytes.Data(), static_cast<size_t>(headerCount));
    }
    if (!StreamReadInt32(stream, headerValue_)) return false;

    int32_t atomCount = 0;
    if (!StreamReadInt32(stream, atomCount) || atomCount < 0) return false;
    // Where the body starts in the file, for messages that locate a record.
    const int64_t offset = 4 + static_cast<int64_t>(headerCount) + 4 + 4;
    if (!stream.CallSizesMatter()) {
        const int32_t size = stream.Size();
        const int32_t at = stream.Tell();
        if (size > 0 && at >= 0 && at <= size)
            return ReadTableAndBody(atomCount, size - at, offset);
    }

    // Read one value at a time, in the calls the file was written with; the
    // texts are interned a batch at a time. Every entry needs a successful
    // read, so the list never grows beyond what the file holds.
    std::vector<Atom> table;
    AtomBatch batch(nullptr, table);
    // The batch's texts; never outgrown between flushes, so they stay where
    // they are. A small file gets a small one.
    const int32_t known = stream.Size();
    const size_t room = known > 0 && static_cast<size_t>(known) < kTableChunk
                            ? static_cast<size_t>(known)
                            : kTableChunk;
    std::vector<char> arena;
    arena.reserve(room + kMaxAtomTextLength);
    auto failed = [&]() {
        batch.Flush();
        return false;
    };
    // Each entry's length word and its text as interned (up to any NUL).
    int64_t tableBytes = 4 * static_cast<int64_t>(atomCount);
    for (int32_t i = 0; i < atomCount; ++i) {
        int32_t length = 0;
        if (!StreamReadInt32(stream, length) || length > kMaxAtomTextLength) return failed();
        if (length < 1) {
            batch.Add(nullptr, 0);
            continue;
        }
        if (arena.size() + static_cast<size_t>(length) > arena.capacity()) {
            tableBytes += batch.Flush();
            arena.clear();
        }
        const size_t at = arena.size();
        arena.resize(at + static_cast<size_t>(length));
        if (!stream.Read(arena.data() + at, length)) return failed();
        batch.Add(arena.data() + at, length);
    }
    tableBytes += batch.Flush();
    if (!table.empty()) {
        atoms_.ResetSize(static_cast<int>(table.size()));
        std::copy(table.begin(), table.end(), atoms_.Data());
    }

    int32_t bodySize = 0;
    if (!StreamReadInt32(stream, bodySize) || bodySize < 0) return false;
    if (bodySize > 0) {
        PageBuffer bytes;
        if (!ReadBlock(bodySize, bytes)) return false;
        body_.AssignBytes(std::move(bytes));
    }
    readLimit_ = bodySize;
    bodyFileOffset_ = offset + tableBytes + 4;
    return true;
}

// The atom table and the body from a stream whose call sizes do not matter,
// with `left` bytes from the position to its end: the table is read through a
// buffer in large reads and parsed from memory, its texts interned a buffer
// at a time (the same atoms, in the same order, as ReadAtom would give), and
// the body is read straight into its storage, after the bytes of it that the
// buffer already holds. The stream is left just after the body, as the reads
// one value at a time leave it.
bool Archive::ReadTableAndBody(int32_t atomCount, int32_t left, int64_t offset) {
    // The buffer's bytes from `pos` up to `held` are read and not yet parsed.
    // Every byte is read into it before it is parsed: no zero-filling.
    std::unique_ptr<char[]> buffer;
    size_t room = 0;
    size_t held = 0;
    size_t pos = 0;
    // Every entry takes at least its length word: a table that fits in the
    // bytes left is interned straight into the archive's table. One that does
    // not fails below, after the entries that are there; `grown` takes their
    // atoms meanwhile.
    std::vector<Atom> grown;
    const bool fits = atomCount <= left / 4;
    if (fits && atomCount > 0) atoms_.ResetSize(atomCount);
    // The buffer's texts wait in the batch, interned before the buffer changes.
    AtomBatch batch(fits ? atoms_.Data() : nullptr, grown);
    int64_t tableBytes = 4 * static_cast<int64_t>(atomCount);
    auto intern = [&]() { tableBytes += batch.Flush(); };
    // Makes sure `need` bytes follow the position in the buffer; false when
    // the stream has not that many left.
    auto fill = [&](size_t need) {
        const size_t have = held - pos;
        if (have >= need) return true;
        size_t take = need - have > kTableChunk ? need - have : kTableChunk;
        if (take > static_cast<size_t>(left)) take = static_cast<size_t>(left);
        if (have + take < need) return false;
        intern();
        if (have + take > room) {
            std::unique_ptr<char[]> larger(new char[have + take]);
            if (have > 0) std::memcpy(larger.get(), buffer.get() + pos, have);
            buffer = std::move(larger);
            room = have + take;
        } else if (have > 0) {
            std::memmove(buffer.get(), buffer.get() + pos, have);
        }
        pos = 0;
        held = have;
        if (!stream_->Read(buffer.get() + have, static_cast<int32_t>(take))) return false;
        held += take;
        left -= static_cast<int32_t>(take);
        return true;
    };
    auto word = [&]() {
        const auto* p = reinterpret_cast<const uint8_t*>(buffer.get() + pos);
        pos += 4;
        return LoadInt32LE(p);
    };

    // A damaged table fails with the atoms before the damage interned (and
    // the archive's table left empty, as it was).
    auto failed = [&]() {
        intern();
        atoms_.Release();
        return false;
    };
    for (int32_t i = 0; i < atomCount; ++i) {
        if (!fill(4)) return failed();
        const int32_t length = word();
        if (length > kMaxAtomTextLength) return failed();
        if (length < 1) {
            // The none atom.
            batch.Add(nullptr, 0);
            continue;
        }
        if (!fill(static_cast<size_t>(length))) return failed();
        batch.Add(buffer.get() + pos, length);
        pos += static_cast<size_t>(length);
    }
    intern();

    if (!fill(4)) return false;
    const int32_t bodySize = word();
    if (bodySize < 0) return false;
    const size_t have = held - pos;
    if (static_cast<int64_t>(bodySize) > static_cast<int64_t>(have) + left) return false;
    const size_t copied =
        have < static_cast<size_t>(bodySize) ? have : static_cast<size_t>(bodySize);
    if (bodySize > 0) {
        PageBuffer bytes;
        // Every byte is written before it is read: no zero-filling first.
        bytes.ResetSizeForOverwrite(bodySize);
        if (copied > 0) std::memcpy(bytes.Data(), buffer.get() + pos, copied);
        const int32_t rest = bodySize - static_cast<int32_t>(copied);
        if (rest > 0 && !stream_->ReadItems(bytes.Data() + copied, 1, rest)) return false;
        body_.AssignBytes(std::move(bytes));
    }
    // Bytes read beyond the body are given back to the stream.
    if (have > copied && !stream_->Seek(stream_->Tell() - static_cast<int32_t>(have - copied))) {
        return false;
    }
    readLimit_ = bodySize;
    bodyFileOffset_ = offset + tableBytes + 4;
    return true;
}

// Reads count bytes as items of one byte (the form the scrambled base files
// are stored in). A stream that knows its size bounds the count, so the target
// is sized once; otherwise it grows only as the bytes arrive (several reads of
// one-byte items give the same bytes as one read).
bool Archive::ReadBlock(int32_t count, PageBuffer& out) {
    out.Release();
    const int32_t known = stream_->Size();
    if (known > 0) {
        if (count > known) return false;
        // Every byte is read into it: no zero-filling first.
        out.ResetSizeForOverwrite(count);
        return stream_->ReadItems(out.Data(), 1, count);
    }
    int32_t done = 0;
    while (done < count) {
        const int32_t step = done > kFirstReadChunk ? done : kFirstReadChunk;
        const int32_t chunk = count - done < step ? count - done : step;
        out.Resize(done + chunk);
        if (!stream_->ReadItems(out.Data() + done, 1, chunk)) return false;
        done += chunk;
    }
    return true;
}

bool Archive::BeginWrite(Stream& stream) {
    Bind(stream, 1);
    static std::atomic<uint64_t> lastSerial{0};
    writeSerial_ = ++lastSerial;
    return true;
}

bool Archive::WriteItemBytes(const uint8_t* bytes, int32_t count) {
    // Items of one byte: a reader takes these bytes as such items, and a
    // filtering stream that treats each call as one unit scrambles them so.
    return count == 0 || stream_->WriteItems(bytes, 1, count);
}

bool Archive::WriteBodyBlocks() {
    // Items of one byte split anywhere are the same items: one call per block.
    for (int32_t i = 0; i < writeBody_.BlockCount(); ++i) {
        if (!WriteItemBytes(writeBody_.BlockData(i), writeBody_.BlockBytes(i))) return false;
    }
    return true;
}

bool Archive::FinishWrite() {
    if (!writeMode_) return true;
    if (!stream_) return false;
    if (!stream_->CallSizesMatter()) return FinishWriteInBlocks();
    Stream& out = *stream_;
    const int32_t headerCount = headerBytes_.Count();
    if (!StreamWriteInt32(out, headerCount)) return false;
    if (!WriteItemBytes(headerBytes_.Data(), headerCount)) return false;
    if (!StreamWriteInt32(out, headerValue_)) return false;
    const int32_t atomCount = static_cast<int32_t>(written_.size());
    if (!StreamWriteInt32(out, atomCount)) return false;
    for (const Atom atom : written_) {
        if (!AtomTable::WriteAtom(atom, out)) return false;
    }
    if (!StreamWriteInt32(out, writeBody_.Written())) return false;
    return WriteBodyBlocks();
}

bool Archive::ReadWritten() {
    if (writeMode_) {
        int64_t tableBytes = 0;
        for (const Atom atom : written_) {
            const size_t length = std::strlen(atom.Text());
            if (length > static_cast<size_t>(kMaxAtomTextLength)) return false;
            tableBytes += 4 + static_cast<int64_t>(length);
        }
        const int32_t known = AtomTable::Count();
        atoms_.Release();
        if (!written_.empty()) {
            atoms_.ResetSize(static_cast<int>(written_.size()));
            for (size_t i = 0; i < written_.size(); ++i) {
                const Atom atom = written_[i];
                atoms_[static_cast<int>(i)] =
                    atom.IsValid() && atom.Value() < known ? atom : Atom();
            }
        }
        written_.clear();
        atomIndex_.clear();
        otherAtoms_.clear();
        // The body in one piece, to be read as a file's body is.
        PageBuffer bytes;
        if (writeBody_.Written() > 0) {
            bytes.ResetSizeForOverwrite(writeBody_.Written());
            writeBody_.CopyTo(bytes.Data());
        }
        writeBody_.Clear();
        writtenBytes_.Release();
        body_.AssignBytes(std::move(bytes));
        writeMode_ = 0;
        // Where the body would start in the file.
        bodyFileOffset_ = 4 + static_cast<int64_t>(headerBytes_.Count()) + 4 + 4 + tableBytes + 4;
    }
    readLimit_ = body_.Size();
    return body_.Seek(0);
}

// FinishWrite on a stream whose call sizes do not matter: the same bytes in
// a few large writes (everything before the body, gathered in memory, then
// the body's blocks from where they lie) instead of two for every atom of the
// table. A save's table holds an atom for every record id: each text is
// looked up and measured once, and the bytes go straight into a buffer of
// their exact size.
bool Archive::FinishWriteInBlocks() {
    struct AtomText {
        const char* text;
        size_t length;
    };
    std::vector<AtomText> texts(written_.size());
    const int32_t headerCount = headerBytes_.Count();
    size_t frontBytes = 4 + static_cast<size_t>(headerCount) + 4 + 4 + 4;
    for (size_t i = 0; i < written_.size(); ++i) {
        const char* text = AtomTable::Text(written_[i]);
        const size_t length = std::strlen(text);
        if (length > static_cast<size_t>(kMaxAtomTextLength)) return false;
        texts[i] = {text, length};
        frontBytes += 4 + length;
    }
    // Past 2 GiB the file cannot be written (the stream takes int32 sizes).
    if (frontBytes > static_cast<size_t>(INT32_MAX)) return false;
    // Every byte is written before it goes out: no zero-filling first.
    const std::unique_ptr<uint8_t[]> front(new uint8_t[frontBytes]);
    uint8_t* at = front.get();
    const auto put = [&at](int32_t value) {
        StoreInt32LE(at, value);
        at += 4;
    };
    put(headerCount);
    if (headerCount > 0) std::memcpy(at, headerBytes_.Data(), static_cast<size_t>(headerCount));
    at += headerCount;
    put(headerValue_);
    put(static_cast<int32_t>(written_.size()));
    for (const AtomText& atom : texts) {
        put(static_cast<int32_t>(atom.length));
        std::memcpy(at, atom.text, atom.length);
        at += atom.length;
    }
    put(writeBody_.Written());
    return stream_->Write(front.get(), static_cast<int32_t>(frontBytes)) && WriteBodyBlocks();
}

bool Archive::ReadInt32s(int32_t* out, int32_t count) {
    if (writeMode_) return true;
    return body_.ReadInt32sLE(out, count);
}

bool Archive::ReadBytes(uint8_t* out, int32_t count) {
    if (writeMode_) return true;
    return body_.Read(out, count);
}

bool Archive::ReadByte(uint8_t& out) {
    if (writeMode_) return true;
    return body_.ReadOneByte(out);
}

bool Archive::WriteByte(int32_t value) {
    if (!writeMode_) return true;
    const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    return writeBody_.Write(&byte, 1);
}

bool Archive::ReadBool(bool& out) {
    if (writeMode_) {
        out = false;
        return true;
    }
    int32_t value = 0;
    if (!body_.ReadInt32LE(value)) return false;
    out = value != 0;
    return true;
}

bool Archive::WriteRaw(const void* bytes, int32_t count) {
    if (!writeMode_) return true;
    if (count < 0 || (count > 0 && !bytes)) return false;
    return writeBody_.Write(bytes, count);
}

void Archive::ReserveBody(int64_t bytes) {
    if (writeMode_) writeBody_.Reserve(bytes);
}

bool Archive::ReadAtoms(Atom* out, int32_t count) {
    if (writeMode_) return true;
    const Atom* table = atoms_.Data();
    const int32_t tableCount = atoms_.Count();
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (!body_.ReadInt32LE(index) || index < 0 || index >= tableCount) {
            out[i] = Atom();
            return false;
        }
        out[i] = table[index];
    }
    return true;
}

int32_t Archive::EnterAtom(Atom atom) {
    const int32_t value = atom.Value();
    int32_t* index = nullptr;
    // Slot a + 1 of the index belongs to atom a, slot 0 to the none atom.
    const size_t slot = static_cast<size_t>(static_cast<int64_t>(value) + 1);
    if (value >= Atom::kNone && slot < atomIndex_.size()) {
        index = &atomIndex_[slot];
    } else if (value >= Atom::kNone && value < AtomTable::Count()) {
        // Grown to cover every atom interned so far, so that it grows rarely.
        atomIndex_.resize(static_cast<size_t>(AtomTable::Count()) + 1, -1);
        index = &atomIndex_[slot];
    } else {
        // A value the atom table never gave (nothing the game writes): kept
        // apart, so that the index never grows beyond the table.
        index = &otherAtoms_.try_emplace(value, -1).first->second;
    }
    if (*index < 0) {
        *index = static_cast<int32_t>(written_.size());
        written_.push_back(atom);
    }
    return *index;
}

bool Archive::ReadString(SharedString& out) {
    if (writeMode_) return true;
    const int32_t start = body_.Tell();
    int32_t n = 0;
    if (!body_.ReadInt32LE(n)) return false;
    if (n < 0 || n > body_.Size() - body_.Tell()) {
        body_.Seek(start);
        return false;
    }
    if (n == 0) {
        out.Release();
        return true;
    }
    SharedString text = SharedString::ConstructSized(n);
    if (!body_.Read(text.Data(), n)) return false;
    if (text[n - 1] != '\0') {
        // Stored without its zero: a terminated copy, so the text never runs on.
        SharedString terminated = SharedString::ConstructSized(n + 1);
        std::memcpy(terminated.Data(), text.Data(), static_cast<size_t>(n));
        terminated[n] = '\0';
        text = std::move(terminated);
    }
    out = std::move(text);
    return true;
}

bool Archive::WriteString(const SharedString& value) {
    return WriteString(value.CStr());
}

bool Archive::WriteString(const char* text) {
    if (!writeMode_) return true;
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0) return writeBody_.WriteInt32LE(0);
    if (length >= static_cast<size_t>(INT32_MAX)) return false;
    const int32_t n = static_cast<int32_t>(length) + 1;
    return writeBody_.WriteInt32LE(n) && writeBody_.Write(text, n);
}

const PageBuffer& Archive::BodyBytes() const {
    if (!writeMode_) return body_.Bytes();
    writtenBytes_.Release();
    if (writeBody_.Written() > 0) {
        writtenBytes_.ResetSizeForOverwrite(writeBody_.Written());
        writeBody_.CopyTo(writtenBytes_.Data());
    }
    return writtenBytes_;
}

const AtomArray& Archive::Atoms() const {
    if (writeMode_ && atoms_.Count() != static_cast<int>(written_.size())) {
        atoms_.ResetSize(static_cast<int>(written_.size()));
        std::copy(written_.begin(), written_.end(), atoms_.Data());
    }
    return atoms_;
}

int64_t Archive::FileOffset() {
    return writeMode_ ? 0 : bodyFileOffset_ + body_.Tell();
}

bool ReadAtomArray(Archive& archive, AtomArray& atoms) {
    int32_t count = 0;
    if (!archive.ReadInt32(count)) return false;
    if (count < 0 || count > archive.BytesLeft() / kAtomBytes) return false;
    atoms.Release();
    if (count == 0) return true;
    // The indices in one step, then each looked up in the table.
    std::vector<int32_t> indices(static_cast<size_t>(count));
    if (!archive.ReadInt32s(indices.data(), count)) return false;
    const AtomArray& table = archive.Atoms();
    const int32_t tableCount = table.Count();
    atoms.ResetSize(count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = indices[static_cast<size_t>(i)];
        if (index < 0 || index >= tableCount) {
            atoms[i] = Atom();
            return false;
        }
        atoms[i] = table[index];
    }
    return true;
}

bool WriteAtomArray(Archive& archive, const AtomArray& atoms) {
    if (!archive.WriteInt32(atoms.Count())) return false;
    for (Atom atom : atoms) {
        if (!archive.WriteAtom(atom)) return false;
    }
    return true;
}
