/*
 * Builds a MagicRequest from a host's default list and options, then dispatches it. The effect is
 * parsed first, and without one the command stops before anything is resolved. The order of the
 * later steps matters: the source yields the owner and location, and the location and focus must
 * be known before the spot is handled, as must the location before the origin. Last, a spawned
 * object that has a script host receives its "Create" list.
 */
#include "script/script_craft.h"

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_root.h"
#include "database/record_names.h"
#include "script/script_host.h"

// A function-local static is built on the first call, so whoever fills the entries at startup
// finds it ready, whatever the order of static initialization.
CraftServices& GetCraftServices() {
    static CraftServices services;
    return services;
}

namespace {

// An absent keyword gives a default atom, which the callers test with IsValid. Asking for one
// following value keeps at + 1 inside the list.
Atom OptionAtom(ScriptValueList& values, Atom keyword) {
    const int32_t at = FindKeyword(values, keyword, 1);
    return at >= 0 ? values[at + 1].View().ToAtom() : Atom();
}

bool IsFamily(const DbObject* record, Atom family) {
    return record && record->GetFamily() == family;
}

}  // namespace

void RunCraftCommand(const ScriptValueList& defaultList, const TypedValueArray& options,
                     ScriptHost& host) {
    if (defaultList.Count() < 4) return;
    CraftServices& services = GetCraftServices();
    ScriptValueList values = host.BuildValueList(options, 0);

    // The effect.
    float strength = 0.0f;
    if (const int32_t at = FindKeyword(values, AtomOf<"Craft">(), 1); at >= 0)
        strength = values[at + 1].View().ToFloat();
    // The effect's words are the default list's values as atoms.
    AtomArray words(defaultList.Count());
    for (int32_t i = 0; i < defaultList.Count(); ++i) {
        ScriptValue value = defaultList[i];
        words[i] = value.View().ToAtom();
    }
    // The request owns the effect from here on.
    MagicRequest request;
    request.effect = services.parseEffect(words, strength);
    if (!request.effect) return;
    if (const int32_t at = FindKeyword(values, AtomOf<"FOR">(), 1); at >= 0)
        services.setEffectDuration(request.effect, values[at + 1].View().ToFloat());

    const Atom focusPath = OptionAtom(values, AtomOf<"FOCUS">());
    const Atom beginPath = OptionAtom(values, AtomOf<"BEGIN">());
    request.visual = OptionAtom(values, AtomOf<"VISUAL">());
    const Atom spotPath = OptionAtom(values, AtomOf<"Spot">());
    // All three coordinates must follow; with fewer the option is ignored as a whole and the
    // request keeps its initial position.
    if (const int32_t at = FindKeyword(values, AtomOf<"Position">(), 3); at >= 0) {
        request.targetPosition =
            Vec3(values[at + 1].View().ToFloat(), values[at + 2].View().ToFloat(),
                 values[at + 3].View().ToFloat());
    }

    // The source: the named object's record, else the host's own; an item
    // stands for the record that holds it.
    DbObject* source = nullptr;
    const Atom fromPath = OptionAtom(values, AtomOf<"FROM">());
    if (fromPath.IsValid()) source = services.resolveRecord(host, fromPath, false);
    // A "FROM" path that resolves to nothing falls back to the host's record, just as if the
    // option were absent.
    if (!source) source = host.GetRecord();
    // This must come before the family tests: an item held by a character then makes that
    // character the owner. The holder may be null, which IsFamily accepts.
    if (IsFamily(source, AtomOf<"item">())) source = static_cast<DbItem*>(source)->Location;
    if (IsFamily(source, AtomOf<"character">())) {
        request.owner = source;
        request.location = static_cast<DbCharacter*>(source)->Location;
    } else if (IsFamily(source, AtomOf<"location">())) {
        request.location = source;
    }
    // Covers a source that is neither character nor location, and a character without a location
    // of its own.
    if (!request.location) request.location = services.hostLocation(host);

    // Unlike the source, the focus may be a record that has no world object.
    if (focusPath.IsValid()) request.focus = services.resolveRecord(host, focusPath, true);

    // The spot: "group@name.n", or "name.n" of the group "socket".
    if (spotPath.IsValid()) {
        const ObjectHandleArray parts = ParseRecordPath(spotPath.Text());
        if (parts.Count() >= 2) {
            request.spotGroup = parts[0].id;
            request.spotName = parts[1].id;
            request.spotIndex = parts[1].number;
        } else if (parts.Count() == 1) {
            request.spotGroup = AtomOf<"socket">();
            request.spotName = parts[0].id;
            request.spotIndex = parts[0].number;
        }
        if (request.spotName.IsValid() && !request.focus) {
            // Without a focus the spot is placed now, in the location.
            services.spotPlacement(request.location, request.spotGroup, request.spotName,
                                   request.spotIndex, request.targetPosition,
                                   request.targetOrientation);
            // The spot is now expressed as a target placement, so a spot name travels in the
            // request only together with a focus.
            request.spotGroup = Atom();
            request.spotName = Atom();
            request.spotIndex = 0;
        }
    }

    // The origin.
    if (beginPath.IsValid()) {
        // "BEGIN" replaces the source's placement even when it names nothing placed; the origin
        // then keeps its initial values.
        services.beginPlacement(host, beginPath, request.location, request.originPosition,
                                request.originOrientation);
    } else if (source) {
        services.spotPlacement(source, Atom(), Atom(), 0, request.originPosition,
                               request.originOrientation);
    }

    // Null is not necessarily a failure: an effect applied directly to a character spawns no
    // object.
    RecordProxy* spawned = MagicRequest::Dispatch(request);
    if (!spawned) return;
    ScriptHost* spawnedHost = GetScriptHostServices().hostOfProxy(spawned);
    const ScriptValueList* create = host.FindList(AtomOf<"Create">());
    if (!spawnedHost || !create) return;
    *spawnedHost->FindOrCreateList(AtomOf<"Create">()) = CopyScriptValueList(*create);
}
