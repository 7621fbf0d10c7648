/*
 * Converts a grid of linked cells between a little-endian byte format, in versions 1001 and 1002,
 * and a PathFile structure. Reading from a stream gathers the bytes into one buffer and hands them
 * to the parser, which fills a local structure, validates it and only then moves it into the
 * caller's. Writing validates by the same rules before it produces a byte, so both directions
 * agree on what a well-formed grid is. The versions differ in their cell records and in link
 * costs: 1002 stores a byte, 1001 a float that is reduced to such a byte.
 */
#include "scene/pathfile/path_file.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/wfile_base.h"

namespace {

// Little-endian reads over a byte range; each answers false, reading nothing, when
// fewer bytes remain than it needs.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    size_t Left() const { return size_ - at_; }
    // Compares with what is left instead of adding n to the position, so a huge n cannot wrap
    // around and pass.
    bool Has(size_t n) const { return n <= Left(); }

    // The callers check Has first for a whole record; these then cannot fail.
    uint8_t U8() { return bytes_[at_++]; }
    // Built up byte by byte, so neither the host's byte order nor the alignment of the buffer
    // matters. Bytes E9 03 00 00 give 1001.
    uint32_t U32() {
        const uint8_t* p = bytes_ + at_;
        at_ += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // The two bytes are joined unsigned and then reinterpreted, so FF FF gives -1.
    int16_t I16() {
        const uint8_t* p = bytes_ + at_;
        at_ += 2;
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
    }
    float F32() {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    Vec4 V4() {
        Vec4 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        v.w = F32();
        return v;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

// Appends to a vector it refers to but does not own, which must outlive it. Each method emits the
// byte order that ByteReader's counterpart expects.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t value) { out_.push_back(value); }
    void U32(uint32_t value) {
        out_.push_back(static_cast<uint8_t>(value));
        out_.push_back(static_cast<uint8_t>(value >> 8));
        out_.push_back(static_cast<uint8_t>(value >> 16));
        out_.push_back(static_cast<uint8_t>(value >> 24));
    }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void I16(int16_t value) {
        const auto bits = static_cast<uint16_t>(value);
        out_.push_back(static_cast<uint8_t>(bits));
        out_.push_back(static_cast<uint8_t>(bits >> 8));
    }
    void F32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        U32(bits);
    }
    void V4(const Vec4& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
        F32(v.w);
    }

private:
    std::vector<uint8_t>& out_;
};

bool KnownVersion(int32_t version) {
    return version == PathFile::kVersion1001 || version == PathFile::kVersion1002;
}

// Returns false so that a check can record its message and leave in one statement; the message is
// dropped when the caller passed null.
bool Fail(std::string* problem, const std::string& what) {
    if (problem != nullptr) *problem = what;
    return false;
}

int32_t Damaged(PathFileReport* report, const std::string& what) {
    if (report != nullptr) report->problem = what;
    return kPathFileDamaged;
}

// A version-1001 cost whose cost byte is `cost`: the one the file gave when it
// still maps there, else the middle of the byte's range.
float FileCostFor(const PathFileLink& link) {
    // Keeping the original float lets a 1001 file that was read and written again retain its exact
    // costs. It is given up once the byte has been changed, because the byte is what counts.
    if (PathLinkCostByte(link.fileCost) == link.cost) return link.fileCost;
    // Inverts the scaling in PathLinkCostByte, with half a unit added to stay clear of both ends.
    // Byte 3 gives 3.5 / 51.2, about 0.0684, which scales back to 3.5 and truncates to 3.
    float value = (static_cast<float>(link.cost) + 0.5f) / 51.2f;
    // Float rounding may land a hair outside the byte's range; step back in.
    for (int step = 0; step < 8 && PathLinkCostByte(value) != link.cost; ++step) {
        // The largest byte, 255, maps to about 4.99, so 10 serves merely as a direction that lies
        // above every value produced here.
        value = PathLinkCostByte(value) > link.cost ? std::nextafter(value, 0.0f)
                                                    : std::nextafter(value, 10.0f);
    }
    return value;
}

// Reads up to n bytes, going on after short reads until the stream gives nothing;
// answers the bytes read.
int32_t ReadUpTo(WFileBase& stream, uint8_t* bytes, int32_t n) {
    // A return of zero or less ends the loop, so the result may be smaller than n and callers must
    // compare. An answer larger than the request is cut to it, which keeps done within the buffer.
    int32_t done = 0;
    while (done < n) {
        const int32_t got = stream.Read(bytes + done, n - done);
        if (got <= 0) break;
        done += got < n - done ? got : n - done;
    }
    return done;
}

}  // namespace

uint8_t PathLinkCostByte(float cost) {
    // Truncates toward zero and then wraps at 256 instead of saturating: 1.0 gives 51, 5.0 gives
    // 256 and so 0, and -1.0 gives -51 and so 205.
    const double scaled = std::trunc(static_cast<double>(cost) * 51.2);
    // NaN and infinity must leave here, since fmod would turn them into NaN and converting that to
    // an integer is undefined.
    if (!std::isfinite(scaled)) return 0;
    // fmod is exact, so this is the low 8 bits of the integer however large it is;
    // a negative value keeps its two's complement bits.
    const auto low = static_cast<int32_t>(std::fmod(scaled, 256.0));
    return static_cast<uint8_t>(low & 0xff);
}

int32_t ReadPathFile(WFileBase& stream, PathFile& file, PathFileReport* report) {
    if (!stream.IsOpen()) return kPathFileNotOpen;
    // These four bytes stay at the front of the buffer, because the parser expects the whole file
    // and reads the version again.
    std::vector<uint8_t> bytes(4);
    if (ReadUpTo(stream, bytes.data(), 4) != 4)
        return Damaged(report, "the file ends before its version word");
    ByteReader versionWord(bytes.data(), 4);
    // Checked before the bulk read, so a stream of another format is refused after four bytes.
    if (!KnownVersion(versionWord.I32())) {
        if (report != nullptr) report->problem = "the version is neither 1001 nor 1002";
        return kPathFileBadVersion;
    }
    // The rest in blocks: the buffer grows with what was read, never with a count
    // the file holds. The engine's streams read a block whole or not at all, so
    // when the stream knows its size the blocks are cut to what remains; a stream
    // that does not know it is read until it gives nothing more.
    constexpr int32_t kBlock = 64 * 1024;
    const int32_t size = stream.GetSize();
    const int32_t at = stream.Tell();
    // -1 stands for an unknown remainder and keeps the loop running until a short read; 0 means
    // nothing follows, and the loop is skipped.
    int64_t remaining = size >= 0 && at >= 0 && at <= size ? size - at : -1;
    while (remaining != 0) {
        // With 100000 bytes remaining, the requests are 65536 and then 34464.
        const int32_t want =
            remaining > 0 && remaining < kBlock ? static_cast<int32_t>(remaining) : kBlock;
        const size_t end = bytes.size();
        bytes.resize(end + static_cast<size_t>(want));
        const int32_t kept = ReadUpTo(stream, bytes.data() + end, want);
        // Cuts off the part of the block that was not filled, so the parser does not take padding
        // zeros for file content.
        bytes.resize(end + static_cast<size_t>(kept));
        if (kept < want) break;
        if (remaining > 0) remaining -= kept;
    }
    return ParsePathFile(bytes.data(), bytes.size(), file, report);
}

// The caller's file is assigned only on success; every failing return leaves it as it was. The
// report may be null.
int32_t ParsePathFile(const uint8_t* bytes, size_t size, PathFile& file, PathFileReport* report) {
    ByteReader in(bytes, size);
    if (!in.Has(4)) return Damaged(report, "the file ends before its version word");
    PathFile read;
    read.version = in.I32();
    if (!KnownVersion(read.version)) {
        if (report != nullptr) report->problem = "the version is neither 1001 nor 1002";
        return kPathFileBadVersion;
    }
    // One check covers all fixed fields up to and including the cell count; the version's 4 bytes
    // are already consumed.
    if (!in.Has(kPathFileHeaderBytes - 4)) return Damaged(report, "the header is cut short");
    read.fileWord = in.I32();
    read.verticalCellSize = in.F32();
    read.horizontalCellSize = in.F32();
    read.origin = in.V4();
    read.fileVectors[0] = in.V4();
    read.fileVectors[1] = in.V4();
    const int32_t count = in.I32();

    const bool v1002 = read.version == PathFile::kVersion1002;
    const size_t recordBytes = v1002 ? kPathCellBytes1002 : kPathCellBytes1001;
    const size_t linkBytes = v1002 ? kPathLinkBytes1002 : kPathLinkBytes1001;
    if (count < 0)
        return Damaged(report, "the cell count " + std::to_string(count) + " is negative");
    // Dividing avoids the overflow that count times record size could have. This must precede the
    // resize, so that a false count cannot demand memory out of proportion to the input.
    if (static_cast<size_t>(count) > in.Left() / recordBytes) {
        return Damaged(report, "the file announces " + std::to_string(count) +
                                   " cells; its remaining " + std::to_string(in.Left()) +
                                   " bytes hold at most " +
                                   std::to_string(in.Left() / recordBytes));
    }
    read.cells.resize(static_cast<size_t>(count));
    size_t negativeLinkCounts = 0;
    for (int32_t i = 0; i < count; ++i) {
        PathFileCell& cell = read.cells[static_cast<size_t>(i)];
        // Still needed after the check on the count, which allowed for bare records: links of
        // earlier cells may have used up the bytes.
        if (!in.Has(recordBytes))
            return Damaged(report, "cell " + std::to_string(i) + ": the record is cut short");
        cell.flags = in.U8();
        cell.index = in.I32();
        cell.x = in.I16();
        cell.y = in.I16();
        cell.z = in.I16();
        cell.carried = in.F32();
        cell.radius = in.F32();
        cell.centre = in.V4();
        if (v1002) cell.carriedVector = in.V4();
        const int16_t links = in.I16();
        // A negative count reads no links: the cell keeps none.
        if (links < 0) ++negativeLinkCounts;
        if (links <= 0) continue;
        // The count is at most 32767 here, so the product cannot overflow, and the check covers
        // every link read below.
        if (!in.Has(static_cast<size_t>(links) * linkBytes)) {
            return Damaged(report, "cell " + std::to_string(i) + ": its " + std::to_string(links) +
                                       " links are cut short");
        }
        cell.links.resize(static_cast<size_t>(links));
        for (PathFileLink& link : cell.links) {
            if (v1002) {
                link.cost = in.U8();
            } else {
                // Both forms are kept: the byte is the cost proper, the float lets FileCostFor
                // reproduce the file's value.
                link.fileCost = in.F32();
                link.cost = PathLinkCostByte(link.fileCost);
            }
            link.target = in.I32();
        }
    }
    std::string problem;
    if (!ValidatePathFile(read, &problem)) return Damaged(report, problem);
    if (report != nullptr) {
        // Bytes after the last cell do not make the file damaged; they are only counted. Both
        // counters are set on success alone.
        report->trailingBytes = in.Left();
        report->negativeLinkCounts = negativeLinkCounts;
    }
    file = std::move(read);
    return kPathFileRead;
}

// Stops at the first broken rule and describes it in problem, which may be null.
bool ValidatePathFile(const PathFile& file, std::string* problem) {
    if (!KnownVersion(file.version)) return Fail(problem, "the version is neither 1001 nor 1002");
    if (!std::isfinite(file.verticalCellSize) || !(file.verticalCellSize > 0.0f))
        return Fail(problem, "the vertical cell size is not a positive number");
    if (!std::isfinite(file.horizontalCellSize) || !(file.horizontalCellSize > 0.0f))
        return Fail(problem, "the horizontal cell size is not a positive number");
    // The writer stores the count as a signed 32-bit integer, so a larger one would turn negative.
    if (file.cells.size() > static_cast<size_t>(INT32_MAX))
        return Fail(problem, "more cells than a file can count");
    const auto count = static_cast<int64_t>(file.cells.size());
    for (int64_t i = 0; i < count; ++i) {
        const PathFileCell& cell = file.cells[static_cast<size_t>(i)];
        const std::string at = "cell " + std::to_string(i) + ": ";
        // A cell's index must equal its place in the array, which is what lets link targets serve
        // directly as array positions.
        if (cell.index != i)
            return Fail(problem, at + "its index field is " + std::to_string(cell.index));
        // Keeps the writer's cast of the link count to 16 bits from turning negative, which the
        // parser would read as no links.
        if (cell.links.size() > static_cast<size_t>(kPathMaxLinks))
            return Fail(problem, at + "more than 32767 links");
        for (const PathFileLink& link : cell.links) {
            // With 10 cells, targets 0 to 9 pass; -1 and 10 fail. A cell linking to itself or
            // twice to the same target is accepted.
            if (link.target < 0 || link.target >= count) {
                return Fail(problem, at + "a link to cell " + std::to_string(link.target) +
                                         ", outside the " + std::to_string(count) + " cells");
            }
        }
    }
    return true;
}

// Builds the output in a separate vector, so the caller's bytes stay unchanged when validation
// fails and are replaced, not appended to, on success.
bool WritePathFile(const PathFile& file, std::vector<uint8_t>& bytes, std::string* problem) {
    if (!ValidatePathFile(file, problem)) return false;
    const bool v1002 = file.version == PathFile::kVersion1002;
    std::vector<uint8_t> out;
    // Adds up the exact size first, so the output is allocated once. The formulas must follow the
    // fields written below.
    size_t total = kPathFileHeaderBytes;
    for (const PathFileCell& cell : file.cells) {
        total += v1002 ? kPathCellBytes1002 + kPathLinkBytes1002 * cell.links.size()
                       : kPathCellBytes1001 + kPathLinkBytes1001 * cell.links.size();
    }
    out.reserve(total);
    ByteWriter w(out);
    w.I32(file.version);
    w.I32(file.fileWord);
    w.F32(file.verticalCellSize);
    w.F32(file.horizontalCellSize);
    w.V4(file.origin);
    w.V4(file.fileVectors[0]);
    w.V4(file.fileVectors[1]);
    w.I32(static_cast<int32_t>(file.cells.size()));
    for (const PathFileCell& cell : file.cells) {
        w.U8(cell.flags);
        w.I32(cell.index);
        w.I16(cell.x);
        w.I16(cell.y);
        w.I16(cell.z);
        w.F32(cell.carried);
        w.F32(cell.radius);
        w.V4(cell.centre);
        // The order of fields here must match ParsePathFile. A 1001 record has no room for this
        // vector, so writing that version drops it.
        if (v1002) w.V4(cell.carriedVector);
        w.I16(static_cast<int16_t>(cell.links.size()));
        for (const PathFileLink& link : cell.links) {
            if (v1002) {
                w.U8(link.cost);
            } else {
                w.F32(FileCostFor(link));
            }
            w.I32(link.target);
        }
    }
    bytes = std::move(out);
    return true;
}
