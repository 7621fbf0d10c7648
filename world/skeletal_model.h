#pragma once
// TLTOCharacter: the skeletal model part of characters (component name
// "TLTOCharacter"). Over the model part it adds the animation channels
// (world/anim_channel.h), the skeleton node names that bone tracking uses,
// and root motion: every frame the moves and turns that the playing
// animations carry go into the model part before it places the object. The
// move is local to the model and scaled with it; the turn adds to the
// model's angles in degrees.
//
// The character's world object sets the channels up from its actor's group
// names once the model is shown (SetupChannels) and refreshes them every
// frame; the actor's playback starts, stops and queries channels by index.
// An index outside the channel set is refused like a missing channel set.
//
// Skeleton node indices: -1 is the node "root", 0 the node "pelvis", 1 .. n
// the definition document's spine names in document order.

#include <cstdint>
#include <memory>

#include "foundation/atom.h"
#include "world/actor_set.h"
#include "world/anim_channel.h"
#include "world/model_part.h"

class TLTOCharacter : public ModelPart {
public:
    TLTOCharacter() = default;
    // Release: the channels remove their trackers while the engine object
    // lives.
    ~TLTOCharacter() override;

    // The model part's Create; then a shown instance replicates 100 times a
    // second and sets flag value 2 of its engine object's first flag word.
    void Create(const ModelCreateArgs& args) override;
    // The model part's Init; then, with an instance and at least one spine
    // name in the description, the spine names and nodes are taken from it.
    void Init(const SharedString& name, const ResolvedModel& description) override;
    // The channel set goes (every channel removes its tracker), the spine lists
    // go, then the model part's Release. Showing again needs SetupChannels.
    void Release() override;
    // Advances the channels, feeds their summed move and turn into the model
    // part, then the model part's Update.
    int32_t Update() override;

    // A new channel set for the layer names: channel 0 "ALL" on the main
    // tracker, channel i >= 1 names[i] with the weight set of that name (the
    // first name is never a channel's). Without an instance no channels.
    void SetupChannels(const AtomArray& names);
    // Ends finished plays and gives idle channels the base layer.
    void RefreshChannels();
    // The index of the first channel with that name; -1 when none.
    int32_t FindChannel(Atom name) const;
    // Plays the description on the channel: true when it plays afterwards.
    bool StartChannel(int32_t index, const AnimChannelDescription& description);
    // The description's speed for the channel's play; true (false only for
    // an index outside the channel set).
    bool UpdateChannel(int32_t index, const AnimChannelDescription& description);
    bool StopChannel(int32_t index);
    // position := the channel's position in percent; answers whether its play
    // is still before its end point. False (position untouched) without the
    // channel.
    bool GetChannelState(int32_t index, float& position) const;
    // The channel's position in percent; -1 without the channel.
    float GetChannelPosition(int32_t index) const;
    void SetChannelPosition(int32_t index, float percent);
    // The base layer becomes the description, restarted when a pose reset
    // asked for it; the request is consumed either way.
    void SetBaseLayer(const AnimChannelDescription& description);
    // The next SetBaseLayer restarts the base layer (a pose reset).
    void RequestBaseRestart() { baseRestart_ = 1; }
    bool BaseRestartRequested() const { return baseRestart_ != 0; }
    // True when the model (shown) has an animation of that name.
    bool HasAnimation(Atom name) const;

    int32_t GetNodeCount() const { return spineNames_.Count() + 1; }
    // -1 "root", 0 "pelvis", i >= 1 the spine name i - 1; -1 past the list.
    Atom GetNodeName(int32_t index) const;
    // Accepted and ignored: no node override reaches the engine.
    void SetNodeRotation(int32_t index, const Vec3& angles);

    AnimChannelSet* Channels() const { return channels_.get(); }
    const AtomArray& SpineNames() const { return spineNames_; }
    const AtomArray& SpineNodes() const { return spineNodes_; }

private:
    std::unique_ptr<AnimChannelSet> channels_;
    AtomArray spineNames_;
    AtomArray spineNodes_;
    uint8_t baseRestart_ = 0;
};

// The skeletal model as the character's actor and its track links see it.
// Animations play only while the model has its engine object and instance.
class CharacterActorModel : public ActorModel {
public:
    explicit CharacterActorModel(TLTOCharacter& model) : model_(model) {}
    CharacterActorModel(const CharacterActorModel&) = delete;
    CharacterActorModel& operator=(const CharacterActorModel&) = delete;

    bool HasAnimation(Atom name) const override { return model_.HasAnimation(name); }
    int32_t FindChannel(Atom name) const override { return model_.FindChannel(name); }
    bool StartChannel(int32_t channel, const AnimChannelDescription* description) override;
    bool UpdateChannel(int32_t channel, const AnimChannelDescription* description) override;
    bool StopChannel(int32_t channel) override { return model_.StopChannel(channel); }
    bool GetChannelState(int32_t channel, float& position) override {
        return model_.GetChannelState(channel, position);
    }
    float GetChannelPosition(int32_t channel) override {
        return model_.GetChannelPosition(channel);
    }
    void SetChannelPosition(int32_t channel, float percent) override {
        model_.SetChannelPosition(channel, percent);
    }
    void RunOwnerCommands(const AtomArray& list) override { model_.RunOwnerCommands(list); }
    bool HasObject() const override {
        return model_.HasEngineObject() && model_.Instance() != nullptr;
    }
    void SetBaseLayer(const AnimChannelDescription& description) override {
        model_.SetBaseLayer(description);
    }

private:
    TLTOCharacter& model_;
};
