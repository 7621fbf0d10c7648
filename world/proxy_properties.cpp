#include "world/proxy_properties.h"

#include "database/db_root.h"
#include "script/script_host.h"
#include "world/placed_proxy.h"

namespace {

Atom Intern(const char* text) {
    return AtomTable::Intern(text);
}

}  // namespace

void BindCommonProperties(ScriptHost& host, WorldProxy* owner) {
    host.SetVarAtom(Intern("BRANCH"), Atom());
    if (!owner) return;
    host.SetVarAtom(Intern("VISUAL"),
                    AtomTable::InternString(owner->GetNodeAddress(Atom(), Atom(), 0)));
    if (PlacedProxy* placed = FindVisualComponent(owner)) {
        const struct {
            const char* name;
            TypedValue view;
        } kBound[] = {
            {"PosX", TypedValue::BindFloat(&placed->position.x)},
            {"PosY", TypedValue::BindFloat(&placed->position.y)},
            {"PosZ", TypedValue::BindFloat(&placed->position.z)},
            {"OriX", TypedValue::BindFloat(&placed->orientation.x)},
            {"OriY", TypedValue::BindFloat(&placed->orientation.y)},
            {"OriZ", TypedValue::BindFloat(&placed->orientation.z)},
            {"SpotGroup", TypedValue::BindAtom(&placed->SpotGroup)},
            {"SpotName", TypedValue::BindAtom(&placed->SpotName)},
            {"SpotIndex", TypedValue::BindInteger(&placed->SpotIndex)},
        };
        for (const auto& row : kBound)
            host.BindVariable(Intern(row.name), row.view, false);
        DbObject* record = owner->GetRecord();
        ObjectPtr ptr(record);
        host.SetVarAtom(Intern("Name"), ptr.Id());
        host.SetVarInteger(Intern("Replica"), ptr.Number());
        host.SetVarAtom(Intern("Type"), ptr.Kind());
        host.SetVarAtom(Intern("Interface"), ptr.Family());
        host.BindVariable(Intern("Anchor"), TypedValue::BindAtom(&host.AnchorRef()), true);
        // The model part's floor-following and collision members join these
        // bindings with the model instance.
    }
    host.BindVariable(Intern("Skin"), TypedValue::BindAtom(&host.VariantRef()), true);
}
