/*
 * Turns a world path grid file into editable text and such text back into a grid file.
 * RunPathCommand picks the direction from the argument count: PrintGrid loads the binary and hands
 * it to PrintPathText, while WriteGrid runs ReadPathText and then serialises the result. Both
 * directions meet in PathFile, and the version in it decides how link costs are written and
 * whether a cell has a CarriedVector. When reading, the header must come first, because the cell
 * blocks are interpreted by its version and by the number of blocks that follow it.
 */
#include "tools/dbtool/path_command.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "database/storage_paths.h"
#include "foundation/file_stream.h"
#include "foundation/wfile.h"
#include "tools/dbtool/outputs.h"
#include "tools/dbtool/source_reader.h"
#include "tools/dbtool/source_values.h"

namespace {

// Shown by PathCommandHelp and also sent to standard error on a usage error. The entry names in
// the sample have to stay in step with those PrintPathText writes and ReadHeader and ReadCell
// accept.
constexpr char kHelp[] =
    "dbtool path FILE.path\n"
    "dbtool path FILE.hxm OUT.path [--version 1001|1002]\n"
    "  Prints a world path grid file as .hxm text, or writes the grid file of such\n"
    "  a text (in the version its header names, or the one given). The text holds\n"
    "  one 'pathgrid' block for the header and one 'cell' block per cell, named by\n"
    "  its position from 0:\n"
    "\n"
    "    BEGIN  pathgrid  header\n"
    "      INTEGER   Version            = 1002\n"
    "      FLOAT     HorizontalCellSize = 2\n"
    "      ...\n"
    "    END\n"
    "    BEGIN  cell  0\n"
    "      INTEGERS  Cell               = 0 0 0\n"
    "      FLOATS    Centre             = 1.5 0.25 -2 1\n"
    "      INTEGERS  Links              = 1 2\n"
    "      INTEGERS  Costs              = 10 255\n"
    "    END\n"
    "\n"
    "  A damaged grid file is refused with one error line. A printed grid that\n"
    "  exits with 0 writes back to the same bytes. OUT.path is written under a\n"
    "  temporary name and replaced only when whole.\n";

// PrintPathText writes the two block kinds and ReadPathText compares against the same constants,
// so the two directions cannot drift apart. The header's name is written but not compared in
// ReadPathText.
constexpr char kHeaderKind[] = "pathgrid";
constexpr char kHeaderName[] = "header";
constexpr char kCellKind[] = "cell";

// ---- printing ----

class Printer {
public:
    explicit Printer(FILE* out) : out_(out) {}

    void Begin(const char* kind, const std::string& name) {
        std::fprintf(out_, "BEGIN  %s  %s\n", kind, name.c_str());
    }
    // The empty line after END separates the blocks.
    void End() { std::fputs("END\n\n", out_); }
    void Integer(const char* name, int64_t value) { Entry("INTEGER", name, std::to_string(value)); }
    void Integers(const char* name, const std::vector<int64_t>& values) {
        std::string text;
        for (const int64_t value : values)
            Add(text, std::to_string(value));
        Entry("INTEGERS", name, text);
    }
    // Goes through Number, so a value that cannot be written back is noted in problem_ while the
    // printing carries on.
    void Float(const char* name, float value) { Entry("FLOAT", name, Number(value)); }
    void Floats(const char* name, const std::vector<float>& values) {
        std::string text;
        for (const float value : values)
            Add(text, Number(value));
        Entry("FLOATS", name, text);
    }
    // Component order x, y, z, w, the order in which BlockReader::FourFloats takes them back.
    void Vector(const char* name, const Vec4& v) { Floats(name, {v.x, v.y, v.z, v.w}); }
    // Empty while each printed float was finite; otherwise the message for the first bad one. Ask
    // after the last value is printed.
    const std::string& Problem() const { return problem_; }
    // Sets the place that a later problem message names. It must be called before the values of a
    // block are printed, or the message would point at the previous block.
    void Where(const std::string& where) { where_ = where; }

private:
    static void Add(std::string& text, const std::string& token) {
        if (!text.empty()) text += ' ';
        text += token;
    }
    // The shortest form that the reader takes back as the same float, sign of a
    // zero included ("%.9g" always does).
    std::string Number(float value) {
        // Ample room: nine significant digits with sign, point and exponent take far fewer than 48
        // characters.
        char text[48];
        if (!std::isfinite(value)) {
            // The first problem is kept and later ones are dropped, so the message leads to the
            // earliest bad value, such as one in "cell 4".
            if (problem_.empty())
                problem_ = where_ + ": a value that is not a finite number cannot be written back";
            std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
            return text;
        }
        // Tries 6 to 9 significant digits and stops at the first text that reads back identically.
        // 0.1f is done at 6 digits as "0.1"; 16777216 becomes 1.67772e+07 at 6 and 1.677722e+07 at
        // 7, both different floats, and is exact at 8.
        for (int digits = 6; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
            float back = 0.0f;
            // Compares bytes rather than values, because -0 == 0 holds for floats and a lost sign
            // would go unnoticed.
            if (ReadFloat(text, back) == ValueRead::kOk &&
                std::memcmp(&back, &value, sizeof value) == 0) {
                break;
            }
        }
        return text;
    }
    void Entry(const char* type, const char* name, const std::string& values) {
        // The widths fit the longest type and name in use, "INTEGERS" and the 18 letters of
        // "HorizontalCellSize", so the equals signs line up.
        std::fprintf(out_, "  %-9s %-18s = %s\n", type, name, values.c_str());
    }

    // Borrowed from the caller; it is neither flushed nor closed here.
    FILE* out_;
    std::string where_;
    std::string problem_;
};

// ---- reading ----

// The entries of one block, each taken once, with located errors.
class BlockReader {
public:
    // Keeps references to both arguments, so the block and the error string must outlive the
    // reader.
    BlockReader(const SourceBlock& block, std::string& error) : block_(block), error_(error) {}

    // Every entry of the block, in order; `read` answers false after an error.
    template <typename Read>
    bool Each(Read&& read) {
        // Walks the entries in source order and sets entry_ before each call of `read`. The
        // helpers below work on that current entry, so they may be called only from inside the
        // callback. An entry that is missing is no error here: its field keeps the value it had.
        std::set<std::string> seen;
        for (const SourceEntry& entry : block_.entries) {
            entry_ = &entry;
            // Refused before `read` sees it, so a second setting cannot silently replace the
            // first; the error carries the line of the repeat.
            if (!seen.insert(entry.name).second) return Fail("'" + entry.name + "' is set twice");
            if (!read(entry)) return false;
        }
        return true;
    }

    // Returns false so that callers can write `return Fail(...)`. The location is the current
    // entry's line, or the block's own line while no entry has been reached.
    bool Fail(const std::string& message) {
        error_ = SourceAt(block_.file, entry_ ? entry_->line : block_.line, message);
        return false;
    }
    bool Type(const char* type) {
        if (entry_->type == type) return true;
        return Fail("'" + entry_->name + "' is written " + type + ", not " + entry_->type);
    }
    // Besides checking the format, this guards the indexing in Integer and Float, which do not
    // test `i` against the number of values themselves.
    bool Count(size_t count) {
        if (entry_->values.size() == count) return true;
        return Fail("'" + entry_->name + "' takes " + std::to_string(count) + " value" +
                    (count == 1 ? "" : "s") + ", not " + std::to_string(entry_->values.size()));
    }
    // The bounds are inclusive and 64 bits wide, so they can be given straight from a 64-bit cell
    // count. `out` is assigned only on success.
    bool Integer(size_t i, int64_t low, int64_t high, int64_t& out) {
        int32_t value = 0;
        const std::string& token = entry_->values[i];
        const ValueRead read = ReadInteger(token, value);
        if (read == ValueRead::kWrongKind)
            return Fail("'" + entry_->name + "': '" + token + "' is not an integer");
        // A number too large for 32 bits fails the first test and gets the same range message as
        // one outside the bounds. With three cells, a link to 3 reads "'Links': 3 lies outside 0
        // to 2".
        if (read != ValueRead::kOk || value < low || value > high) {
            return Fail("'" + entry_->name + "': " + token + " lies outside " +
                        std::to_string(low) + " to " + std::to_string(high));
        }
        out = value;
        return true;
    }
    bool Float(size_t i, float& out) {
        const std::string& token = entry_->values[i];
        const ValueRead read = ReadFloat(token, out);
        if (read == ValueRead::kWrongKind)
            return Fail("'" + entry_->name + "': '" + token + "' is not a number");
        if (read != ValueRead::kOk)
            return Fail("'" + entry_->name + "': '" + token + "' is out of range for a float");
        return true;
    }
    // One integer entry.
    bool OneInteger(int64_t low, int64_t high, int64_t& out) {
        // The && order matters: the count is checked before value 0 is touched, and the first
        // failing step leaves its own message in the error.
        return Type("INTEGER") && Count(1) && Integer(0, low, high, out);
    }
    bool OneFloat(float& out) { return Type("FLOAT") && Count(1) && Float(0, out); }
    bool FourFloats(Vec4& out) {
        if (!Type("FLOATS") || !Count(4)) return false;
        return Float(0, out.x) && Float(1, out.y) && Float(2, out.z) && Float(3, out.w);
    }

private:
    const SourceBlock& block_;
    std::string& error_;
    // Null until Each reaches the first entry; afterwards it points into the block's entries.
    const SourceEntry* entry_ = nullptr;
};

// Fills `file` entry by entry, so it may be partly changed when this fails; ReadPathText passes a
// local object for that reason. Version is required, while other absent entries leave the defaults
// of PathFile. An unknown name is an error, which catches misspellings.
bool ReadHeader(const SourceBlock& block, PathFile& file, std::string& error) {
    BlockReader in(block, error);
    bool hasVersion = false;
    const bool ok = in.Each([&](const SourceEntry& entry) {
        const std::string& name = entry.name;
        int64_t value = 0;
        if (name == "Version") {
            // A plain range check is enough, since the two versions are neighbouring numbers with
            // nothing between them.
            if (!in.OneInteger(PathFile::kVersion1001, PathFile::kVersion1002, value)) return false;
            file.version = static_cast<int32_t>(value);
            hasVersion = true;
            return true;
        }
        if (name == "FileWord") {
            if (!in.OneInteger(INT32_MIN, INT32_MAX, value)) return false;
            file.fileWord = static_cast<int32_t>(value);
            return true;
        }
        if (name == "VerticalCellSize") return in.OneFloat(file.verticalCellSize);
        if (name == "HorizontalCellSize") return in.OneFloat(file.horizontalCellSize);
        if (name == "Origin") return in.FourFloats(file.origin);
        if (name == "FileVector1") return in.FourFloats(file.fileVectors[0]);
        if (name == "FileVector2") return in.FourFloats(file.fileVectors[1]);
        return in.Fail("'" + name + "' is not an entry of the 'pathgrid' block");
    });
    if (!ok) return false;
    if (!hasVersion) {
        error = SourceAt(block.file, block.line, "the 'pathgrid' block has no 'Version'");
        return false;
    }
    return true;
}

// Reads one cell against the header's version and the total number of cells. Because that total is
// known before the first cell is read, a link may point forward to a cell further down the text.
bool ReadCell(const SourceBlock& block, int32_t version, int64_t cellCount, PathFileCell& cell,
              std::string& error) {
    BlockReader in(block, error);
    // Links and Costs are gathered apart and joined after the loop, so they may appear in either
    // order within the block.
    std::vector<int32_t> targets;
    std::vector<PathFileLink> costs;
    int costLine = 0;
    const bool ok = in.Each([&](const SourceEntry& entry) {
        const std::string& name = entry.name;
        int64_t value = 0;
        if (name == "Flags") {
            if (!in.OneInteger(0, 255, value)) return false;
            cell.flags = static_cast<uint8_t>(value);
            return true;
        }
        if (name == "Cell") {
            if (!in.Type("INTEGERS") || !in.Count(3)) return false;
            int64_t xyz[3] = {0, 0, 0};
            // Each coordinate is held to the 16-bit range first, so the narrowing casts below
            // cannot change a value: 32768 is refused instead of turning negative.
            for (size_t i = 0; i < 3; ++i) {
                if (!in.Integer(i, INT16_MIN, INT16_MAX, xyz[i])) return false;
            }
            cell.x = static_cast<int16_t>(xyz[0]);
            cell.y = static_cast<int16_t>(xyz[1]);
            cell.z = static_cast<int16_t>(xyz[2]);
            return true;
        }
        if (name == "Carried") return in.OneFloat(cell.carried);
        if (name == "Radius") return in.OneFloat(cell.radius);
        if (name == "Centre") return in.FourFloats(cell.centre);
        if (name == "CarriedVector") {
            // An error rather than a silent drop, because the value would otherwise vanish from
            // the written grid. PrintPathText leaves the entry out for version 1001 too.
            if (version != PathFile::kVersion1002)
                return in.Fail("a version 1001 grid stores no 'CarriedVector'");
            return in.FourFloats(cell.carriedVector);
        }
        if (name == "Links") {
            if (!in.Type("INTEGERS")) return false;
            if (entry.values.size() > static_cast<size_t>(kPathMaxLinks))
                return in.Fail("more than 32767 links");
            targets.resize(entry.values.size());
            for (size_t i = 0; i < targets.size(); ++i) {
                // A target is a cell's position from 0, so the highest one allowed is cellCount -
                // 1. The cell being read counts as well, so cellCount is at least 1 here.
                if (!in.Integer(i, 0, cellCount - 1, value)) return false;
                targets[i] = static_cast<int32_t>(value);
            }
            return true;
        }
        if (name == "Costs") {
            // Remembered so that a mismatch found after the loop can still be reported at the
            // Costs line.
            costLine = entry.line;
            const bool v1001 = version == PathFile::kVersion1001;
            // Version 1001 stores its costs as floats; 1002 as bytes.
            if (!in.Type(v1001 ? "FLOATS" : "INTEGERS")) return false;
            if (entry.values.size() > static_cast<size_t>(kPathMaxLinks))
                return in.Fail("more than 32767 costs");
            costs.resize(entry.values.size());
            for (size_t i = 0; i < costs.size(); ++i) {
                if (v1001) {
                    if (!in.Float(i, costs[i].fileCost)) return false;
                    // Both forms are kept: the float as the text gives it and the byte derived
                    // from it. Version 1002 text supplies the byte directly.
                    costs[i].cost = PathLinkCostByte(costs[i].fileCost);
                } else {
                    if (!in.Integer(i, 0, 255, value)) return false;
                    costs[i].cost = static_cast<uint8_t>(value);
                }
            }
            return true;
        }
        return in.Fail("'" + name + "' is not an entry of a 'cell' block");
    });
    if (!ok) return false;
    // Links and costs pair up by position, so their numbers must agree. A cell with neither entry
    // passes as 0 and 0 and has no links; one with Links alone is reported at the block's line.
    if (costs.size() != targets.size()) {
        error = SourceAt(block.file, costLine != 0 ? costLine : block.line,
                         "cell " + block.name + " has " + std::to_string(targets.size()) +
                             " links and " + std::to_string(costs.size()) + " costs");
        return false;
    }
    // The costs become the link list and the targets are filled in by position. With Links = 1 2
    // and Costs = 10 255, the first link goes to cell 1 at cost 10 and the second to cell 2 at
    // cost 255.
    cell.links = std::move(costs);
    for (size_t i = 0; i < targets.size(); ++i)
        cell.links[i].target = targets[i];
    return true;
}

// Answers 0 only when the whole file went into the text. The checks after printing give status 1
// although the text is already on standard output, so a script has to look at the status and not
// just at the output.
int PrintGrid(const char* path) {
    WFile stream;
    // Cleared so that an error left by an earlier call is not reported for this one; if opening
    // fails without setting it, the message falls back to ENOENT.
    errno = 0;
    if (stream.Open(path, WFileBase::kModeRead) != 0) {
        std::fprintf(stderr, "dbtool path: cannot read '%s': %s\n", path,
                     std::strerror(errno != 0 ? errno : ENOENT));
        return 1;
    }
    PathFile file;
    PathFileReport report;
    const int32_t result = ReadPathFile(stream, file, &report);
    // Closed before the result is examined, so the failing path needs no close of its own.
    stream.Close();
    if (result != kPathFileRead) {
        std::fprintf(stderr, "dbtool path: %s: %s\n", path,
                     result == kPathFileBadVersion
                         ? "not a path grid file (the version is neither 1001 nor 1002)"
                         : report.problem.c_str());
        return 1;
    }
    std::string problem;
    const bool whole = PrintPathText(stdout, file, problem);
    // Flushed before anything goes to standard error, which also brings out write failures that
    // buffering had held back, such as a full disk.
    if (std::fflush(stdout) != 0) return 1;
    if (!whole) {
        std::fprintf(stderr, "dbtool path: %s: %s\n", path, problem.c_str());
        return 1;
    }
    // The text shows such a cell without links, so writing it back would not restore the original
    // count. That is why the status is 1 even though the printing succeeded.
    if (report.negativeLinkCounts != 0) {
        std::fprintf(stderr,
                     "dbtool path: %s: %zu cells have a negative link count (read as no links); "
                     "the text writes them with none\n",
                     path, report.negativeLinkCounts);
        return 1;
    }
    // Same reasoning: the extra bytes have no place in the text and would be lost on the way back.
    if (report.trailingBytes != 0) {
        std::fprintf(stderr,
                     "dbtool path: %s: %zu bytes after the last cell are not printed (the game "
                     "ignores them)\n",
                     path, report.trailingBytes);
        return 1;
    }
    return 0;
}

// Builds the complete file in memory before the target is touched, so a faulty text leaves an
// existing target as it was. A `version` of 0 means keep the one in the header.
int WriteGrid(const char* source, const char* target, int32_t version) {
    // Done before any reading or writing, so that naming the same file twice cannot replace the
    // source text with the grid made from it.
    const std::string input = InputThatIsOutput(target, {source});
    if (!input.empty()) {
        std::fprintf(stderr, "dbtool path: %s\n", OutputIsInputMessage(target, input).c_str());
        return 1;
    }
    PathFile file;
    std::string error;
    if (!ReadPathText(source, file, error)) {
        std::fprintf(stderr, "dbtool path: %s\n", error.c_str());
        return 1;
    }
    // Applied after the text is read, not before: the header's own version decides whether Costs
    // are floats or integers and whether CarriedVector may appear.
    if (version != 0) file.version = version;
    std::vector<uint8_t> bytes;
    if (!WritePathFile(file, bytes, &error)) {
        std::fprintf(stderr, "dbtool path: %s: %s\n", source, error.c_str());
        return 1;
    }
    std::string writeError;
    const bool written = WriteFileByRename(
        target,
        [&](const char* temporary) {
            FileStream out(temporary, true);
            const bool all = out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
            // Close comes first in the expression so that it runs even after a failed write; its
            // own result counts too, since buffered data may fail only then.
            return out.Close() && all;
        },
        &writeError);
    if (!written) {
        std::fprintf(stderr, "dbtool path: %s\n", writeError.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Prints all blocks even after meeting a number that is not finite, and then answers false with
// the first such place in `problem`. The output is therefore complete in shape but cannot be read
// back in that case.
bool PrintPathText(FILE* out, const PathFile& file, std::string& problem) {
    Printer print(out);
    print.Where("the header");
    print.Begin(kHeaderKind, kHeaderName);
    print.Integer("Version", file.version);
    print.Integer("FileWord", file.fileWord);
    print.Float("VerticalCellSize", file.verticalCellSize);
    print.Float("HorizontalCellSize", file.horizontalCellSize);
    print.Vector("Origin", file.origin);
    print.Vector("FileVector1", file.fileVectors[0]);
    print.Vector("FileVector2", file.fileVectors[1]);
    print.End();
    const bool v1002 = file.version == PathFile::kVersion1002;
    for (size_t i = 0; i < file.cells.size(); ++i) {
        const PathFileCell& cell = file.cells[i];
        // The position in the list serves as both the block's name and the place in messages;
        // ReadPathText insists on the same numbering.
        print.Where("cell " + std::to_string(i));
        print.Begin(kCellKind, std::to_string(i));
        print.Integer("Flags", cell.flags);
        print.Integers("Cell", {cell.x, cell.y, cell.z});
        print.Float("Carried", cell.carried);
        print.Float("Radius", cell.radius);
        print.Vector("Centre", cell.centre);
        if (v1002) print.Vector("CarriedVector", cell.carriedVector);
        // A cell without links gets neither entry, and ReadCell takes the absence of both as an
        // empty list.
        if (!cell.links.empty()) {
            std::vector<int64_t> targets;
            targets.reserve(cell.links.size());
            for (const PathFileLink& link : cell.links)
                targets.push_back(link.target);
            print.Integers("Links", targets);
            if (v1002) {
                std::vector<int64_t> costs;
                costs.reserve(cell.links.size());
                for (const PathFileLink& link : cell.links)
                    costs.push_back(link.cost);
                print.Integers("Costs", costs);
            } else {
                // Version 1001 prints the stored float and not the byte derived from it, since the
                // byte could not give the original float back.
                std::vector<float> costs;
                costs.reserve(cell.links.size());
                for (const PathFileLink& link : cell.links)
                    costs.push_back(link.fileCost);
                print.Floats("Costs", costs);
            }
        }
        print.End();
    }
    problem = print.Problem();
    return problem.empty();
}

// Works on a local PathFile and hands it over only after the last check, so `file` is untouched
// when this answers false.
bool ReadPathText(const std::string& path, PathFile& file, std::string& error) {
    SourceIncludes includes;
    // Include lines are not followed, so the grid comes from this one text.
    includes.follow = false;
    std::vector<SourceBlock> blocks;
    std::vector<std::string> warnings;
    if (!ReadSourceBlocks(path, includes, blocks, error, warnings)) return false;
    if (blocks.empty() || blocks[0].kind != kHeaderKind) {
        error = SourceAt(path, blocks.empty() ? 1 : blocks[0].line,
                         "the text starts with the 'pathgrid' block");
        return false;
    }
    PathFile read;
    if (!ReadHeader(blocks[0], read, error)) return false;
    // All blocks after the header count as cells here; the loop below checks that they really are.
    const auto cellCount = static_cast<int64_t>(blocks.size() - 1);
    if (cellCount > INT32_MAX) {
        error = path + ": more cells than a grid file can count";
        return false;
    }
    read.cells.resize(static_cast<size_t>(cellCount));
    for (int64_t i = 0; i < cellCount; ++i) {
        const SourceBlock& block = blocks[static_cast<size_t>(i + 1)];
        // Links refer to cells by position, so a missing, repeated or swapped block would shift
        // their meaning; it is refused at its own line. Names are compared as text, so "01" does
        // not pass for 1. A second header block fails here as well.
        if (block.kind != kCellKind || block.name != std::to_string(i)) {
            error = SourceAt(block.file, block.line,
                             "expected 'BEGIN cell " + std::to_string(i) +
                                 "' (cells are numbered " + "from 0 in order)");
            return false;
        }
        PathFileCell& cell = read.cells[static_cast<size_t>(i)];
        cell.index = static_cast<int32_t>(i);
        if (!ReadCell(block, read.version, cellCount, cell, error)) return false;
    }
    std::string problem;
    // Runs once all the cells are in place, on the grid as a whole; its message is given with the
    // path alone, without a line.
    if (!ValidatePathFile(read, &problem)) {
        error = path + ": " + problem;
        return false;
    }
    file = std::move(read);
    return true;
}

const char* PathCommandHelp() {
    return kHelp;
}

// One argument prints, two write in the header's version, and four with --version write in the
// given one. Anything else, including three arguments or a different third word, leaves `version`
// at 0 and ends in the help text with status 2.
int RunPathCommand(int argc, char** argv) {
    if (argc == 1) return PrintGrid(argv[0]);
    int32_t version = 0;
    if (argc == 4 && std::strcmp(argv[2], "--version") == 0) {
        if (std::strcmp(argv[3], "1001") == 0) version = PathFile::kVersion1001;
        if (std::strcmp(argv[3], "1002") == 0) version = PathFile::kVersion1002;
        // Still 0 means neither known version matched; this gets its own message because the shape
        // of the command was right.
        if (version == 0) {
            std::fprintf(stderr, "dbtool path: unknown grid version '%s' (1001 or 1002)\n",
                         argv[3]);
            return 2;
        }
    }
    if (argc == 2 || version != 0) return WriteGrid(argv[0], argv[1], version);
    std::fputs(kHelp, stderr);
    return 2;
}
