#include "script/script_craft.h"

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_root.h"
#include "database/record_names.h"
#include "script/script_host.h"

CraftServices& GetCraftServices() {
    static CraftServices services;
    return services;
}

namespace {

Atom OptionAtom(ScriptValueList& values, Atom keyword) {
    const int32_t at = FindKeyword(values, keyword, 1);
    return at >= 0 ? values[at + 1].View().ToAtom() : Atom();
}

bool IsFamily(const DbObject* record, Atom family) {
    return record && record->GetFamily() == family;
}

// The effect the command owns while it runs.
class EffectHold {
public:
    explicit EffectHold(MagicEffect* effect) : effect_(effect) {}
    ~EffectHold() {
        if (effect_) GetCraftServices().destroyEffect(effect_);
    }
    EffectHold(const EffectHold&) = delete;
    EffectHold& operator=(const EffectHold&) = delete;
    MagicEffect* get() const { return effect_; }

private:
    MagicEffect* effect_;
};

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
    EffectHold effect(services.parseEffect(words, strength));
    if (!effect.get()) return;
    if (const int32_t at = FindKeyword(values, AtomOf<"FOR">(), 1); at >= 0)
        services.setEffectDuration(effect.get(), values[at + 1].View().ToFloat());

    CraftOrder order;
    order.effect = effect.get();
    const Atom focusPath = OptionAtom(values, AtomOf<"FOCUS">());
    const Atom beginPath = OptionAtom(values, AtomOf<"BEGIN">());
    order.visual = OptionAtom(values, AtomOf<"VISUAL">());
    const Atom spotPath = OptionAtom(values, AtomOf<"Spot">());
    if (const int32_t at = FindKeyword(values, AtomOf<"Position">(), 3); at >= 0) {
        order.targetPosition =
            Vec3(values[at + 1].View().ToFloat(), values[at + 2].View().ToFloat(),
                 values[at + 3].View().ToFloat());
    }

    // The source: the named object's record, else the host's own; an item
    // stands for the record that holds it.
    DbObject* source = nullptr;
    const Atom fromPath = OptionAtom(values, AtomOf<"FROM">());
    if (fromPath.IsValid()) source = services.resolveRecord(host, fromPath, false);
    if (!source) source = host.GetRecord();
    if (IsFamily(source, AtomOf<"item">())) source = static_cast<DbItem*>(source)->Location;
    if (IsFamily(source, AtomOf<"character">())) {
        order.owner = source;
        order.location = static_cast<DbCharacter*>(source)->Location;
    } else if (IsFamily(source, AtomOf<"location">())) {
        order.location = source;
    }
    if (!order.location) order.location = services.hostLocation(host);

    if (focusPath.IsValid()) order.focus = services.resolveRecord(host, focusPath, true);

    // The spot: "group@name.n", or "name.n" of the group "socket".
    if (spotPath.IsValid()) {
        const ObjectHandleArray parts = ParseRecordPath(spotPath.Text());
        if (parts.Count() >= 2) {
            order.spotGroup = parts[0].id;
            order.spotName = parts[1].id;
            order.spotIndex = parts[1].number;
        } else if (parts.Count() == 1) {
            order.spotGroup = AtomOf<"socket">();
            order.spotName = parts[0].id;
            order.spotIndex = parts[0].number;
        }
        if (order.spotName.IsValid() && !order.focus) {
            // Without a focus the spot is placed now, in the location.
            services.spotPlacement(order.location, order.spotGroup, order.spotName, order.spotIndex,
                                   order.targetPosition, order.targetOrientation);
            order.spotGroup = Atom();
            order.spotName = Atom();
            order.spotIndex = 0;
        }
    }

    // The origin.
    if (beginPath.IsValid()) {
        services.beginPlacement(host, beginPath, order.location, order.originPosition,
                                order.originOrientation);
    } else if (source) {
        services.spotPlacement(source, Atom(), Atom(), 0, order.originPosition,
                               order.originOrientation);
    }

    RecordProxy* spawned = services.dispatch(order);
    if (!spawned || !ScriptHost::HostOfProxy) return;
    ScriptHost* spawnedHost = ScriptHost::HostOfProxy(spawned);
    const ScriptValueList* create = host.FindList(AtomOf<"Create">());
    if (!spawnedHost || !create) return;
    *spawnedHost->FindOrCreateList(AtomOf<"Create">()) = CopyScriptValueList(*create);
}
