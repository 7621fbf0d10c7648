// The engine's interface names its socket handles ModelSocket, as the model
// definitions name their sockets: in this file the engine's name is read as
// EngineSocketHandle.
#define ModelSocket EngineSocketHandle
#include "scene/model_instance.h"
#undef ModelSocket

#include "world/skeletal_model.h"

namespace {

// The instance's replication rate (sends per second).
constexpr int kInstanceRate = 100;

// The comparison is exact: negative zero counts as zero, while even the smallest motion is passed
// on to the model part.
bool IsZero(const Vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

}  // namespace

TLTOCharacter::~TLTOCharacter() {
    // During destruction a virtual call stays in this class, so this runs TLTOCharacter's Release,
    // which drops the channels and then goes on to the part's own Release.
    Release();
}

void TLTOCharacter::Create(const ModelCreateArgs& args) {
    ModelPart::Create(args);
    if (AModelInstance* instance = Instance()) {
        instance->SetRate(kInstanceRate);
        instance->SetEngineFlag2(true);
    }
}

void TLTOCharacter::Init(const SharedString& name, const ResolvedModel& description) {
    ModelPart::Init(name, description);
    // When either condition fails, this block leaves the lists as they were rather than clearing
    // them.
    if (Instance() != nullptr && description.spineNames.Count() > 0) {
        spineNames_ = description.spineNames;
        spineNodes_ = description.spineNodes;
    }
}

void TLTOCharacter::Release() {
    // A reset or the managers' end may have taken the engine object already:
    // its trackers went with it.
    if (channels_ && !IsListedNode(Node())) channels_->ForgetEngineObject();
    // The set must go before ModelPart::Release, because its channels take their trackers off an
    // engine object that has to exist at that point.
    channels_.reset();
    spineNames_ = AtomArray();
    spineNodes_ = AtomArray();
    ModelPart::Release();
}

int32_t TLTOCharacter::Update() {
    if (channels_) {
        // The channels advance first, so Move and Turn hold this frame's sums when they are read
        // below.
        channels_->Update();
        if (!IsZero(channels_->Move())) AddMove(channels_->Move());
        if (!IsZero(channels_->Turn())) AddTurn(channels_->Turn());
    }
    return ModelPart::Update();
}

void TLTOCharacter::SetupChannels(const AtomArray& names) {
    // Dropped before the instance check: a call without an instance leaves no channels rather than
    // the old ones, and the old set is gone before a new one is made on the same engine object.
    channels_.reset();
    AModelInstance* instance = Instance();
    if (instance == nullptr) return;
    channels_ = std::make_unique<AnimChannelSet>();
    // The same list serves twice, for the channel names and for the weight set names.
    channels_->Init(instance->GetEngineObject(), names.Count(), names, names);
}

void TLTOCharacter::RefreshChannels() {
    if (channels_) channels_->Refresh();
}

int32_t TLTOCharacter::FindChannel(Atom name) const {
    if (!channels_) return -1;
    for (int32_t i = 0; i < channels_->Count(); ++i)
        if (channels_->Channel(i)->name == name) return i;
    return -1;
}

bool TLTOCharacter::StartChannel(int32_t index, const AnimChannelDescription& description) {
    return channels_ && channels_->Play(index, description);
}

bool TLTOCharacter::UpdateChannel(int32_t index, const AnimChannelDescription& description) {
    // A missing channel set answers true although no speed was changed, so true does not prove
    // that a channel took the new speed.
    if (!channels_) return true;
    if (channels_->Channel(index) == nullptr) return false;
    channels_->SetSpeed(index, description);
    return true;
}

bool TLTOCharacter::StopChannel(int32_t index) {
    AnimChannel* channel = channels_ ? channels_->Channel(index) : nullptr;
    if (channel == nullptr) return false;
    channel->Stop();
    return true;
}

bool TLTOCharacter::GetChannelState(int32_t index, float& position) const {
    const AnimChannel* channel = channels_ ? channels_->Channel(index) : nullptr;
    if (channel == nullptr) return false;
    // A finished play also writes its position before the answer turns false, so false alone does
    // not tell a finished play from a missing channel.
    position = channel->GetPosition();
    return channel->running != 0;
}

float TLTOCharacter::GetChannelPosition(int32_t index) const {
    const AnimChannel* channel = channels_ ? channels_->Channel(index) : nullptr;
    return channel != nullptr ? channel->GetPosition() : -1.0f;
}

void TLTOCharacter::SetChannelPosition(int32_t index, float percent) {
    if (AnimChannel* channel = channels_ ? channels_->Channel(index) : nullptr)
        channel->SetPosition(percent);
}

void TLTOCharacter::SetBaseLayer(const AnimChannelDescription& description) {
    // Without channels the description is not kept for later; a set made afterwards needs another
    // call to get its base layer.
    if (channels_) channels_->SetDefault(description, baseRestart_ != 0);
    baseRestart_ = 0;
}

bool TLTOCharacter::HasAnimation(Atom name) const {
    const AModelInstance* instance = Instance();
    return instance != nullptr && name.IsValid() && instance->HasAnimation(name.Text()) != 0;
}

Atom TLTOCharacter::GetNodeName(int32_t index) const {
    if (index == -1) return AtomOf<"root">();
    if (index == 0) return AtomOf<"pelvis">();
    // With three spine names, indices 1 to 3 read entries 0 to 2; index 4, like anything below -1,
    // falls through to the invalid atom.
    if (index >= 1 && index - 1 < spineNames_.Count()) return spineNames_[index - 1];
    return Atom();
}

void TLTOCharacter::SetNodeRotation(int32_t index, const Vec3& angles) {
    (void)index;
    (void)angles;
}

bool CharacterActorModel::StartChannel(int32_t channel, const AnimChannelDescription* description) {
    return description != nullptr && model_.StartChannel(channel, *description);
}

bool CharacterActorModel::UpdateChannel(int32_t channel,
                                        const AnimChannelDescription* description) {
    // A null description gives false here, while a model without channels gives true for any
    // other.
    return description != nullptr && model_.UpdateChannel(channel, *description);
}
