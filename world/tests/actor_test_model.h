/*
 * Answers the calls an actor makes on its model from plain public fields, so a test can script the
 * replies and read back what was asked. Channels are addressed by their index in one vector: a
 * test adds them by name, the code under test looks the index up and then starts, updates or stops
 * that entry. No time passes here, so a position or running flag changes only through a call or a
 * direct write by the test. Owner commands and base layers are kept in the order they came.
 */
#pragma once
// A skeletal model double for the actor and its track links: named
// animations, channels whose position and running flag the test sets, and the
// atom lists handed to the owner's command list.

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/text_document.h"
#include "world/actor_set.h"
#include "world/anim_channel.h"

// A document parsed from .hxm text, every block kept.
inline TextDocument ActorDocument(const std::string& text) {
    SharedStringArray lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        *lines.AppendOne() = SharedString(line.c_str());
    TextDocument document;
    document.Parse(lines, kCombineDuplicate);
    return document;
}

class ActorTestModel : public ActorModel {
public:
    struct ChannelState {
        std::string name;
        bool running = false;
        float position = 0.0f;
        int starts = 0;
        int stops = 0;
        int speedChanges = 0;
        // The description of the last start.
        AnimChannelDescription started;
    };

    std::set<std::string> animations;
    std::vector<ChannelState> channels;
    bool startFails = false;
    // Where a started channel stands (its start point).
    float startPosition = 0.0f;
    std::vector<std::vector<std::string>> commands;
    // Runs after a list is recorded, as a script would.
    std::function<void(const AtomArray&)> onCommand;
    bool hasObject = true;
    std::vector<AnimChannelDescription> baseLayers;

    int AddChannel(const char* name) {
        ChannelState state;
        state.name = name;
        channels.push_back(state);
        // The index stays valid because entries are only appended here, but a reference into the
        // vector may dangle after the next append.
        return static_cast<int>(channels.size()) - 1;
    }

    bool HasAnimation(Atom name) const override { return animations.count(name.Text()) != 0; }
    int32_t FindChannel(Atom name) const override {
        // With duplicate names the first channel added wins; an unknown name gives -1, which the
        // other methods must not be handed.
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].name == name.Text()) return static_cast<int32_t>(i);
        return -1;
    }
    bool StartChannel(int32_t channel, const AnimChannelDescription* description) override {
        // An index outside the vector, -1 included, makes at() throw instead of touching foreign
        // memory.
        ChannelState& state = channels.at(static_cast<size_t>(channel));
        // A failing start is counted too, so starts tells attempts, not successes.
        ++state.starts;
        // A null description leaves the one of the previous start in place.
        if (description) state.started = *description;
        state.running = !startFails;
        state.position = startFails ? 0.0f : startPosition;
        return state.running;
    }
    bool UpdateChannel(int32_t channel, const AnimChannelDescription*) override {
        ++channels.at(static_cast<size_t>(channel)).speedChanges;
        return true;
    }
    bool StopChannel(int32_t channel) override {
        ChannelState& state = channels.at(static_cast<size_t>(channel));
        ++state.stops;
        state.running = false;
        return true;
    }
    bool GetChannelState(int32_t channel, float& position) override {
        const ChannelState& state = channels.at(static_cast<size_t>(channel));
        position = state.position;
        return state.running;
    }
    float GetChannelPosition(int32_t channel) override {
        return channels.at(static_cast<size_t>(channel)).position;
    }
    void SetChannelPosition(int32_t channel, float percent) override {
        channels.at(static_cast<size_t>(channel)).position = percent;
    }
    void RunOwnerCommands(const AtomArray& list) override {
        std::vector<std::string> texts;
        for (const Atom atom : list)
            texts.emplace_back(atom.Text());
        // The list is recorded before the callback runs, so a command issued from inside the
        // callback lands after the one that caused it.
        commands.push_back(texts);
        if (onCommand) onCommand(list);
    }
    bool HasObject() const override { return hasObject; }
    void SetBaseLayer(const AnimChannelDescription& description) override {
        baseLayers.push_back(description);
    }
};
