#include "script/tests/script_test_support.h"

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
    host.BuildTables(nodes);
}
