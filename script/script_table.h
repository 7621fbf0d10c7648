#pragma once
// Script tables: the parsed form of a "Script" node, a text document of class
// "Script" in the database sources. Every block of the node is one event
// handler (the block kind is the event word, the block name the parameter,
// "VAR" for any parameter); every entry of a block is one command (type =
// keyword, name = sub-word, values = arguments, numbers stored as FLOAT and
// every other token as ATOM).
//
// Tables are parsed once and shared: the global cache and every host that
// lists a table hold it, and it lives while any of them does.

#include <cstdint>
#include <memory>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "script/script_value.h"

class TextDocument;

// One entry of a handler block: keyword (the entry type), sub-word (the entry
// name) and the arguments as stored values.
struct ScriptCommand {
    Atom keyword;
    Atom subWord;
    ScriptValueList values;
};

using ScriptCommandList = SharedArray<ScriptCommand, 8>;

struct ScriptHandler {
    Atom event;
    // -1 matches any parameter (the block name "VAR").
    Atom param;
    ScriptCommandList commands;

    // Fills the command list from the entries of the document's current block.
    void Parse(const TextDocument& document);
    // True when the handler takes this event and parameter.
    bool Matches(Atom event, Atom param) const;
};

using ScriptHandlerList = SharedArray<ScriptHandler, 8>;

struct ScriptTable {
    Atom nodeId;
    ScriptHandlerList handlers;

    // A table built from every block of the document, in block order.
    static std::shared_ptr<ScriptTable> Parse(Atom nodeId, TextDocument& document);
};

using ScriptTableRef = std::shared_ptr<ScriptTable>;
using ScriptTableList = SharedArray<ScriptTableRef, 8>;

// The global cache of parsed tables, searched by node id.
class ScriptTableCache {
public:
    // The cached table of the node; else the node's document of class "Script"
    // from the database sources is parsed and cached; null when no source
    // holds it.
    static ScriptTableRef FindOrParse(Atom nodeId);
    // Enters a parsed table (its node id set) in the cache; a table of the same
    // node cached before stays first and is the one found.
    static void Add(const ScriptTableRef& table);
    // The cached table of the node; null when it is not cached.
    static ScriptTableRef Find(Atom nodeId);
    // Releases every cached table; the nodes are parsed again on their next use
    // (hosts that still list a table keep it alive).
    static void Clear();
    // Number of cached tables.
    static int32_t Count();
};
