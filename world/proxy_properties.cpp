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

using Step = ScriptVariableStep;

uint64_t BindKey(Atom name, int32_t kind, bool saved = false) {
    return Step::KeyOf(name, saved ? Step::kBindSaved : Step::kBind, kind);
}

uint64_t SetKey(Atom name, int32_t type) {
    return Step::KeyOf(name, Step::kSet, type);
}

uint64_t Address(const void* member) {
    return Step::WordOfAddress(member);
}

}  // namespace

// The keys of the steps are the same for every object: each run of them is
// a table made at its first use (where the names are first interned, as the
// calls one by one would intern them), and an object only writes its words.
void BindCommonProperties(ScriptVariableBatch& batch, ScriptHost& host, WorldProxy* owner,
                          bool namedByAddress) {
    static const uint64_t kBranch[] = {SetKey(AtomOf<"BRANCH">(), kTypeAtom)};
    batch.AppendKeys(kBranch)[0] = Step::WordOfAtom(Atom());
    if (!owner) return;
    static const uint64_t kVisual[] = {SetKey(AtomOf<"VISUAL">(), kTypeAtom)};
    batch.AppendKeys(kVisual)[0] = Step::WordOfAtom(
        namedByAddress ? OwnerNameAtom(host, owner->GetRecord())
                       : AtomTable::InternString(owner->GetNodeAddress(Atom(), Atom(), 0)));
    if (PlacedProxy* placed = FindVisualComponent(owner)) {
        static const uint64_t kPlaced[] = {
            BindKey(AtomOf<"PosX">(), kTypeFloat),
            BindKey(AtomOf<"PosY">(), kTypeFloat),
            BindKey(AtomOf<"PosZ">(), kTypeFloat),
            BindKey(AtomOf<"OriX">(), kTypeFloat),
            BindKey(AtomOf<"OriY">(), kTypeFloat),
            BindKey(AtomOf<"OriZ">(), kTypeFloat),
            BindKey(AtomOf<"SpotGroup">(), kTypeAtom),
            BindKey(AtomOf<"SpotName">(), kTypeAtom),
            BindKey(AtomOf<"SpotIndex">(), kTypeInteger),
            SetKey(AtomOf<"Name">(), kTypeAtom),
            SetKey(AtomOf<"Replica">(), kTypeInteger),
            SetKey(AtomOf<"Type">(), kTypeAtom),
            SetKey(AtomOf<"Interface">(), kTypeAtom),
            BindKey(AtomOf<"Anchor">(), kTypeAtom, true),
        };
        DbObject* record = owner->GetRecord();
        const ObjectPtr ptr(record);
        uint64_t* words = batch.AppendKeys(kPlaced);
        words[0] = Address(&placed->position.x);
        words[1] = Address(&placed->position.y);
        words[2] = Address(&placed->position.z);
        words[3] = Address(&placed->orientation.x);
        words[4] = Address(&placed->orientation.y);
        words[5] = Address(&placed->orientation.z);
        words[6] = Address(&placed->SpotGroup);
        words[7] = Address(&placed->SpotName);
        words[8] = Address(&placed->SpotIndex);
        words[9] = Step::WordOfAtom(ptr.Id());
        words[10] = Step::WordOfInteger(ptr.Number());
        words[11] = Step::WordOfAtom(ptr.Kind());
        words[12] = Step::WordOfAtom(ptr.Family());
        words[13] = Address(&host.AnchorRef());
        // The model part's floor-following and collision settings.
        auto* model = static_cast<TLTOModel*>(owner->QueryComponent(AtomOf<"TLTOModel">()));
        if (model) {
            static const uint64_t kModel[] = {
                BindKey(AtomOf<"fDropFac">(), kTypeFloat),
                BindKey(AtomOf<"fDropMin">(), kTypeFloat),
                BindKey(AtomOf<"fDropFloor">(), kTypeFloat),
                BindKey(AtomOf<"fRiseFac">(), kTypeFloat),
                BindKey(AtomOf<"fRiseMin">(), kTypeFloat),
                BindKey(AtomOf<"fRiseFloor">(), kTypeFloat),
                BindKey(AtomOf<"fFloor">(), kTypeFloat),
                BindKey(AtomOf<"fType">(), kTypeAtom),
                BindKey(AtomOf<"fColliding">(), kTypeInteger),
                BindKey(AtomOf<"fSurfLimit">(), kTypeFloat),
                BindKey(AtomOf<"fCollision">(), kTypeInteger),
            };
            words = batch.AppendKeys(kModel);
            words[0] = Address(&model->dropFac);
            words[1] = Address(&model->dropMin);
            words[2] = Address(&model->dropFloor);
            words[3] = Address(&model->riseFac);
            words[4] = Address(&model->riseMin);
            words[5] = Address(&model->riseFloor);
            words[6] = Address(&model->floor);
            words[7] = Address(&model->placement);
            words[8] = Address(&model->colliding);
            words[9] = Address(&model->surfLimit);
            words[10] = Address(&model->headroomTest);
        }
    }
    static const uint64_t kSkin[] = {BindKey(AtomOf<"Skin">(), kTypeAtom, true)};
    batch.AppendKeys(kSkin)[0] = Address(&host.VariantRef());
}

void BindCommonProperties(ScriptHost& host, WorldProxy* owner) {
    ScriptVariableBatch batch(host.Variables());
    BindCommonProperties(batch, host, owner);
    batch.Apply();
}
