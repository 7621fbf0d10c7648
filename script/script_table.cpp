/*
 * Turns script documents into tables of handlers and commands and keeps them in one list for the
 * whole program. FindOrParse looks in that list first and parses the stored document only on a
 * miss, then adds the result. Tables are handed out as shared pointers, so clearing the list does
 * not destroy a table still held elsewhere.
 */
#include "script/script_table.h"

#include "database/storage.h"
#include "foundation/text_document.h"
#include "foundation/text_document_tokenizer.h"

namespace {

ScriptTableList& Cache() {
    static ScriptTableList cache;
    return cache;
}

// A number token is a FLOAT (integers too); every other token an ATOM.
ScriptValue ParseArgument(const SharedString& text) {
    // "12" becomes FLOAT 12.0; a word is interned, so later comparisons are between atoms and not
    // texts.
    bool isFloat = false;
    if (IsNumberText(text.CStr(), isFloat)) return ScriptValue::Float(TextToFloat(text.CStr()));
    return ScriptValue::FromAtom(AtomTable::InternString(text));
}

}  // namespace

void ScriptHandler::Parse(const TextDocument& document) {
    const int32_t count = document.GetEntryCount();
    commands.ResetSize(count);
    for (int32_t i = 0; i < count; ++i) {
        ScriptCommand& command = commands[i];
        command.keyword = document.GetEntryType(i);
        command.subWord = document.GetEntryName(i);
        const SharedStringArray texts = document.GetStringList(i);
        command.values.ResetSize(texts.Count());
        for (int32_t v = 0; v < texts.Count(); ++v)
            command.values[v] = ParseArgument(texts[v]);
    }
}

bool ScriptHandler::Matches(Atom wantedEvent, Atom wantedParam) const {
    // A negative param is the wildcard; the event must still be equal.
    return event == wantedEvent && (param == wantedParam || param < 0);
}

std::shared_ptr<ScriptTable> ScriptTable::Parse(Atom nodeId, TextDocument& document) {
    auto table = std::make_shared<ScriptTable>();
    table->nodeId = nodeId;
    // Rewinding makes the result independent of how far the document was read before.
    document.Rewind();
    Atom kind;
    Atom name;
    while (document.NextBlockHeader(kind, name)) {
        ScriptHandler* handler = table->handlers.AppendOne();
        handler->event = kind;
        handler->param = name.IsText("VAR") ? Atom() : name;
        // Reads the block whose header was just found, so it must run before the loop moves to the
        // next header.
        handler->Parse(document);
    }
    return table;
}

ScriptTableRef ScriptTableCache::Find(Atom nodeId) {
    // The first match wins, which is why an earlier table hides a later one of the same node.
    for (const ScriptTableRef& table : Cache()) {
        if (table && table->nodeId == nodeId) return table;
    }
    return nullptr;
}

ScriptTableRef ScriptTableCache::FindOrParse(Atom nodeId) {
    if (nodeId < 0) return nullptr;
    if (ScriptTableRef cached = Find(nodeId)) return cached;
    TextDocument* document = StorageFindBlock(AtomOf<"Script">(), nodeId);
    // A miss is not remembered: the next call for this node searches the storage again.
    if (!document) return nullptr;
    ScriptTableRef table = ScriptTable::Parse(nodeId, *document);
    Add(table);
    return table;
}

void ScriptTableCache::Add(const ScriptTableRef& table) {
    if (table) *Cache().AppendOne() = table;
}

void ScriptTableCache::Clear() {
    Cache().Release();
}

int32_t ScriptTableCache::Count() {
    return Cache().Count();
}
