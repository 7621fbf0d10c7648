#include "scene/script_program.h"

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/plugin_mng.h"
#include "foundation/wfile_base.h"
#include "scene/script_mng.h"

namespace {

constexpr char kMagic[8] = {'T', 'o', 'v', 'e', 'l', 'B', 'i', 'n'};
constexpr const char* kBuiltInTypes[] = {"void", "int", "float", "string", "function", "thread"};
// Types a file's type table does not list: the first four built-ins.
constexpr int kFixedTypes = 4;

// Smallest stored sizes, for checking a count against the bytes left.
constexpr int64_t kNameMinBytes = 2;
constexpr int64_t kEntryBytes = 8;
constexpr int64_t kFunctionMinBytes = 4 + kNameMinBytes + 4;
constexpr int64_t kNodeMinBytes = 2 + 2 + 4 + 4;
constexpr int64_t kLineBytes = 4;

// Reads the program's stream and keeps count of the bytes still to come, so that
// every count and length can be checked before it is used. A read never goes past
// the stream's end as it was when loading began.
class BoundedReader final : public WFileBase {
public:
    BoundedReader(WFileBase& stream, int64_t left) : stream_(stream), left_(left) {}

    int64_t Left() const { return left_; }
    // Whether count items of at least itemBytes each can still follow.
    bool Holds(uint32_t count, int64_t itemBytes) const {
        return static_cast<int64_t>(count) * itemBytes <= left_;
    }

    bool ReadExact(void* bytes, int64_t n) {
        if (n < 0 || n > left_) return false;
        return Read(bytes, static_cast<int32_t>(n)) == n;
    }
    bool U16(uint16_t& value) {
        uint8_t b[2];
        if (!ReadExact(b, 2)) return false;
        value = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool U32(uint32_t& value) {
        uint8_t b[4];
        if (!ReadExact(b, 4)) return false;
        value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    bool I32(int32_t& value) {
        uint32_t bits = 0;
        if (!U32(bits)) return false;
        value = static_cast<int32_t>(bits);
        return true;
    }
    // A name string; its length must lie in 0 to 511 and within the bytes left.
    bool Name(Symbol& name) { return name.Read(*this) == 0; }
    // count 8-byte records into the array, sized exactly; count is checked first.
    bool Entries(DynArray<SScriptEntry>& entries, uint32_t count) {
        if (!Holds(count, kEntryBytes)) return false;
        entries.Release();
        entries.Resize(static_cast<int>(count));
        return ReadExact(entries.Data(), kEntryBytes * count);
    }

    // WFileBase: reads are cut at the bytes left; nothing else is offered.
    int32_t Read(void* bytes, int32_t n) override {
        if (n <= 0) return 0;
        const int32_t wanted = n > left_ ? static_cast<int32_t>(left_) : n;
        if (wanted == 0) return 0;
        const int32_t got = stream_.Read(bytes, wanted);
        if (got <= 0) {
            left_ = 0;  // a failing stream ends here
            return 0;
        }
        left_ -= got;
        return got;
    }
    int32_t Open(const char*, int32_t) override { return 1; }
    int32_t Close() override { return 1; }
    bool IsOpen() override { return stream_.IsOpen(); }
    int32_t Write(const void*, int32_t) override { return -1; }

private:
    WFileBase& stream_;
    int64_t left_;
};

// Reads a node's own fields and sizes its children. `owed` is the smallest size of
// everything announced and not yet read (this node included, and what follows the
// tree); the node's children must fit in the bytes left beside what the rest still
// owes, so that nothing is allocated beyond what the rest of the file can hold.
bool ReadNodeHead(BoundedReader& in, bool debug, int64_t& owed, SScriptNode& node) {
    const int64_t nodeBytes = kNodeMinBytes + (debug ? kLineBytes : 0);
    int32_t value = 0;
    uint32_t childCount = 0;
    if (!in.U16(node.kind) || !in.U16(node.info) || !in.I32(value)) return false;
    node.value = value;
    if (debug && !in.I32(node.line)) return false;
    if (!in.U32(childCount)) return false;
    owed -= nodeBytes;
    const int64_t children = static_cast<int64_t>(childCount) * nodeBytes;
    if (owed < 0 || children > in.Left() - owed) return false;
    owed += children;
    node.children.Resize(static_cast<int>(childCount));
    return true;
}

// Reads a code tree depth first without recursion; at most kMaxNodeDepth levels.
// `after` is the smallest size of what the file still owes after the tree.
bool ReadTree(BoundedReader& in, bool debug, int64_t after, SScriptNode& root) {
    int64_t owed = after + kNodeMinBytes + (debug ? kLineBytes : 0);
    if (!ReadNodeHead(in, debug, owed, root)) return false;
    struct Open {
        SScriptNode* node;
        int next;
    };
    std::vector<Open> path;
    path.push_back({&root, 0});
    while (!path.empty()) {
        Open& top = path.back();
        if (top.next == top.node->children.Count()) {
            path.pop_back();
            continue;
        }
        SScriptNode& child = top.node->children[top.next++];
        // The child's level is the number of its ancestors plus one.
        if (static_cast<int>(path.size()) + 1 > SScriptProgram::kMaxNodeDepth) return false;
        if (!ReadNodeHead(in, debug, owed, child)) return false;
        if (!child.children.IsEmpty()) path.push_back({&child, 0});
    }
    return true;
}

// Reads count names into the array, sized exactly; count is checked first.
bool ReadNames(BoundedReader& in, DynArray<Symbol>& names, int first, uint32_t count) {
    if (!in.Holds(count, kNameMinBytes)) return false;
    names.Resize(first + static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) {
        if (!in.Name(names[first + static_cast<int>(i)])) return false;
    }
    return true;
}

int ReadTables(BoundedReader& in, SScriptProgram& program) {
    constexpr int kDamaged = SScriptProgram::kLoadDamaged;
    uint32_t debugFlag = 0;
    uint32_t count = 0;
    if (!in.U32(debugFlag)) return kDamaged;
    const bool debug = debugFlag != 0;

    program.names.Release();
    if (!in.U32(count) || !ReadNames(in, program.names, 0, count)) return kDamaged;

    if (!in.U32(count) || !in.Holds(count, kNameMinBytes)) return kDamaged;
    // Built-ins past the first four go; the file's names follow them.
    program.types.Resize(kFixedTypes);
    if (!ReadNames(in, program.types, kFixedTypes, count)) return kDamaged;

    program.functions.Release();
    if (!in.U32(count) || !in.Holds(count, kFunctionMinBytes)) return kDamaged;
    program.functions.Resize(static_cast<int>(count));
    for (SScriptFunction& function : program.functions) {
        uint32_t entryCount = 0;
        if (!in.U32(function.flags) || !in.Name(function.name) || !in.U32(entryCount) ||
            !in.Entries(function.entries, entryCount)) {
            return kDamaged;
        }
    }

    const int64_t commandBytes = kNameMinBytes + kNodeMinBytes + (debug ? kLineBytes : 0);
    if (!in.U32(count) || !in.Holds(count, commandBytes)) return kDamaged;
    program.commands.Release();
    program.commands.Resize(static_cast<int>(count));
    for (int i = 0; i < program.commands.Count(); ++i) {
        // The commands after this one still owe their smallest size.
        const int64_t after = static_cast<int64_t>(program.commands.Count() - 1 - i) * commandBytes;
        SScriptCommand& command = program.commands[i];
        if (!in.Name(command.name) || !ReadTree(in, debug, after, command.body)) return kDamaged;
    }

    if (debug) {
        program.debugNames.Release();
        if (!in.U32(count) || !ReadNames(in, program.debugNames, 0, count)) return kDamaged;
        if (!in.U32(count) || !in.Entries(program.debugEntries, count)) return kDamaged;
    }
    return SScriptProgram::kLoadOk;
}

}  // namespace

// ---------------------------------------------------------------------------
// SScriptNode

SScriptNode::SScriptNode(const SScriptNode& other)
    : kind(other.kind), info(other.info), value(other.value), line(other.line) {
    if (other.children.IsEmpty()) return;
    // Each pair is a source node whose children still have to be copied into its
    // copy. A copy's child array is sized once and never changes afterwards, so the
    // pointers into it stay valid.
    std::vector<std::pair<const SScriptNode*, SScriptNode*>> pending;
    pending.emplace_back(&other, this);
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        const int count = source->children.Count();
        copy->children.Resize(count);
        for (int i = 0; i < count; ++i) {
            const SScriptNode& from = source->children[i];
            SScriptNode& to = copy->children[i];
            to.kind = from.kind;
            to.info = from.info;
            to.value = from.value;
            to.line = from.line;
            if (!from.children.IsEmpty()) pending.emplace_back(&from, &to);
        }
    }
}

SScriptNode::SScriptNode(SScriptNode&& other) noexcept
    : kind(other.kind),
      info(other.info),
      value(other.value),
      children(std::move(other.children)),
      line(other.line) {}

SScriptNode& SScriptNode::operator=(const SScriptNode& other) {
    if (this != &other) *this = SScriptNode(other);
    return *this;
}

SScriptNode& SScriptNode::operator=(SScriptNode&& other) noexcept {
    if (this == &other) return *this;
    // The other node may be one of this node's descendants: take it over before the
    // old children go.
    DynArray<SScriptNode> taken(std::move(other.children));
    kind = other.kind;
    info = other.info;
    value = other.value;
    line = other.line;
    ClearChildren();
    children = std::move(taken);
    return *this;
}

SScriptNode::~SScriptNode() {
    ClearChildren();
}

void SScriptNode::ClearChildren() {
    if (children.IsEmpty()) {
        children.Release();
        return;
    }
    // Child lists are detached from their nodes before the nodes go, so no node
    // is destroyed while it still has children: no recursion at any depth.
    std::vector<DynArray<SScriptNode>> pending;
    pending.push_back(std::move(children));
    while (!pending.empty()) {
        DynArray<SScriptNode> list(std::move(pending.back()));
        pending.pop_back();
        for (SScriptNode& node : list) {
            if (!node.children.IsEmpty()) pending.push_back(std::move(node.children));
        }
    }
}

// ---------------------------------------------------------------------------
// SScriptProgram

SScriptProgram::SScriptProgram() {
    for (const char* type : kBuiltInTypes)
        types.Add(Symbol(type));
}

int SScriptProgram::Load(WFileBase& stream) {
    name = Symbol(stream.GetName());

    char magic[sizeof(kMagic)];
    if (stream.Read(magic, sizeof(magic)) != static_cast<int32_t>(sizeof(magic)) ||
        std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
        return kLoadBadMagic;
    }
    uint8_t versionBytes[4];
    if (stream.Read(versionBytes, 4) != 4) return kLoadBadVersion;
    const uint32_t version =
        static_cast<uint32_t>(versionBytes[0]) | static_cast<uint32_t>(versionBytes[1]) << 8 |
        static_cast<uint32_t>(versionBytes[2]) << 16 | static_cast<uint32_t>(versionBytes[3]) << 24;
    if (version != kVersion) return kLoadBadVersion;

    // The rest is read only within the bytes the stream says it still has.
    const int32_t size = stream.GetSize();
    const int32_t position = stream.Tell();
    if (size < 0 || position < 0 || position > size) return kLoadDamaged;
    BoundedReader in(stream, static_cast<int64_t>(size) - position);
    return ReadTables(in, *this);
}

const SScriptCommand* SScriptProgram::FindCommand(const Symbol& wanted) const {
    for (const SScriptCommand& command : commands) {
        if (command.name == wanted) return &command;
    }
    return nullptr;
}

const SScriptCommand* SScriptProgram::FindCommand(const char* wanted) const {
    return FindCommand(Symbol(wanted));
}

int SScriptProgram::FindType(const Symbol& wanted) const {
    return types.IndexOf(wanted);
}

int SScriptProgram::FindType(const char* wanted) const {
    return FindType(Symbol(wanted));
}

int SScriptProgram::AddType(const Symbol& wanted) {
    const int index = FindType(wanted);
    if (index != -1) return index;
    types.Add(wanted);
    return types.Count() - 1;
}

int SScriptProgram::AddType(const char* wanted) {
    return AddType(Symbol(wanted));
}

// ---------------------------------------------------------------------------
// Native check

int ValidateNatives(const SScriptProgram& program) {
    return ValidateNatives(program, GlobalPluginMng());
}

int ValidateNatives(const SScriptProgram& program, APluginMng& registry) {
    static const Symbol kIf("if");
    int missing = 0;
    for (const SScriptFunction& function : program.functions) {
        if ((function.flags & SScriptFunction::kNative) == 0 || function.name == kIf) continue;
        WString className("SC");
        className += function.name.Text();
        if (registry.FindPluginFactory(className.Text(), "ScriptCommandPlugin") == nullptr) {
            ScriptLogPrintf("   function '%s' unregistered.", function.name.Text());
            ++missing;
        }
    }
    return missing;
}
