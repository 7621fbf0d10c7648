#pragma once
// ScrambleStream: the byte-scrambling filter that the base database files (the
// records "duskwold.hxf" and the text table "duskwold.hxs") are stored through.
// It wraps another stream and scrambles every byte written and unscrambles every
// byte read with two state bytes that advance with each byte.
//
// The mask of a byte also depends on the call that carries it: byte k of a call
// of n bytes is XORed with (n - k) & 0xFF, and in ReadItems the count restarts
// for every item. A file must therefore be read with the same call sizes it was
// written with; the archive writes and reads its files in matching calls.
//
// The scrambling hides the bytes; it checks nothing (a flipped bit near a
// file's end garbles only what follows it). The stream keeps the CRC-32 of the
// stored bytes it passed, from which ScrambledFile makes a base file's check.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/crc32.h"
#include "foundation/file_stream.h"
#include "foundation/stream.h"

// The two state bytes of the scrambler.
struct ScrambleState {
    int8_t a;   // shifted arithmetically: the sign bit is kept
    uint8_t b;  // shifted logically: the top bit is lost
};

// The state every base file starts from, for reading and for writing.
inline constexpr ScrambleState kScrambleStart{0x4B, 0xD3};

class ScrambleStream : public Stream {
public:
    // Filters `inner` (not owned), starting from the given state.
    explicit ScrambleStream(Stream& inner, ScrambleState start = kScrambleStart);

    // Scrambles a copy of the bytes and writes it to the inner stream; a write
    // of 0 bytes writes nothing.
    bool Write(const void* bytes, int32_t size) override;
    // Scrambles item by item (the mask restarts for every item, as ReadItems
    // expects) and writes the result to the inner stream in large blocks.
    bool WriteItems(const void* bytes, int32_t elementSize, int32_t count) override;
    // Reads from the inner stream and unscrambles in place; false (state
    // unchanged) when the inner read fails.
    bool Read(void* bytes, int32_t size) override;
    // One inner read of elementSize * count bytes, unscrambled item by item;
    // a large block of one-byte items is read in chunks through a small
    // buffer and unscrambled from it into the target (the same bytes).
    bool ReadItems(void* bytes, int32_t elementSize, int32_t count) override;
    // A scrambled stream cannot be repositioned.
    bool Seek(int32_t) override { return false; }
    int32_t Tell() override { return -1; }
    // The inner stream's size.
    int32_t Size() override { return inner_.Size(); }

    ScrambleState State() const { return state_; }
    // The CRC-32 of every stored byte the inner stream took or gave so far,
    // in order.
    uint32_t StoredSum() const { return stored_.Value(); }

private:
    // Unscrambles `size` bytes whose call-position mask runs from `size` down to 1.
    void Unscramble(uint8_t* bytes, int32_t size);
    // One plain byte scrambled with the call-position mask; advances the state.
    uint8_t ScrambleByte(uint8_t plain, int32_t mask);
    bool WriteUnits(const uint8_t* plain, int32_t unitSize, int32_t count);
    // The inner stream's transfers, their bytes summed when they succeed.
    bool InnerWrite(const uint8_t* stored, int32_t size);
    bool InnerRead(void* stored, int32_t size);

    Stream& inner_;
    ScrambleState state_;
    Crc32 stored_;
};

// A read-ahead buffer over a stream that is read from its position onwards:
// small reads are served from a block read ahead of them, so that a file read
// in many small calls (a base file's atom table takes two per atom) costs a
// few reads of the file; a read at least as large as the block goes straight
// to the inner stream (not owned). A read of more bytes than the inner stream
// holds from there on fails and takes nothing. Reading only: writes fail.
class ReadAheadStream : public Stream {
public:
    static constexpr int32_t kBlock = 1 << 14;

    explicit ReadAheadStream(Stream& inner) : inner_(inner) {}

    bool Write(const void*, int32_t) override { return false; }
    bool WriteItems(const void*, int32_t, int32_t) override { return false; }
    bool Read(void* bytes, int32_t size) override;
    // One Read of elementSize * count bytes.
    bool ReadItems(void* bytes, int32_t elementSize, int32_t count) override;
    // The bytes are the inner stream's bytes however the calls split them.
    bool CallSizesMatter() override { return false; }
    // Drops the block read ahead and seeks the inner stream.
    bool Seek(int32_t position) override;
    // The inner stream's position less the bytes read ahead and not yet taken.
    int32_t Tell() override;
    int32_t Size() override { return inner_.Size(); }

private:
    // The inner stream's bytes from its position on, found at the first read
    // (-1 before it); a stream that cannot tell is read through unbuffered.
    int64_t InnerLeft();

    Stream& inner_;
    uint8_t* block_ = nullptr;  // kBlock bytes, made at the first buffered read
    std::unique_ptr<uint8_t[]> storage_;
    int32_t at_ = 0;
    int32_t end_ = 0;
    int64_t innerLeft_ = -1;
};

// A base file's check, stored after the archive's last byte as it stands (not
// scrambled): the four bytes of kBaseFileCheckTag, then the CRC-32 of every
// stored byte before the check, little-endian. A reader that reads the
// archive alone never reaches it; one that checks finds every flipped bit.
inline constexpr char kBaseFileCheckTag[4] = {'D', 'W', 'c', 'k'};
inline constexpr int32_t kBaseFileCheckSize = 8;

// Why a base file was not read whole.
enum class BaseFileFault {
    kNone,
    kCannotOpen,  // the file does not open for reading (FileError says why)
    kDamaged,     // its bytes do not read as a base file, or its check fails
    kNoCheck,     // the archive ends where its check should be: cut short
                  // there, or packed before base files carried a check
};

// A base file opened through the scrambler: a FileStream on the path (its
// components matched ignoring case when the exact name is missing, as for
// every file the game opens) wrapped in a ScrambleStream from kScrambleStart.
// An archive reads or writes the file through Scrambled(), which sums every
// stored byte on the way; the file ends with its check (see above).
class ScrambledFile {
public:
    ScrambledFile(const char* path, bool write);
    ScrambledFile(const ScrambledFile&) = delete;
    ScrambledFile& operator=(const ScrambledFile&) = delete;

    Stream& Scrambled() { return scrambled_; }
    // Writing: appends the check (unless the archive is known not to be
    // whole: `complete` false) and closes the file: true only when every
    // write, the last flush and the close succeeded (FileStream::Close). A
    // second call gives the first one's answer.
    bool Close(bool complete = true);
    // Reading, once the archive has read the file (Archive::OpenRead): the
    // check that follows it, which must be the file's last bytes. kNone when
    // it holds, kCannotOpen when the file never opened; nothing is read
    // after a failed check.
    BaseFileFault CheckEnd();
    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& Error() const { return file_.Error(); }

private:
    FileStream file_;
    // Reading: the file through a read-ahead block (the scrambler reads a base
    // file's atom table a value at a time).
    ReadAheadStream ahead_;
    ScrambleStream scrambled_;
};

// Reads the base file at `path` with `read` once it is known whole: the file
// opens, its archive reads (Archive::OpenRead) and its check holds
// (ScrambledFile::CheckEnd) before `read` sees anything of the archive's body.
// False, with `fault` (when given) saying why, when one of these fails
// (`read` is not called then) or `read` fails (kDamaged).
class Archive;
bool ReadCheckedBaseFile(const char* path, const std::function<bool(Archive&)>& read,
                         BaseFileFault* fault);

// What a reader adds to its "not readable" line for the fault: for a file
// without its check how to mend it, else nothing.
const char* BaseFileFaultHint(BaseFileFault fault);
