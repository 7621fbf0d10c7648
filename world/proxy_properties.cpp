#include "world/proxy_properties.h"

#include "database/db_root.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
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
        // The model part's floor-following and collision settings.
        auto* model = static_cast<TLTOModel*>(owner->QueryComponent(AtomOf<"TLTOModel">()));
        if (model) {
            const struct {
                const char* name;
                TypedValue view;
            } kModel[] = {
                {"fDropFac", TypedValue::BindFloat(&model->dropFac)},
                {"fDropMin", TypedValue::BindFloat(&model->dropMin)},
                {"fDropFloor", TypedValue::BindFloat(&model->dropFloor)},
                {"fRiseFac", TypedValue::BindFloat(&model->riseFac)},
                {"fRiseMin", TypedValue::BindFloat(&model->riseMin)},
                {"fRiseFloor", TypedValue::BindFloat(&model->riseFloor)},
                {"fFloor", TypedValue::BindFloat(&model->floor)},
                {"fType", TypedValue::BindAtom(&model->placement)},
                {"fColliding", TypedValue::BindInteger(&model->colliding)},
                {"fSurfLimit", TypedValue::BindFloat(&model->surfLimit)},
                {"fCollision", TypedValue::BindInteger(&model->headroomTest)},
            };
            for (const auto& row : kModel)
                host.BindVariable(Intern(row.name), row.view, false);
        }
    }
    host.BindVariable(Intern("Skin"), TypedValue::BindAtom(&host.VariantRef()), true);
}
