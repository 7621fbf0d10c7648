/*
 * Builds compiled script files in memory, loads them through a real file and compares the
 * resulting trees with what was written. WriteTovelBin lays out a whole program in the fixed order
 * of the format, while HeaderUpToCommands and NestedClaims produce partial or deliberately
 * overclaiming input. LoadBytes passes the bytes through WriteFile to the program's loader, after
 * which MatchesTree or IsDeepCopy can walk the trees and report the first difference.
 */
#include "tovelbin_writer.h"

#include "testing/bytes.h"

namespace script_test {

namespace {

using test_support::Bytes;

// The length prefix has 16 bits, unlike the 32-bit counts of the tables, so a name can be at most
// 65535 bytes long.
void Name(Bytes& out, const std::string& name) {
    out.U16(static_cast<uint32_t>(name.size())).Raw(name);
}

void Names(Bytes& out, const std::vector<std::string>& names) {
    out.U32(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names)
        Name(out, name);
}

void Entries(Bytes& out, const std::vector<uint64_t>& entries) {
    out.U32(static_cast<uint32_t>(entries.size()));
    for (uint64_t entry : entries)
        out.U32(static_cast<uint32_t>(entry)).U32(static_cast<uint32_t>(entry >> 32));
}

// Writes a node before its children, depth first. The head takes 12 bytes, or 16 with the line,
// and a leaf still writes its child count of 0.
void WriteNode(Bytes& out, const Node& node, bool debug) {
    out.U16(node.kind).U16(node.info).I32(node.value);
    if (debug) out.I32(node.line);
    out.U32(static_cast<uint32_t>(node.children.size()));
    for (const Node& child : node.children)
        WriteNode(out, child, debug);
}

}  // namespace

std::vector<uint8_t> WriteTovelBin(const Program& program) {
    // Any nonzero flag turns on the line in every node as well as the two tables at the end; the
    // flag itself is written unchanged.
    const bool debug = program.debug != 0;
    Bytes out;
    out.Raw("TovelBin").U32(program.version).U32(program.debug);
    Names(out, program.names);
    Names(out, program.types);
    out.U32(static_cast<uint32_t>(program.functions.size()));
    for (const Function& function : program.functions) {
        out.U32(function.flags);
        Name(out, function.name);
        Entries(out, function.entries);
    }
    out.U32(static_cast<uint32_t>(program.commands.size()));
    for (const Command& command : program.commands) {
        Name(out, command.name);
        WriteNode(out, command.body, debug);
    }
    if (debug) {
        Names(out, program.debugNames);
        Entries(out, program.debugEntries);
    }
    return out.data;
}

std::vector<uint8_t> HeaderUpToCommands(uint32_t commandCount) {
    return Bytes().Raw("TovelBin").U32(1000).U32(0).U32(0).U32(0).U32(0).U32(commandCount).data;
}

// The header takes 32 bytes and the command name 3, so size must be at least 35 + 12 * depth or
// the unsigned subtraction wraps. With size 1235 and depth 2, the first node has 1188 bytes after
// its head and claims 99 children; the second has 1176 and claims 98. Each claim fits alone, but
// the first node's other 98 children already need those 1176 bytes.
std::vector<uint8_t> NestedClaims(size_t size, int depth) {
    Bytes bytes;
    bytes.Raw(HeaderUpToCommands(1)).U16(1).Raw("C");
    // Size of a node head without debug data: two 16-bit fields, the value and the child count.
    constexpr size_t kHead = 12;
    for (int level = 0; level < depth; ++level) {
        const size_t after = size - (bytes.data.size() + kHead);
        bytes.U16(0).U16(0).I32(0).U32(static_cast<uint32_t>(after / kHead));
    }
    // The added bytes are zeros, and twelve of them read as a node without children.
    bytes.data.resize(size);
    return bytes.data;
}

testing::AssertionResult MatchesTree(const SScriptNode& loaded, const Node& written, bool debug) {
    const int32_t line = debug ? written.line : -1;
    if (loaded.kind != written.kind || loaded.info != written.info ||
        loaded.value != written.value || loaded.line != line) {
        return testing::AssertionFailure()
               << "node {" << loaded.kind << ", " << loaded.info << ", " << loaded.value << ", "
               << loaded.line << "} where {" << written.kind << ", " << written.info << ", "
               << written.value << ", " << line << "} was written";
    }
    // Must come before the loop, which indexes both child lists by the loaded count.
    if (loaded.children.Count() != static_cast<int>(written.children.size())) {
        return testing::AssertionFailure() << "node of value " << written.value << " has "
                                           << loaded.children.Count() << " children";
    }
    for (int i = 0; i < loaded.children.Count(); ++i) {
        testing::AssertionResult child =
            MatchesTree(loaded.children[i], written.children[i], debug);
        if (!child) return child;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult IsDeepCopy(const SScriptNode& copy, const SScriptNode& original) {
    if (copy.kind != original.kind || copy.info != original.info || copy.value != original.value ||
        copy.line != original.line || copy.children.Count() != original.children.Count()) {
        return testing::AssertionFailure() << "node of value " << original.value << " differs";
    }
    // Empty lists are exempt, since two of them may give the same pointer without sharing any
    // children.
    if (!original.children.IsEmpty() && copy.children.Data() == original.children.Data()) {
        return testing::AssertionFailure() << "children shared at value " << original.value;
    }
    for (int i = 0; i < copy.children.Count(); ++i) {
        testing::AssertionResult child = IsDeepCopy(copy.children[i], original.children[i]);
        if (!child) return child;
    }
    return testing::AssertionSuccess();
}

std::string WriteFile(const test_support::TempFolder& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
    // Built from a range rather than a C string, so zero bytes inside the data are kept.
    return folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

int LoadBytes(const test_support::TempFolder& folder, const std::vector<uint8_t>& bytes,
              SScriptProgram& program) {
    // Every call uses this one name, so use WriteFile with another name for a file that must
    // outlast the next load in the same folder.
    const std::string path = WriteFile(folder, "load.tbin", bytes);
    WFile file(path.c_str(), WFileBase::kModeRead);
    return program.Load(file);
}

}  // namespace script_test
