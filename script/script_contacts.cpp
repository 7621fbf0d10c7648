// The Contacts command: the objects an object meets, by its footprint or, for
// a character asked with rings, by what its combat brain perceives.

#include <algorithm>

#include "database/db_character.h"
#include "script/script_host.h"
#include "script/script_object.h"

// Finds the contacts of an object and returns them as a list of record values. The first words
// settle whose contacts are wanted: the host's own object or, after a leading "$", the dollar
// object. Without a character record or any further word, the footprint contacts go back
// unfiltered; otherwise the rings from near to far are gathered and filtered by attitude and
// hidden flag. Both ways end in ContactNames.
int32_t FindAtomInList(const ScriptValueList& list, Atom atom, int32_t skip) {
    const int32_t at = FindKeyword(list, atom, skip);
    return at >= 0 ? at + 1 : -1;
}

namespace {

// Scripts count rings from 1 to 5, the code from 0 to 4. Values outside are clamped: 0 gives index
// 0 and 9 gives index 4.
int32_t RingIndex(ScriptValue value) {
    return std::clamp(value.View().ToInt(), 1, 5) - 1;
}

ScriptValueList ContactNames(const ScriptContactList& contacts) {
    ScriptValueList names(contacts.Count());
    for (int32_t i = 0; i < contacts.Count(); ++i) {
        // A contact without a proxy keeps a default value in its place, so the result is as long
        // as the contact list.
        if (contacts[i].proxy) names[i] = ScriptValue::FromRecord(contacts[i].record);
    }
    return names;
}

}  // namespace

ScriptValueList RunContactsCommand(const ScriptValueList& arguments, ScriptHost& host) {
    ScriptValueList values = CopyScriptValueList(arguments);
    const int32_t count = values.Count();
    RecordProxy* subject = host.GetProxy();
    DbObject* record = host.GetRecord();
    int32_t i = 0;
    if (count > 0 && values[0].type == kTypeAtom && values[0].atom == AtomOf<"$">()) {
        subject = host.ResolveDollarObject();
        ScriptHost* other = subject ? GetScriptHostServices().hostOfProxy(subject) : nullptr;
        record = other ? other->GetRecord() : nullptr;
        i = 1;
    }
    if (!subject) return ScriptValueList();
    ObjectCommandServices& services = GetObjectCommandServices();

    if (!ObjectPtr(record).IsFamily(AtomOf<"character">()) || i >= count)
        return ContactNames(services.contactProxies(subject));

    const int32_t far = RingIndex(values[i++]);
    // The far ring comes first: "3 2" walks indices 1 to 2, while "2 3" walks none because near
    // lies beyond far.
    const int32_t near = i < count ? RingIndex(values[i++]) : 0;
    bool ally = true;
    bool enemy = true;
    bool neutral = true;
    bool hidden = false;
    if (i < count) {
        // Naming any keyword leaves every attitude off that is not named.
        ally = FindAtomInList(values, AtomOf<"ally">(), 0) != -1;
        enemy = FindAtomInList(values, AtomOf<"enemy">(), 0) != -1;
        neutral = FindAtomInList(values, AtomOf<"neutral">(), 0) != -1;
        hidden = FindAtomInList(values, AtomOf<"hidden">(), 0) != -1;
    }
    auto* character = static_cast<DbCharacter*>(record);
    ScriptContactList taken;
    for (int32_t ring = near; ring <= far; ++ring) {
        const ScriptContactList entries = services.contactRing(character, ring);
        for (const ScriptContact& entry : entries) {
            // The sign of the attitude decides: above zero is an enemy, below zero an ally,
            // exactly zero neutral.
            if (!enemy && entry.attitude > 0.0f) continue;
            if (!ally && entry.attitude < 0.0f) continue;
            if (!neutral && entry.attitude == 0.0f) continue;
            // The flag must match, so "hidden" swaps the visible contacts for the hidden ones
            // instead of adding them.
            if ((entry.hidden != 0) != hidden) continue;
            if (!entry.proxy || !ObjectPtr(entry.record).IsFamily(AtomOf<"character">())) continue;
            *taken.AppendOne() = entry;
        }
    }
    return ContactNames(taken);
}
