/*
 * Keeps a cast spell in the world for a limited time and passes its effect on to the characters it
 * touches. Creation copies the request and binds its fields as script variables, so scripts and
 * this code work on the same values. Footprint contacts arrive in OnContact, which remembers the
 * touched records and handles the switches that act at first touch, while the logic pass walks the
 * remembered records for the "contact" switch and runs the countdown. Both can end the object in
 * the same order: mark it ended, fire a "Craft" event, hide it. IsFinished then tells whether it
 * can be removed.
 */
#include "world/magic_proxy.h"

#include <cstdint>

#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/db_world.h"
#include "database/script_query.h"
#include "world/location_proxy.h"
#include "world/proxy_properties.h"
#include "world/shared_proxy.h"
#include "world/world_hooks.h"

namespace {

// Number used in the next name, shared by all magic objects, so the first name after a reset is
// MAGIC_0.
int32_t nameCounter = 0;

}  // namespace

// ---------------------------------------------------------------------------
// The placed level of spells

MagicProxyBase::MagicProxyBase(const MagicRequest& given) : request(given) {
    // The hook hands back a pointer to the effect's own field, so the cast duration has to be
    // saved before the spawn time overwrites it.
    float* effectDuration =
        request.effect ? GetWorldHooks().magicEffectDuration(request.effect) : nullptr;
    if (effectDuration) {
        duration = *effectDuration;
        *effectDuration = kSpawnSeconds;
    }
}

MagicProxyBase::~MagicProxyBase() = default;

// With a step count of 5 the pass runs on ticks 0, 5, 10 and so on. Each run takes 0.1 off the
// countdown, so the starting 15.0 lasts about 150 runs, or 750 ticks.
void MagicProxyBase::Update(int32_t phase) {
    if (phase != 0) return;
    WorldHooks& hooks = GetWorldHooks();
    int32_t steps = 1;
    if (request.effect && hooks.magicEffectStepCount.IsFilled())
        steps = hooks.magicEffectStepCount(request.effect);
    // A count of zero would make the tick test below divide by zero.
    if (steps < 1) steps = 1;
    const DbGame* game = CurrentGame();
    if (game && game->Tick % steps != 0) return;

    // A copy of the list: the effect's code may end contacts.
    const SharedArray<ObjectHandle, 8> contacts = contactRecords_;
    for (const ObjectHandle& handle : contacts) {
        // A record destroyed since its contact began is no longer found and is passed over.
        DbObject* record = DbFindObject(handle.id, handle.number);
        if (!record) continue;
        const Atom hit = MagicProxy::SelectHitSwitch(request, record);
        if (hit == AtomOf<"contact">()) ApplyTo(record);
    }

    float& countdown = SpawnCountdown();
    // A countdown below zero stops the timing, so a script that sets mDurationSpawn negative keeps
    // the object from timing out.
    if (countdown < 0.0f) return;
    countdown -= 0.1f;
    if (countdown <= 0.0f) {
        // Marked before the event and the hiding, so that nothing they set off can show the object
        // again.
        ended_ = true;
        FireEvent(AtomOf<"Craft">(), AtomOf<"TIMEOUT">(), 0.0f);
        SetShown(false);
    }
}

void MagicProxyBase::OnContact(Atom state, int32_t, WorldProxy* other) {
    DbObject* record = other ? other->GetRecord() : nullptr;
    // An "OFF" without a record has no list entry to remove and is dropped by the next test.
    if (state == AtomOf<"OFF">() && record) {
        const int at = contactRecords_.IndexOf(ObjectHandle(record));
        if (at >= 0) contactRecords_.RemoveRange(at, 1);
        return;
    }
    if (state != AtomOf<"ON">() || !other) return;
    // A repeated "ON" adds no second entry, so one "OFF" clears the record and each pass applies
    // the effect to it once.
    if (record && contactRecords_.IndexOf(ObjectHandle(record)) < 0)
        *contactRecords_.AppendOne() = ObjectHandle(record);

    const Atom hit = MagicProxy::SelectHitSwitch(request, record);
    if (!hit.IsValid() || hit == AtomOf<"contact">()) return;
    ApplyTo(record);
    if (hit == AtomOf<"once">()) {
        ended_ = true;
        SetVarReference(AtomOf<"$">(), record);
        FireEvent(AtomOf<"Craft">(), AtomOf<"COLLAPSE">(), 0.0f);
        SetShown(false);
    }
}

bool MagicProxyBase::IsFinished(WorldProxy* magic, bool locationHidden) {
    if (!magic || !magic->IsHidden()) return false;
    // The kind is tested before the cast because HasEnded belongs to magic objects; another kind
    // that is hidden counts as finished at once.
    if (!locationHidden || !magic->KindName().IsText("magic")) return true;
    return static_cast<MagicProxyBase*>(magic)->HasEnded();
}

void MagicProxyBase::ApplyTo(DbObject* record) {
    if (!record || !request.effect || record->GetFamily() != AtomOf<"character">()) return;
    GetWorldHooks().applyMagic(record, request.effect);
}

// Returns a reference because Update lowers the value while scripts see it as mDurationSpawn; both
// must reach the same float.
float& MagicProxyBase::SpawnCountdown() {
    float* effectDuration =
        request.effect ? GetWorldHooks().magicEffectDuration(request.effect) : nullptr;
    return effectDuration ? *effectDuration : ownCountdown_;
}

// ---------------------------------------------------------------------------
// The magic object

MagicProxy::MagicProxy(const MagicRequest& given)
    : ScriptedSocketProxy(given),
      host_(&model_, AtomOf<"Magic">(), given.visual, "Magic", NextName()) {
    model_.SetOwner(this, nullptr);

    // The script properties: the common ones, the request's values bound (a
    // "vars" block of the visual's document may set the hit switches), the
    // document's variables, then the records and the target.
    WorldHooks& hooks = GetWorldHooks();
    BindCommonProperties(host_, this);
    float* craft = request.effect && hooks.magicEffectCraft.IsFilled()
                       ? hooks.magicEffectCraft(request.effect)
                       : nullptr;
    // The rows hold addresses of this object's own fields, so a script's write to a hit switch is
    // what SelectHitSwitch reads at the next contact.
    const struct {
        const char* name;
        TypedValue view;
    } kBound[] = {
        {"mDuration", TypedValue::BindFloat(&duration)},
        {"mDurationSpawn", TypedValue::BindFloat(&SpawnCountdown())},
        {"mPowerInner", TypedValue::BindFloat(&powerInner)},
        {"mPowerOuter", TypedValue::BindFloat(&powerOuter)},
        {"mCraft", TypedValue::BindFloat(craft ? craft : &ownCraft_)},
        {"mHitEnemy", TypedValue::BindAtom(&request.hitEnemy)},
        {"mHitAlly", TypedValue::BindAtom(&request.hitAlly)},
        {"mHitOwner", TypedValue::BindAtom(&request.hitOwner)},
        {"mHitFocus", TypedValue::BindAtom(&request.hitFocus)},
    };
    for (const auto& row : kBound)
        host_.BindVariable(AtomTable::Intern(row.name), row.view, false);
    host_.CreateVarsFromRecord(AtomArray());
    host_.SetVarReference(AtomOf<"mFocus">(), request.focus);
    host_.SetVarReference(AtomOf<"mOwner">(), request.owner);
    DbObject* caster = request.effect && hooks.magicEffectCaster.IsFilled()
                           ? hooks.magicEffectCaster(request.effect)
                           : nullptr;
    host_.SetVarReference(AtomOf<"mCaster">(), caster);
    const Atom branch = request.effect && hooks.magicEffectBranch.IsFilled()
                            ? hooks.magicEffectBranch(request.effect)
                            : Atom();
    host_.SetVarAtom(AtomOf<"mBranch">(), branch);
    host_.BindVariable(AtomOf<"mFocusX">(), TypedValue::BindFloat(&request.targetPosition.x),
                       false);
    host_.BindVariable(AtomOf<"mFocusY">(), TypedValue::BindFloat(&request.targetPosition.y),
                       false);
    host_.BindVariable(AtomOf<"mFocusZ">(), TypedValue::BindFloat(&request.targetPosition.z),
                       false);

    // This only fills in the footprint; SetShown puts it into the location and takes it out again.
    footprint_.mask = 1;
    footprint_.kind = 64;
    footprint_.flags = PathFootprint::kReportsContacts;
    footprint_.owner = &host_;
    footprint_.shapeName = AtomOf<"outer">();
}

MagicProxy* MagicProxy::Create(const MagicRequest& request) {
    return new MagicProxy(request);
}

MagicProxy::~MagicProxy() {
    // The location must not keep pointing at the footprint; its partners hear
    // the contacts end, the dying object's own scripts hear nothing.
    footprint_.owner = nullptr;
    LeaveFootprint(footprint_);
}

void* MagicProxy::QueryComponent(Atom name) {
    if (name == ComponentName(kHost)) return &host_;
    if (name == ComponentName(kModel)) return &model_;
    return PlacedProxy::QueryComponent(name);
}

Atom MagicProxy::KindName() {
    return AtomOf<"magic">();
}

bool MagicProxy::RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                            int32_t tableIndex) {
    CommandScope scope;
    if (host_.RunCommand(word, subWord, arguments, tableIndex)) return true;
    return PlacedProxy::RunCommand(word, subWord, arguments, tableIndex);
}

void MagicProxy::Update(int32_t phase) {
    CommandScope scope;
    if (!IsHidden()) {
        if (phase == 0) {
            FireVisualFromVariable(AtomOf<"cbUpdateServer">());
        } else if (phase == 1) {
            FireVisualFromVariable(AtomOf<"cbUpdateEngine">());
        }
    }
    // Read after the callbacks, which may hide the object, and tested again after the base update,
    // which may time it out. An object hidden by then has already given up its place in SetShown.
    // The moved flag comes last in the test, so it is taken only when the move is made.
    const bool wasShown = !IsHidden();
    MagicProxyBase::Update(phase);
    host_.Update(phase);
    if (phase == 0 && wasShown && !IsHidden() && host_.TakeMovedFlag())
        host_.MovePathOccupancy(footprint_);
}

void MagicProxy::SetShown(bool shown) {
    // An ended object can still be hidden, which the timeout and the collapse depend on, as they
    // set the ended mark first.
    if (shown == !IsHidden() || (shown && HasEnded())) return;
    CommandScope scope;
    if (!shown) FireVisualEvent(AtomOf<"Hide">());
    host_.Show(shown);
    host_.ApplyModelPlacement();
    host_.UpdatePathOccupancy(shown, footprint_);
    if (shown) FireVisualEvent(AtomOf<"Show">());
}

// The order of the tests matters: an owner who is also the focus gets the focus switch. For other
// characters a hostility of -0.5 picks the ally switch and 0.0 the enemy switch, which also
// applies when the owner is null or no character.
Atom MagicProxy::SelectHitSwitch(const MagicRequest& request, DbObject* record) {
    if (!record) return Atom();
    if (record == request.focus) return request.hitFocus;
    if (record == request.owner) return request.hitOwner;
    if (record->GetFamily() != AtomOf<"character">()) return Atom();
    DbObject* owner = request.owner;
    if (owner && owner->GetFamily() == AtomOf<"character">() &&
        GetCharacterQueryServices().getHostility(static_cast<DbCharacter*>(owner),
                                                 static_cast<DbCharacter*>(record)) < 0.0f) {
        return request.hitAlly;
    }
    return request.hitEnemy;
}

void MagicProxy::ResetNameCounter() {
    nameCounter = 0;
}

SharedString MagicProxy::NextName() {
    SharedString name;
    // The number is used before it grows. It stops at INT32_MAX because a further step would
    // overflow a signed integer.
    SharedString::Format(name, "MAGIC_%i", nameCounter);
    // The names only need to be unique until the next reset.
    if (nameCounter < INT32_MAX) ++nameCounter;
    return name;
}

int32_t MagicProxy::NameCounter() {
    return nameCounter;
}
