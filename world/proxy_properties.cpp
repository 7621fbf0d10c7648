#include "world/proxy_properties.h"

#include "database/db_root.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "world/placed_proxy.h"

void BindCommonProperties(ScriptHost& host, WorldProxy* owner) {
    if (owner) host.ReserveVariables(kCommonOwnProperties, kCommonBoundProperties);
    host.SetVarAtom(AtomOf<"BRANCH">(), Atom());
    if (!owner) return;
    host.SetVarAtom(AtomOf<"VISUAL">(),
                    AtomTable::InternString(owner->GetNodeAddress(Atom(), Atom(), 0)));
    if (PlacedProxy* placed = FindVisualComponent(owner)) {
        const ScriptVariableRow kBound[] = {
            {AtomOf<"PosX">(), TypedValue::BindFloat(&placed->position.x)},
            {AtomOf<"PosY">(), TypedValue::BindFloat(&placed->position.y)},
            {AtomOf<"PosZ">(), TypedValue::BindFloat(&placed->position.z)},
            {AtomOf<"OriX">(), TypedValue::BindFloat(&placed->orientation.x)},
            {AtomOf<"OriY">(), TypedValue::BindFloat(&placed->orientation.y)},
            {AtomOf<"OriZ">(), TypedValue::BindFloat(&placed->orientation.z)},
            {AtomOf<"SpotGroup">(), TypedValue::BindAtom(&placed->SpotGroup)},
            {AtomOf<"SpotName">(), TypedValue::BindAtom(&placed->SpotName)},
            {AtomOf<"SpotIndex">(), TypedValue::BindInteger(&placed->SpotIndex)},
        };
        host.BindVariables(kBound);
        DbObject* record = owner->GetRecord();
        ObjectPtr ptr(record);
        host.SetVarAtom(AtomOf<"Name">(), ptr.Id());
        host.SetVarInteger(AtomOf<"Replica">(), ptr.Number());
        host.SetVarAtom(AtomOf<"Type">(), ptr.Kind());
        host.SetVarAtom(AtomOf<"Interface">(), ptr.Family());
        host.BindVariable(AtomOf<"Anchor">(), TypedValue::BindAtom(&host.AnchorRef()), true);
        // The model part's floor-following and collision settings.
        auto* model = static_cast<TLTOModel*>(owner->QueryComponent(AtomOf<"TLTOModel">()));
        if (model) {
            const ScriptVariableRow kModel[] = {
                {AtomOf<"fDropFac">(), TypedValue::BindFloat(&model->dropFac)},
                {AtomOf<"fDropMin">(), TypedValue::BindFloat(&model->dropMin)},
                {AtomOf<"fDropFloor">(), TypedValue::BindFloat(&model->dropFloor)},
                {AtomOf<"fRiseFac">(), TypedValue::BindFloat(&model->riseFac)},
                {AtomOf<"fRiseMin">(), TypedValue::BindFloat(&model->riseMin)},
                {AtomOf<"fRiseFloor">(), TypedValue::BindFloat(&model->riseFloor)},
                {AtomOf<"fFloor">(), TypedValue::BindFloat(&model->floor)},
                {AtomOf<"fType">(), TypedValue::BindAtom(&model->placement)},
                {AtomOf<"fColliding">(), TypedValue::BindInteger(&model->colliding)},
                {AtomOf<"fSurfLimit">(), TypedValue::BindFloat(&model->surfLimit)},
                {AtomOf<"fCollision">(), TypedValue::BindInteger(&model->headroomTest)},
            };
            host.BindVariables(kModel);
        }
    }
    host.BindVariable(AtomOf<"Skin">(), TypedValue::BindAtom(&host.VariantRef()), true);
}
