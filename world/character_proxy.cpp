/*
 * Joins a character record to its model, actor, action queue and script host, and drives them
 * through hidden and shown life. Create builds a hidden object and binds script properties
 * straight to its fields. SetShown(true) then prepares the channels, the nodes and the footprints,
 * and Update does nothing until that has happened. Phase 0 is the logic pass (tracked paths,
 * footprints, crafting visuals) and phase 1 advances tracking and the queue. Pose and action
 * commands arrive through RunCommand; new actions pass through the brain's hook, while the queue
 * methods further down hand their calls straight to the queue.
 */
#include "world/character_proxy.h"

#include <cmath>
#include <new>
#include <typeinfo>
#include <vector>

#include "database/object_handle.h"
#include "database/script_query.h"
#include "database/storage.h"
#include "foundation/angles.h"
#include "foundation/text_document.h"
#include "script/script_switches.h"
#include "world/location_path_grid.h"
#include "world/location_proxy.h"
#include "world/model_definition.h"
#include "world/proxy_properties.h"
#include "world/shared_proxy.h"

// The table is made at the first call and every caller gets the same one, so entries filled at
// game start are seen by all characters.
CharacterProxyHooks& GetCharacterProxyHooks() {
    static CharacterProxyHooks hooks;
    return hooks;
}

namespace {

// Two pose speeds closer than this are the same speed.
constexpr float kPoseSpeedTolerance = 0.001f;
// A model radius counts only when strictly above 1.0.
constexpr float kMinRadius = 1.0f;
// The cosine of the half-cone a character looks ahead in; a player's is wider.
constexpr float kConePlayer = 0.5f;
// As angles, a cosine of 0.5 is 60 degrees to either side of forward and 0.9 is about 26 degrees,
// so the larger number is the narrower cone.
constexpr float kConeOther = 0.9f;
// The running priority of an action a script plays.
constexpr int32_t kScriptedPriority = 3;
// The path cell lookup code of RefreshPathCell.
constexpr int32_t kPathCellCode = 16;

// A null record gives an empty name, so the constructor can call this before anything has checked
// the record.
SharedString OwnerName(DbObject* record) {
    return record ? ObjectHandle::Format(record->Id(), record->Number()) : SharedString();
}

// The value of an option keyword among the arguments (the keyword's next
// argument); false when the keyword is absent or last.
bool FindOption(const TypedValueArray& arguments, Atom keyword, TypedValue& value) {
    // The first match decides. With the arguments "Swing", "SPEED", 2.0 the keyword is found at
    // index 1 and value becomes 2.0; with "Swing", "SPEED" there is no index 2, so the answer is
    // false and value keeps what it held.
    const int32_t count = arguments.Count();
    for (int32_t i = 0; i < count; ++i) {
        if (arguments[i].ToAtom() != keyword) continue;
        if (i + 1 >= count) return false;
        value = arguments[i + 1];
        return true;
    }
    return false;
}

// For words that carry no value, such as "WAIT"; where the word stands among the arguments does
// not matter.
bool HasWord(const TypedValueArray& arguments, Atom word) {
    for (const TypedValue& value : arguments)
        if (value.ToAtom() == word) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CharacterProxy::CharacterProxy(DbObject* record)
    : ScriptedSocketProxy(record),
      bridge_(model_),
      actor_(&bridge_),
      queue_(&actor_),
      host_(&model_, AtomOf<"Character">(), record ? record->Id() : Atom(), "Cha",
            OwnerName(record)) {}

// The constructor only links the parts to each other. Loading and binding happen in Build, and as
// the constructor is private, an object made here has always been through both.
CharacterProxy* CharacterProxy::Create(DbObject* record) {
    auto* proxy = new (std::nothrow) CharacterProxy(record);
    if (proxy) proxy->Build();
    return proxy;
}

// The order matters: the owner is set before the definition is read, the definition may change the
// actor name before the actor is loaded, and the queue's tracks are reset only once the actor is
// there.
void CharacterProxy::Build() {
    queue_.SetOwnerWord(1);
    model_.SetOwner(this, record_);

    actorName_ = record_ ? record_->Id() : Atom();
    if (const ModelDefinition* definition = model_.Definition()) {
        // The record's own id is preferred as the actor name. The definition's actor replaces it
        // only when the storage has no "Actor" block under that id.
        if (definition->actor.IsValid() && !StorageFindBlock(AtomOf<"Actor">(), actorName_))
            actorName_ = definition->actor;
        AtomArray words;
        if (record_) {
            *words.AppendOne() = record_->WeaponOfChoice;
            *words.AppendOne() = record_->Title;
            *words.AppendOne() = record_->Rank;
            *words.AppendOne() = record_->Class;
        } else {
            // Without a record the variant is still chosen from four words, all left blank, so the
            // positions mean the same as in the branch above.
            words.ResetSize(4);
        }
        const ModelVariant* variant = ModelDefinition::ChooseVariant(definition, words);
        model_.SetDefinition(model_.DefinitionFile(), definition, variant);
        if (variant) host_.VariantRef() = variant->name;
    }
    actor_.Load(actorName_);
    queue_.ResetTracks();

    // The common properties and the character's own in one batch: a fresh
    // host takes them in one go. The host is named by the record's printed
    // handle, which is the character's address.
    ScriptVariableBatch batch(host_.Variables());
    // The common properties go into the batch before the character's own. Nothing reaches the host
    // until Apply, and the variables from the record are created after that.
    BindCommonProperties(batch, host_, this, true);
    BindProperties(batch);
    batch.Apply();
    host_.CreateVarsFromRecord(AtomArray());

    pose_ = AtomOf<"DEFAULT">();
    poseSpeed_ = 1.0f;
    // These start values do not hold back the first pose: SetShown(true) blanks them before it
    // calls PlayPose.
    currentPose_ = AtomOf<"DEFAULT">();
    currentPoseSpeed_ = 1.0f;

    // A footprint is set up only when its radius in the definition passes the limit; a radius of
    // exactly 1.0 does not. UpdateFootprint skips a footprint whose flags are 0.
    if (const ModelDefinition* definition = model_.Definition()) {
        if (definition->radOuter > kMinRadius) {
            body_.mask = 0;
            body_.kind = 1;
            body_.flags = 4;
        }
        if (definition->radSense > kMinRadius) {
            sense_.mask = 11;
            sense_.kind = 0;
            sense_.flags = PathFootprint::kReportsContacts;
        }
    }
    body_.owner = &host_;
    sense_.owner = &host_;
    // The host's proxy is this object (the model's owner, set above).
    body_.ownerModel = this;
    sense_.ownerModel = this;
    body_.shapeName = AtomOf<"outer">();
    sense_.shapeName = AtomOf<"sense">();
    cellDirty_ = 1;
}

using Step = ScriptVariableStep;

// The keys of the steps are the same for every character: each run of them
// is a table made at its first use (where the names are first interned, as
// the calls one by one would intern them), and a character only writes its
// words.
void CharacterProxy::BindProperties(ScriptVariableBatch& batch) {
    // Keys and words are matched by position: words[0] is the address for "Pose", words[1] the one
    // for "PoseSpeed". A key added to a table needs its word at the same index below.
    static const uint64_t kPose[] = {Step::BindKey(AtomOf<"Pose">(), kTypeAtom),
                                     Step::BindKey(AtomOf<"PoseSpeed">(), kTypeFloat)};
    uint64_t* words = batch.AppendKeys(kPose);
    words[0] = Step::WordOfAddress(&pose_);
    words[1] = Step::WordOfAddress(&poseSpeed_);
    if (record_) {
        // The brain's properties go into the same batch, between the pose and the locks. The words
        // pointer is therefore taken again from AppendKeys for each table, and its index starts
        // again at 0.
        GetCharacterProxyHooks().bindBrain(*record_, batch);
        static const uint64_t kLocks[] = {
            Step::BindKey(AtomOf<"lockWaypt">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockContact">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockBehavior">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockAction">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockQueue">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockChat">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockDialog">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockInteract">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockAI">(), kTypeInteger),
            Step::BindKey(AtomOf<"lockSave">(), kTypeInteger),
            Step::SetKey(AtomOf<"Craft">(), kTypeFloat),
            Step::SetKey(AtomOf<"Duration">(), kTypeFloat),
        };
        // The first ten words are addresses, so a script that writes a lock writes the record's
        // field itself. The last two belong to SetKey steps and carry a starting value of 0.0
        // instead of an address.
        words = batch.AppendKeys(kLocks);
        words[0] = Step::WordOfAddress(&record_->LockWaypt);
        words[1] = Step::WordOfAddress(&record_->LockContact);
        words[2] = Step::WordOfAddress(&record_->LockBehavior);
        words[3] = Step::WordOfAddress(&record_->LockAction);
        words[4] = Step::WordOfAddress(&record_->LockQueue);
        words[5] = Step::WordOfAddress(&record_->LockChat);
        words[6] = Step::WordOfAddress(&record_->LockDialog);
        words[7] = Step::WordOfAddress(&record_->LockInteraction);
        words[8] = Step::WordOfAddress(&record_->LockAI);
        words[9] = Step::WordOfAddress(&record_->LockSave);
        words[10] = Step::WordOfFloat(0.0f);
        words[11] = Step::WordOfFloat(0.0f);
    }
    // Scripts write only the target of a track. TrackTarget notices the change by comparing it
    // with the last word, which is not bound.
    static const uint64_t kTracks[] = {Step::BindKey(AtomOf<"bTrackSpine">(), kTypeAtom),
                                       Step::BindKey(AtomOf<"bTrackTurn">(), kTypeAtom),
                                       Step::SetKey(AtomOf<"fType">(), kTypeAtom)};
    words = batch.AppendKeys(kTracks);
    words[0] = Step::WordOfAddress(&spineTrack_.target);
    words[1] = Step::WordOfAddress(&turnTrack_.target);
    words[2] = Step::WordOfAtom(AtomOf<"grounded">());
    static const uint64_t kCollider[] = {Step::BindKey(AtomOf<"fCollider">(), kTypeInteger)};
    batch.AppendKeys(kCollider)[0] = Step::WordOfAddress(&collider_);
}

// This body runs before the members are destroyed, so host_ and both footprints can still be used
// to leave the location.
CharacterProxy::~CharacterProxy() {
    // The location must not keep pointing at the footprints; the partners
    // hear the contacts end, the dying object's own scripts hear nothing.
    body_.owner = nullptr;
    sense_.owner = nullptr;
    body_.ownerModel = nullptr;
    sense_.ownerModel = nullptr;
    LeaveFootprints();
}

// ---------------------------------------------------------------------------
// The host's operations

WorldProxyList CharacterProxy::GetContactProxies(int32_t) {
    return sense_.ListContactModels();
}

void* CharacterProxy::QueryComponent(Atom name) {
    // The placement is what the brains and the engine ask for most.
    if (name == ComponentName(kVisual)) return PlacedProxy::QueryComponent(name);
    if (name == ComponentName(kHost)) return &host_;
    // The caller receives a void pointer and cannot adjust it, so the conversion to the base class
    // has to be made here. For the same reason the next line returns the same object unconverted,
    // as a TLTOCharacter.
    if (name == ComponentName(kModel)) return static_cast<TLTOModel*>(&model_);
    if (name == ComponentName(kCharacter)) return &model_;
    if (name == ComponentName(kActor)) return &actor_;
    if (name == ComponentName(kQueue)) return &queue_;
    return PlacedProxy::QueryComponent(name);
}

// The placement is written first and the host after it; Load has to read in the same order. If the
// placement fails, the host is not touched.
bool CharacterProxy::Save(Archive& archive) {
    return PlacedProxy::Save(archive) && host_.Save(archive);
}

bool CharacterProxy::Load(Archive& archive) {
    return PlacedProxy::Load(archive) && host_.Load(archive);
}

// ---------------------------------------------------------------------------
// Commands

bool CharacterProxy::RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                                int32_t tableIndex) {
    CommandScope scope;
    // The pose may be left out: with the arguments "SPEED", 2.0 the first word is the keyword, so
    // pose is blanked and PlayPose takes the "Pose" property at speed 2.0. Without "SPEED" the
    // -1.0 makes PlayPose use "PoseSpeed".
    if (word == AtomOf<"PLAY">() && subWord == AtomOf<"Pose">()) {
        Atom pose;
        if (arguments.Count() > 0) pose = arguments[0].ToAtom();
        // A pose named like the keyword is no pose.
        if (pose == AtomOf<"SPEED">()) pose = Atom();
        TypedValue speed;
        const float value =
            FindOption(arguments, AtomOf<"SPEED">(), speed) ? speed.ToFloat() : -1.0f;
        PlayPose(pose, value);
        return true;
    }
    if (word == AtomOf<"PLAY">() && subWord == AtomOf<"Action">()) {
        RunPlayAction(arguments);
        return true;
    }
    // Blanking the current pose makes the next PlayPose start its pose even if it is the one that
    // was playing, because its comparison can no longer match.
    if (word == AtomOf<"SYSTEM">() && subWord == AtomOf<"PoseReset">()) {
        currentPose_ = Atom();
        currentPoseSpeed_ = 0.0f;
        model_.RequestBaseRestart();
        return true;
    }
    // The host gets the first try at every other command, and the placed object sees only what the
    // host did not take.
    if (host_.RunCommand(word, subWord, arguments, tableIndex)) return true;
    return PlacedProxy::RunCommand(word, subWord, arguments, tableIndex);
}

void CharacterProxy::RunPlayAction(const TypedValueArray& arguments) {
    if (arguments.Count() == 0) return;
    const Atom action = arguments[0].ToAtom();
    if (action == AtomOf<"CANCEL">()) {
        if (record_) GetCharacterProxyHooks().cancelActions(*record_, true);
        return;
    }
    // "END" empties the action queue and then cancels the brain's requests; "CANCEL" above does
    // only the second step.
    if (action == AtomOf<"END">()) {
        if (record_) {
            GetCharacterProxyHooks().clearActionQueue(*record_);
            GetCharacterProxyHooks().cancelActions(*record_, true);
        }
        return;
    }
    auto* node = new (std::nothrow) PipeAction();
    if (!node) return;
    node->action = action;
    TypedValue value;
    if (FindOption(arguments, AtomOf<"BRANCH">(), value)) node->branch = value.ToAtom();
    if (FindOption(arguments, AtomOf<"SPEED">(), value)) node->speed = value.ToFloat();
    node->interruptible = true;
    node->background = true;
    // "WAIT" only adds a flag to the request. Whether the action is taken is still decided by the
    // brain.
    int32_t flags = tPipePlayer::kStopOnFailure;
    if (HasWord(arguments, AtomOf<"WAIT">())) flags |= tPipePlayer::kQueueAnyway;
    CharacterProxyHooks& hooks = GetCharacterProxyHooks();
    if (!record_ || !hooks.submitRequest.IsFilled()) {
        // Nobody takes it: the node holds no reference and goes at once.
        node->AddRef();
        node->Release();
        return;
    }
    // The node must not be touched after this call: a refused one has been released by the brain
    // and an accepted one belongs to the queue. That is why the answer is not used.
    hooks.submitRequest(*record_, node, kScriptedPriority, flags);
}

// Pose and speed fall back separately, first to the script property and then to the fixed default.
// The test is written as !(speed >= 0) so that a NaN falls back as well as a negative number.
void CharacterProxy::PlayPose(Atom pose, float speed) {
    if (!pose.IsValid()) pose = pose_;
    if (!pose.IsValid()) pose = AtomOf<"DEFAULT">();
    if (!(speed >= 0.0f)) speed = poseSpeed_;
    if (!(speed >= 0.0f)) speed = 1.0f;
    // With 1.0 playing, a request for the same pose at 1.0005 changes nothing, while one at 1.01
    // starts it again. The values compared are those last requested here, not what the model
    // reports.
    if (pose == currentPose_ && std::fabs(speed - currentPoseSpeed_) < kPoseSpeedTolerance) return;
    currentPoseSpeed_ = speed;
    currentPose_ = pose;
    PlayRequest request;
    request.action = pose;
    request.speed = speed;
    actor_.StartBase(request);
}

// ---------------------------------------------------------------------------
// Update, showing and hiding

void CharacterProxy::Update(int32_t phase) {
    if (IsHidden()) return;
    // What the handlers release waits for the next tick.
    CommandScope scope;
    if (phase == 1) {
        if (record_) GetCharacterProxyHooks().faceEnemy(*record_);
        FireVisualFromVariable(AtomOf<"cbUpdateEngine">());
        // The tracking step is kept between 0 and 0.1: a frame of 0.5 turns the body as if 0.1 had
        // passed, and a negative or NaN time counts as 0. The queue below runs on the animation
        // time and is not limited by this.
        float dt = FrameTime;
        if (!(dt >= 0.0f)) dt = 0.0f;
        if (dt > 0.1f) dt = 0.1f;
        actor_.Track(dt);
        host_.Update(1);
        queue_.Tick(AnimTimeValue());
    } else if (phase == 0) {
        FireVisualFromVariable(AtomOf<"cbUpdateServer">());
        TrackTarget(AtomOf<"turn">(), turnTrack_, turnPath_);
        TrackTarget(AtomOf<"spine">(), spineTrack_, spinePath_);
        model_.RefreshChannels();
        if (queue_.Count() == 0) actor_.ResetTracking();
        host_.Update(0);
        // The flag is taken once, after the host's update, and kept in a local because the path
        // cell and both footprints depend on the same answer.
        const bool moved = host_.TakeMovedFlag();
        host_.TakeSecondChangeFlag();
        if (moved) cellDirty_ = 1;
        UpdateFootprint(body_, moved);
        UpdateFootprint(sense_, moved);
        UpdateCraftEffects();
    }
    UpdateInventory(phase);
}

void CharacterProxy::UpdateFootprint(PathFootprint& footprint, bool moved) {
    if (footprint.flags == 0 || IsHidden()) return;
    // A footprint follows either a move or a switch of "fCollider". A character that stands still
    // with an unchanged collider costs nothing here.
    const uint8_t active = collider_ != 0 ? 1 : 0;
    if (!moved && footprint.active == active) return;
    footprint.active = active;
    host_.MovePathOccupancy(footprint);
}

void CharacterProxy::UpdateInventory(int32_t phase) {
    if (!record_) return;
    // A handler may change the list meanwhile: the walk keeps its own copy.
    const RecordArray inventory = record_->Inventory;
    for (DbObject* item : inventory)
        if (item) item->UpdateProxy(phase);
}

void CharacterProxy::EnterFootprints() {
    host_.UpdatePathOccupancy(true, body_);
    host_.UpdatePathOccupancy(true, sense_);
}

void CharacterProxy::LeaveFootprints() {
    host_.UpdatePathOccupancy(false, body_);
    host_.UpdatePathOccupancy(false, sense_);
}

// Asking for the state the object is already in does nothing, so the enter and leave steps below
// stay paired.
void CharacterProxy::SetShown(bool shown) {
    if (shown == !IsHidden()) return;
    CommandScope scope;
    pathCell_ = nullptr;
    // Forgetting the known effects makes the first logic pass after showing treat each one still
    // active as new, so its visual is switched on again.
    craftEffects_ = CraftFxList();
    if (shown) {
        currentPose_ = Atom();
        currentPoseSpeed_ = 0.0f;
        host_.Show(true);
        // The host may still be hidden after Show(true). Then nothing further is set up, and a
        // later SetShown(true) tries again from the start.
        if (IsHidden()) return;
        host_.SetBaseScale(1.0f);
        AtomArray names;
        // The model gets one channel name for each of the actor's groups, in the actor's order,
        // which is why the actor has to be loaded in Build before this.
        for (int32_t i = 0; i < actor_.GroupCount(); ++i)
            *names.AppendOne() = actor_.GroupAt(i).name;
        model_.SetupChannels(names);
        ApplyPlacement();
        actor_.BuildNodes();
        if (record_) GetCharacterQueryServices().resetCombatBrain(record_, 1);
        EnterFootprints();
        FireVisualEvent(AtomOf<"Show">());
        // A blank pose and -1.0 mean the "Pose" and "PoseSpeed" properties. This always starts a
        // pose, since the current one was blanked above.
        PlayPose(Atom(), -1.0f);
        return;
    }
    // The footprints leave, the "Hide" event fires and the queue is cleared while the host is
    // still shown; only then is it hidden.
    LeaveFootprints();
    FireVisualEvent(AtomOf<"Hide">());
    if (record_) {
        GetCharacterQueryServices().resetCombatBrain(record_, 0);
        const RecordArray inventory = record_->Inventory;
        for (DbObject* item : inventory)
            if (item) item->ShowProxy(false);
    }
    queue_.Clear(true);
    actor_.ResetTracking();
    host_.Show(false);
    if (record_) {
        // The locks are cleared after the "Hide" event and the queue's end, so a lock set by a
        // script during those steps does not outlast the hiding.
        int32_t* const locks[] = {&record_->LockWaypt,    &record_->LockContact,
                                  &record_->LockBehavior, &record_->LockQueue,
                                  &record_->LockAction,   &record_->LockChat,
                                  &record_->LockDialog,   &record_->LockInteraction,
                                  &record_->LockAI,       &record_->LockSave};
        for (int32_t* lock : locks)
            *lock = 0;
        GetCharacterQueryServices().updateWaypointRole(record_, 0);
    }
}

// ---------------------------------------------------------------------------
// Tracking, turning and the spine

void CharacterProxy::StopTracking(Track& track, ObjectPath& path) {
    track.last = Atom();
    track.target = Atom();
    path = ObjectPath();
}

void CharacterProxy::TrackTarget(Atom kind, Track& track, ObjectPath& path) {
    // The text is parsed only when the word changes, but the path is resolved again on each pass,
    // so a moving target is followed without parsing it anew.
    if (track.target != track.last) {
        track.last = track.target;
        path.Parse(track.target.IsValid() ? track.target.Text() : nullptr);
        if (path.Count() == 0) actor_.ClearTrackTarget(kind);
    }
    if (path.Count() == 0) return;
    Vec3 position;
    Vec3 orientation;
    if (ResolvePathPlacement(this, path, position, orientation)) {
        // The first position is the character's own and the second the local one just resolved,
        // which hides the member of the same name.
        actor_.SetTrackTarget(kind, DirectionToAngles(this->position, position));
    } else {
        StopTracking(track, path);
    }
}

void CharacterProxy::SpineLookAt(const Vec3& point) {
    SpineTo(DirectionToAngles(position, point));
}

// StopTracking also blanks the bound "bTrackSpine" word. Without it the next logic pass would
// resolve the old path and replace these angles.
void CharacterProxy::SpineTo(const Vec3& angles) {
    actor_.SetTrackTarget(AtomOf<"spine">(), angles);
    actor_.Track(0.0f);
    StopTracking(spineTrack_, spinePath_);
}

// The actor's target is cleared here directly, because StopTracking leaves both words equal and
// TrackTarget then sees no change to act on.
void CharacterProxy::SpineRelease() {
    actor_.ClearTrackTarget(AtomOf<"spine">());
    actor_.Track(0.0f);
    StopTracking(spineTrack_, spinePath_);
}

Vec3 CharacterProxy::SpineLeftover() {
    return actor_.SpineLeftover();
}

void CharacterProxy::TurnToward(const Vec3& point) {
    TurnTo(DirectionToAngles(position, point));
}

void CharacterProxy::TurnTo(const Vec3& angles) {
    actor_.SetTrackTarget(AtomOf<"turn">(), angles);
    actor_.Track(0.0f);
    StopTracking(turnTrack_, turnPath_);
}

void CharacterProxy::TurnRelease() {
    actor_.ClearTrackTarget(AtomOf<"turn">());
    actor_.Track(0.0f);
    StopTracking(turnTrack_, turnPath_);
}

Vec3 CharacterProxy::TurnOffset() {
    return actor_.TurnOffset();
}

// ---------------------------------------------------------------------------
// Crafting visuals

void CharacterProxy::UpdateCraftEffects() {
    if (!record_) return;
    CharacterProxyHooks& hooks = GetCharacterProxyHooks();
    const CraftFxList current = hooks.craftEffectKeys(*record_);
    const CraftFxList old = craftEffects_;
    std::vector<uint8_t> seen(static_cast<size_t>(old.Count()), 0);
    for (int32_t i = 0; i < current.Count(); ++i) {
        const CraftFxEntry& key = current[i];
        bool found = false;
        for (int32_t j = 0; j < old.Count(); ++j) {
            if (seen[static_cast<size_t>(j)] || !(old[j] == key)) continue;
            seen[static_cast<size_t>(j)] = 1;
            found = true;
            break;
        }
        if (!found) {
            // The variables are published before the event so that its handlers can read them. The
            // index is the position in the current list, which is the order the hook expects.
            hooks.publishCraftEffect(*record_, i);
            record_->FireEvent(AtomOf<"Craft:FX:ON">(), key.branch);
        }
    }
    // Ends are reported after all beginnings, so an effect replaced by another within one pass
    // gives its "OFF" after the new one's "ON".
    for (int32_t j = 0; j < old.Count(); ++j) {
        if (seen[static_cast<size_t>(j)]) continue;
        hooks.resetCraftVariables(*record_, old[j]);
        record_->FireEvent(AtomOf<"Craft:FX:OFF">(), old[j].branch);
    }
    // The list read at the start is stored, not a fresh one, so a change made by a handler during
    // this pass shows up as a difference in the next.
    craftEffects_ = current;
}

// ---------------------------------------------------------------------------
// The path cell and the queries of the combat brain

PathRecord* CharacterProxy::PathCell() const {
    // The generation is compared before the pointer is handed out, so use this instead of
    // pathCell_ wherever the cell is going to be read.
    return pathCellGeneration_ == GlobalPathGrid().Generation() ? pathCell_ : nullptr;
}

void CharacterProxy::SetPathCell(PathRecord* cell) {
    pathCell_ = cell;
    pathCellGeneration_ = GlobalPathGrid().Generation();
}

void CharacterProxy::RefreshPathCell(int32_t, int32_t code) {
    if (code != kPathCellCode) return;
    PathRecord* const cell = PathCell();
    // The lookup is skipped only while the cell belongs to the loaded grid and the character has
    // not moved. If no cell was found last time, each call searches again, even without a move.
    if (cell && !cellDirty_) return;
    cellDirty_ = 0;
    SetPathCell(LocationProxy::FindCell(static_cast<WorldProxy*>(GetLocation()), position, cell));
}

float CharacterProxy::BlockedDistanceAhead(float yaw) {
    const Vec3 forward = AnglesToAxis(Vec3(0.0f, yaw, 0.0f), 2);
    PathRecord* const cell = PathCell();
    if (!cell) return -1.0f;
    Vec3 d(cell->centre.x - position.x, 0.0f, cell->centre.z - position.z);
    const float length = d.Length();
    // Standing exactly on the centre gives length 0; d then stays zero instead of being divided by
    // it.
    if (length != 0.0f) d *= 1.0f / length;
    // With forward (0, 0, 1) and the centre at an offset of (0, 0, -5), d becomes (0, 0, -1) and
    // the dot product -1, so the answer is 0.0 if 5 exceeds the cell scale. A player gets this 0.0
    // too; only the cone's answer below is turned into -1.0.
    if (length > PathCellScale && d.Dot(forward) < 0.0f) return 0.0f;
    const bool player = record_ && record_->GetKind() == AtomOf<"player">();
    const float answer = cell->BlockedDistanceInCone(Vec4(forward.x, forward.y, forward.z, 1.0f),
                                                     player ? kConePlayer : kConeOther);
    if (player && answer == 0.0f) return -1.0f;
    return answer;
}

bool CharacterProxy::ActionGeometry(PipeAction* node, ActionGeometryRecord& out) {
    if (!queue_.ActionGeometry(node, out)) return false;
    model_.ApplyScale(out.rangeMin);
    model_.ApplyScale(out.rangeMax);
    model_.ApplyScale(out.moveSpeed);
    // The shape value is added after the scaling and is not scaled itself: a largest range of 2 at
    // scale 1.5 with "range" 0.5 gives 3.5.
    const float range = GetShapeValue(AtomOf<"range">());
    out.rangeMax += Vec3(range, range, range);
    return true;
}

// ---------------------------------------------------------------------------
// The action queue

bool CharacterProxy::Enqueue(PipeAction* node, int32_t flags) {
    return queue_.Enqueue(node, flags);
}
bool CharacterProxy::Terminate(PipeAction* node, Atom name, float value) {
    return queue_.Terminate(node, name, value);
}
bool CharacterProxy::CancelAll(bool force) {
    return queue_.CancelAll(force);
}
bool CharacterProxy::Cancel(PipeAction* node, bool force) {
    return queue_.Cancel(node, force);
}
bool CharacterProxy::ChangeSpeed(PipeAction* node) {
    return queue_.ChangeSpeed(node);
}
PipeAction* CharacterProxy::CurrentOf(PipeAction* root) {
    return queue_.CurrentOf(root);
}
PipeAction* CharacterProxy::Foreground() {
    return queue_.Foreground();
}
PipeAction* CharacterProxy::RootAt(int32_t index) {
    // An index outside the queue gives null, so callers may probe positions without asking for the
    // count first.
    return index >= 0 && index < queue_.Count() ? queue_.RootAt(index) : nullptr;
}
int32_t CharacterProxy::Count() {
    return queue_.Count();
}
bool CharacterProxy::TerminateAll(Atom name, float value) {
    for (int32_t i = 0; i < queue_.Count(); ++i)
        queue_.Terminate(queue_.RootAt(i), name, value);
    return true;
}
bool CharacterProxy::Clear(bool force) {
    return queue_.Clear(force);
}
void CharacterProxy::SetOwnerWord(int32_t word) {
    queue_.SetOwnerWord(word);
}
bool CharacterProxy::ActionProps(PipeAction* node, TextDocument& target) {
    return queue_.ActionProps(node, target);
}
int32_t CharacterProxy::CountActionsWithPrefix(Atom name) {
    return actor_.CountActionsWithPrefix(name);
}
bool CharacterProxy::HasAction(Atom name) {
    return actor_.FindAction(name, false) != nullptr;
}
bool CharacterProxy::ActionBlock(Atom name, TextDocument& block) {
    const ActorAction* found = actor_.FindAction(name, false);
    // An unknown action leaves the caller's document as it was. Once the action is found the
    // document is replaced, even if the search for its "props" block then fails.
    if (!found) return false;
    block = TextDocument();
    block.Parse(found->props, kCombineDuplicate);
    block.Rewind();
    return block.FindBlock(AtomOf<"props">(), name);
}

world::CharacterLevel* CharacterBodyOf(RecordProxy* proxy) {
    if (!proxy) return nullptr;
    // Null has to be ruled out first, since typeid on a dereferenced null pointer throws. A class
    // derived from CharacterProxy fails this exact test but is still found by the dynamic_cast
    // below.
    if (typeid(*proxy) == typeid(CharacterProxy)) return static_cast<CharacterProxy*>(proxy);
    return dynamic_cast<world::CharacterLevel*>(proxy);
}
