#pragma once
// Compiled scripts: the in-memory form of one "TovelBin" file, as the script compiler
// writes it. A program holds a name table, the type names, the declared functions
// (some implemented natively by plug-in command classes), the commands (named entry
// points, each a tree of nodes) and, from a debug build, the debug tables. This code
// stores, copies and frees the tables; what node kinds, infos, values and the 8-byte
// entries mean is the interpreter's business.
//
// File layout (little-endian; a name is a signed 16-bit length n, 0 to 511, and n bytes
// without terminator):
//   "TovelBin", u32 version 1000, u32 debug flag (not 0: debug data present),
//   names      u32 count, count names,
//   types      u32 count m, m names (type indices 4 to m + 3),
//   functions  u32 count, each: u32 flags, name, u32 entry count k, k x 8 bytes,
//   commands   u32 count, each: name, node,
//   debug only: u32 count, count names; u32 count n, n x 8 bytes.
// Node: u16 kind, u16 info, i32 value, i32 line (debug only), u32 child count c, then
// the c children, depth first.
//
// Every count and length is checked against the bytes left in the stream before
// anything is allocated for it (a node's child count against what is left beside the
// smallest size of the nodes and commands already announced and not yet read), and
// node nesting is limited, so a damaged file is refused with kLoadDamaged instead of
// reading past its end or taking more memory than a few times its size.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"

class APluginMng;
class WFileBase;

// An 8-byte record kept exactly as the file has it (function entries, debug entries).
struct SScriptEntry {
    uint8_t bytes[8] = {};
};

// A node of a command's code tree. Copies are deep; copying and destroying a tree
// work without recursion, so any depth is safe.
struct SScriptNode {
    SScriptNode() = default;
    SScriptNode(const SScriptNode& other);
    SScriptNode(SScriptNode&& other) noexcept;
    SScriptNode& operator=(const SScriptNode& other);
    SScriptNode& operator=(SScriptNode&& other) noexcept;
    ~SScriptNode();

    // Frees every descendant, leaving the node a leaf.
    void ClearChildren();

    uint16_t kind = 0xFFFF;
    uint16_t info = 0xFFFF;
    int32_t value = -1;
    DynArray<SScriptNode> children;
    // The source line from the debug data; -1 when the file has none.
    int32_t line = -1;
};

// A declared function; flag bit kNative marks one implemented by a plug-in class
// named "SC" + name under the plug-in name "ScriptCommandPlugin".
struct SScriptFunction {
    static constexpr uint32_t kNative = 16;

    uint32_t flags = 0;
    Symbol name;
    DynArray<SScriptEntry> entries;
};

// A named entry point and its code tree.
struct SScriptCommand {
    Symbol name;
    SScriptNode body;
};

class SScriptProgram {
public:
    // Results of Load.
    static constexpr int kLoadOk = 0;
    static constexpr int kLoadBadMagic = 1;
    static constexpr int kLoadBadVersion = 2;
    // A count or length past the end of the stream, a name length outside 0 to 511,
    // nodes nested deeper than kMaxNodeDepth, or a stream that cannot tell its size.
    static constexpr int kLoadDamaged = 3;

    static constexpr uint32_t kVersion = 1000;
    // Levels of nodes a command's tree may have (the root is level 1).
    static constexpr int kMaxNodeDepth = 256;

    // An empty program with the six built-in types "void", "int", "float", "string",
    // "function", "thread" at indices 0 to 5.
    SScriptProgram();
    SScriptProgram(const SScriptProgram&) = delete;
    SScriptProgram& operator=(const SScriptProgram&) = delete;

    // Reads one file from a stream opened for reading. The magic and version are
    // checked before any table is read. On a non-zero result the program is partly
    // filled and is meant to be discarded.
    int Load(WFileBase& stream);

    // The first command of that name (compared as symbols, so case counts), or null.
    const SScriptCommand* FindCommand(const Symbol& name) const;
    const SScriptCommand* FindCommand(const char* name) const;
    // The index of the type name, or -1.
    int FindType(const Symbol& name) const;
    int FindType(const char* name) const;
    // The index of the type name, appended when it was not there.
    int AddType(const Symbol& name);
    int AddType(const char* name);

    // The name of the stream the program was loaded from.
    Symbol name;
    DynArray<Symbol> names;
    DynArray<Symbol> types;
    DynArray<SScriptFunction> functions;
    DynArray<SScriptCommand> commands;
    DynArray<Symbol> debugNames;
    DynArray<SScriptEntry> debugEntries;
};

// The number of native functions (other than "if", which needs no class) without a
// command class "SC" + name registered under "ScriptCommandPlugin" in the registry;
// each one is written to the script log. 0 means the program can run.
int ValidateNatives(const SScriptProgram& program);
int ValidateNatives(const SScriptProgram& program, APluginMng& registry);
