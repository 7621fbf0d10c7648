#include "world/proxy_properties.h"

#include "database/db_root.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "world/placed_proxy.h"

namespace {

// The atom of the host's owner name, the printed handle of the record when
// the owner has one. A record of number 0 prints as its id, whose atom that
// is: no text is looked up for it.
Atom OwnerNameAtom(const ScriptHost& host, DbObject* record) {
    if (record && record->Number() == 0 && record->Id().IsValid()) return record->Id();
    return AtomTable::InternString(host.OwnerName());
}

}  // namespace

void BindCommonProperties(ScriptVariableBatch& batch, ScriptHost& host, WorldProxy* owner,
                          bool namedByAddress) {
    batch.SetAtom(AtomOf<"BRANCH">(), Atom());
    if (!owner) return;
    batch.SetAtom(AtomOf<"VISUAL">(),
                  namedByAddress
                      ? OwnerNameAtom(host, owner->GetRecord())
                      : AtomTable::InternString(owner->GetNodeAddress(Atom(), Atom(), 0)));
    if (PlacedProxy* placed = FindVisualComponent(owner)) {
        batch.Bind(AtomOf<"PosX">(), TypedValue::BindFloat(&placed->position.x));
        batch.Bind(AtomOf<"PosY">(), TypedValue::BindFloat(&placed->position.y));
        batch.Bind(AtomOf<"PosZ">(), TypedValue::BindFloat(&placed->position.z));
        batch.Bind(AtomOf<"OriX">(), TypedValue::BindFloat(&placed->orientation.x));
        batch.Bind(AtomOf<"OriY">(), TypedValue::BindFloat(&placed->orientation.y));
        batch.Bind(AtomOf<"OriZ">(), TypedValue::BindFloat(&placed->orientation.z));
        batch.Bind(AtomOf<"SpotGroup">(), TypedValue::BindAtom(&placed->SpotGroup));
        batch.Bind(AtomOf<"SpotName">(), TypedValue::BindAtom(&placed->SpotName));
        batch.Bind(AtomOf<"SpotIndex">(), TypedValue::BindInteger(&placed->SpotIndex));
        DbObject* record = owner->GetRecord();
        ObjectPtr ptr(record);
        batch.SetAtom(AtomOf<"Name">(), ptr.Id());
        batch.SetInteger(AtomOf<"Replica">(), ptr.Number());
        batch.SetAtom(AtomOf<"Type">(), ptr.Kind());
        batch.SetAtom(AtomOf<"Interface">(), ptr.Family());
        batch.Bind(AtomOf<"Anchor">(), TypedValue::BindAtom(&host.AnchorRef()), true);
        // The model part's floor-following and collision settings.
        auto* model = static_cast<TLTOModel*>(owner->QueryComponent(AtomOf<"TLTOModel">()));
        if (model) {
            batch.Bind(AtomOf<"fDropFac">(), TypedValue::BindFloat(&model->dropFac));
            batch.Bind(AtomOf<"fDropMin">(), TypedValue::BindFloat(&model->dropMin));
            batch.Bind(AtomOf<"fDropFloor">(), TypedValue::BindFloat(&model->dropFloor));
            batch.Bind(AtomOf<"fRiseFac">(), TypedValue::BindFloat(&model->riseFac));
            batch.Bind(AtomOf<"fRiseMin">(), TypedValue::BindFloat(&model->riseMin));
            batch.Bind(AtomOf<"fRiseFloor">(), TypedValue::BindFloat(&model->riseFloor));
            batch.Bind(AtomOf<"fFloor">(), TypedValue::BindFloat(&model->floor));
            batch.Bind(AtomOf<"fType">(), TypedValue::BindAtom(&model->placement));
            batch.Bind(AtomOf<"fColliding">(), TypedValue::BindInteger(&model->colliding));
            batch.Bind(AtomOf<"fSurfLimit">(), TypedValue::BindFloat(&model->surfLimit));
            batch.Bind(AtomOf<"fCollision">(), TypedValue::BindInteger(&model->headroomTest));
        }
    }
    batch.Bind(AtomOf<"Skin">(), TypedValue::BindAtom(&host.VariantRef()), true);
}

void BindCommonProperties(ScriptHost& host, WorldProxy* owner) {
    ScriptVariableBatch batch(host.Variables());
    BindCommonProperties(batch, host, owner);
    batch.Apply();
}
