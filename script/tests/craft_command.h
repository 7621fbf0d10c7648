#pragma once
// The Craft command run on a host as a script line runs it, for the tests of
// the command and of the world objects that take its effects.

#include <string>
#include <vector>

#include "foundation/atom.h"
#include "script/script_craft.h"
#include "script/script_host.h"

namespace script_test {

// Runs the command on the host with the effect words as the host's default
// list and the options as its arguments: numbers as FLOAT values, as scripts
// write them, other options as atoms.
inline void RunCraft(ScriptHost& host, const std::vector<const char*>& effectWords,
                     const std::vector<const char*>& options) {
    host.DefaultList() = ScriptValueList();
    for (const char* word : effectWords)
        *host.DefaultList().AppendOne() = ScriptValue::FromAtom(AtomTable::Intern(word));
    std::vector<ScriptValue> values;
    for (const char* option : options) {
        const bool number = option[0] == '-' || (option[0] >= '0' && option[0] <= '9');
        values.push_back(number ? ScriptValue::Float(std::stof(option))
                                : ScriptValue::FromAtom(AtomTable::Intern(option)));
    }
    TypedValueArray views(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        views[static_cast<int32_t>(i)] = values[i].View();
    RunCraftCommand(host.DefaultList(), views, host);
}

}  // namespace script_test
