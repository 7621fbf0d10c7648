/*
 * Turns lines of text into parsed documents, cached tables and a host's table list, each helper
 * building on the one before, and carries a host's state through an archive into another host.
 * SaveAndLoad stops at the first step that fails and names that step in its result.
 */
#include "script/tests/script_test_support.h"

#include "database/archive.h"
#include "foundation/memory_stream.h"
#include "script/script_host.h"
#include "script/script_table.h"

TextDocument ScriptDocument(const std::vector<const char*>& lines) {
    SharedStringArray text(static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        text[static_cast<int>(i)] = SharedString(lines[i]);
    TextDocument document;
    document.Parse(text, kCombineDuplicate);
    return document;
}

void AddScriptNode(const char* node, const std::vector<const char*>& lines) {
    TextDocument document = ScriptDocument(lines);
    ScriptTableCache::Add(ScriptTable::Parse(AtomTable::Intern(node), document));
}

void GiveTable(ScriptHost& host, const char* node, std::initializer_list<const char*> lines) {
    AddScriptNode(node, std::vector<const char*>(lines));
    AtomArray nodes(1);
    nodes[0] = AtomTable::Intern(node);
    // Replaces whatever list the host had, so the node becomes its table 0.
    host.BuildTables(nodes);
}

::testing::AssertionResult SaveAndLoad(ScriptHost& host, ScriptHost& copy) {
    MemoryStream stream;
    Archive writer;
    writer.BeginWrite(stream);
    if (!host.Save(writer)) return ::testing::AssertionFailure() << "the save failed";
    if (!writer.FinishWrite()) return ::testing::AssertionFailure() << "the save did not finish";
    MemoryStream stored;
    // The reader gets a stream of its own holding just the written bytes, independent of the
    // writer's stream.
    stored.AssignBytes(stream.Bytes());
    Archive reader;
    if (!reader.OpenRead(stored)) return ::testing::AssertionFailure() << "the save does not open";
    if (!copy.Load(reader)) return ::testing::AssertionFailure() << "the load failed";
    return ::testing::AssertionSuccess();
}
