/*
 * Gives an object's script host its common variables by appending runs of steps to a batch. Each
 * run joins a static key table, shared by all objects, to words written for this object, and word
 * n belongs to key n. A Set key takes a value as it is now, while a Bind key takes the address of
 * a field, which must therefore stay in place as long as the variable is used. The batch overload
 * only appends and leaves Apply to its caller; the host overload does both.
 */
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
    // The shortcut needs a valid id and number 0; a record numbered 3, or no record at all, goes
    // through the host's owner name as text.
    if (record && record->Number() == 0 && record->Id().IsValid()) return record->Id();
    return AtomTable::InternString(host.OwnerName());
}

}  // namespace

using Step = ScriptVariableStep;

// The keys of the steps are the same for every object: each run of them is
// a table made at its first use (where the names are first interned, as the
// calls one by one would intern them), and an object only writes its words.
void BindCommonProperties(ScriptVariableBatch& batch, ScriptHost& host, WorldProxy* owner,
                          bool namedByAddress) {
    static const uint64_t kBranch[] = {Step::SetKey(AtomOf<"BRANCH">(), kTypeAtom)};
    batch.AppendKeys(kBranch)[0] = Step::WordOfAtom(Atom());
    // Without an owner the batch gets BRANCH alone, not even Skin.
    if (!owner) return;
    static const uint64_t kVisual[] = {Step::SetKey(AtomOf<"VISUAL">(), kTypeAtom)};
    // With namedByAddress the name comes from the host and GetNodeAddress is not called; otherwise
    // the owner's address text is built and interned.
    batch.AppendKeys(kVisual)[0] = Step::WordOfAtom(
        namedByAddress ? OwnerNameAtom(host, owner->GetRecord())
                       : AtomTable::InternString(owner->GetNodeAddress(Atom(), Atom(), 0)));
    // The model settings are nested in this branch, so an owner without a placed component gets
    // neither group and goes straight on to Skin.
    if (PlacedProxy* placed = FindVisualComponent(owner)) {
        // The order here fixes the indices used below: SpotIndex is key 8 and is filled by
        // words[8]. A key inserted in the middle shifts every later index, and its type must fit
        // the word written for it.
        static const uint64_t kPlaced[] = {
            Step::BindKey(AtomOf<"PosX">(), kTypeFloat),
            Step::BindKey(AtomOf<"PosY">(), kTypeFloat),
            Step::BindKey(AtomOf<"PosZ">(), kTypeFloat),
            Step::BindKey(AtomOf<"OriX">(), kTypeFloat),
            Step::BindKey(AtomOf<"OriY">(), kTypeFloat),
            Step::BindKey(AtomOf<"OriZ">(), kTypeFloat),
            Step::BindKey(AtomOf<"SpotGroup">(), kTypeAtom),
            Step::BindKey(AtomOf<"SpotName">(), kTypeAtom),
            Step::BindKey(AtomOf<"SpotIndex">(), kTypeInteger),
            Step::SetKey(AtomOf<"Name">(), kTypeAtom),
            Step::SetKey(AtomOf<"Replica">(), kTypeInteger),
            Step::SetKey(AtomOf<"Type">(), kTypeAtom),
            Step::SetKey(AtomOf<"Interface">(), kTypeAtom),
            Step::BindKey(AtomOf<"Anchor">(), kTypeAtom, true),
        };
        DbObject* record = owner->GetRecord();
        const ObjectPtr ptr(record);
        // Fill the whole run before the next AppendKeys call; the pointer is replaced for the
        // model's run and the old one is not used again.
        uint64_t* words = batch.AppendKeys(kPlaced);
        // PosX to SpotIndex refer to the object's own fields, so a later change of position.x
        // needs no new binding.
        words[0] = Step::WordOfAddress(&placed->position.x);
        words[1] = Step::WordOfAddress(&placed->position.y);
        words[2] = Step::WordOfAddress(&placed->position.z);
        words[3] = Step::WordOfAddress(&placed->orientation.x);
        words[4] = Step::WordOfAddress(&placed->orientation.y);
        words[5] = Step::WordOfAddress(&placed->orientation.z);
        words[6] = Step::WordOfAddress(&placed->SpotGroup);
        words[7] = Step::WordOfAddress(&placed->SpotName);
        words[8] = Step::WordOfAddress(&placed->SpotIndex);
        // Name, Replica, Type and Interface are copies taken from the record at this moment; a
        // later change there does not reach them.
        words[9] = Step::WordOfAtom(ptr.Id());
        words[10] = Step::WordOfInteger(ptr.Number());
        words[11] = Step::WordOfAtom(ptr.Kind());
        words[12] = Step::WordOfAtom(ptr.Family());
        // Anchor belongs to the host, not to the placed object.
        words[13] = Step::WordOfAddress(&host.AnchorRef());
        // The model part's floor-following and collision settings.
        auto* model = static_cast<TLTOModel*>(owner->QueryComponent(AtomOf<"TLTOModel">()));
        // An owner without this component simply lacks these eleven variables. The component
        // arrives as a void pointer, so the cast is right only if the query returns exactly a
        // TLTOModel pointer.
        if (model) {
            static const uint64_t kModel[] = {
                Step::BindKey(AtomOf<"fDropFac">(), kTypeFloat),
                Step::BindKey(AtomOf<"fDropMin">(), kTypeFloat),
                Step::BindKey(AtomOf<"fDropFloor">(), kTypeFloat),
                Step::BindKey(AtomOf<"fRiseFac">(), kTypeFloat),
                Step::BindKey(AtomOf<"fRiseMin">(), kTypeFloat),
                Step::BindKey(AtomOf<"fRiseFloor">(), kTypeFloat),
                Step::BindKey(AtomOf<"fFloor">(), kTypeFloat),
                Step::BindKey(AtomOf<"fType">(), kTypeAtom),
                Step::BindKey(AtomOf<"fColliding">(), kTypeInteger),
                Step::BindKey(AtomOf<"fSurfLimit">(), kTypeFloat),
                Step::BindKey(AtomOf<"fCollision">(), kTypeInteger),
            };
            words = batch.AppendKeys(kModel);
            words[0] = Step::WordOfAddress(&model->dropFac);
            words[1] = Step::WordOfAddress(&model->dropMin);
            words[2] = Step::WordOfAddress(&model->dropFloor);
            words[3] = Step::WordOfAddress(&model->riseFac);
            words[4] = Step::WordOfAddress(&model->riseMin);
            words[5] = Step::WordOfAddress(&model->riseFloor);
            words[6] = Step::WordOfAddress(&model->floor);
            // Script names and field names part here: fType is the placement field, and fCollision
            // below is headroomTest, while fColliding is colliding.
            words[7] = Step::WordOfAddress(&model->placement);
            words[8] = Step::WordOfAddress(&model->colliding);
            words[9] = Step::WordOfAddress(&model->surfLimit);
            words[10] = Step::WordOfAddress(&model->headroomTest);
        }
    }
    // Appended for every non-null owner, placed or not, and bound to the host's variant.
    static const uint64_t kSkin[] = {Step::BindKey(AtomOf<"Skin">(), kTypeAtom, true)};
    batch.AppendKeys(kSkin)[0] = Step::WordOfAddress(&host.VariantRef());
}

// For callers without a batch of their own: it leaves namedByAddress at its default and applies
// the steps before the local batch ends.
void BindCommonProperties(ScriptHost& host, WorldProxy* owner) {
    ScriptVariableBatch batch(host.Variables());
    BindCommonProperties(batch, host, owner);
    batch.Apply();
}
