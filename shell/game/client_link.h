#pragma once
// ClientLink is the client's end of the game: created when the client enters the world,
// bound to the player's interface record by the game session, destroyed when the
// client leaves. It is the client's channel (shell/channel/client_channel.h), through
// which the interface record and the session send to the client, and it hands the
// client's keys, picks and panel requests to the interface record and keeps the hold
// state that stops repeated move and target picks.

#include <cstdint>

#include "platform/engine/api/engine_types.h"
#include "shell/channel/client_channel.h"

class ANetMessage;
class DbInterface;
class TLTOCharacter;
class WorldProxy;

class ClientLink : public ClientChannel {
public:
    explicit ClientLink(EngineClient client = 0) : ClientChannel(client) {}

    DbInterface* Interface() const { return interface_; }
    void SetInterface(DbInterface* record) { interface_ = record; }
    TLTOCharacter* CharacterComponent() const { return character_; }
    void SetCharacterComponent(TLTOCharacter* component) { character_ = component; }
    bool Hold() const { return hold_ != 0; }
    int32_t HoldCountdown() const { return holdCountdown_; }

    // ---- from the client ----
    // A key event (input type 2): pressed hands (key, extra) to the interface
    // record's action keys; a release does nothing.
    void OnKey(int32_t key, uint8_t pressed, int32_t extra);
    // The client's panel request (message 10, positioned after its id): a panel name
    // asks for that panel's document, sent back as kind 2 behind the request id when
    // the interface record fills it; an empty name makes the three arguments an
    // interface command. A truncated message, a link without an interface record and
    // an unknown panel get nothing. A request with a NUL inside one of its texts is
    // refused whole (the game reads a text up to its NUL): a console line, and for
    // "savegame" and "loadgame" a failed save or load told to the player.
    void OnPanelRequest(ANetMessage& message);
    void OnPanelRequest(const PanelRequest& request);

    // Picks. MoveTo and PickTarget do nothing while the hold is set; otherwise they
    // hand the pick to the interface record (a run order to the point, a target) and
    // restart the hold countdown at 2. GoTo and Touch answer the interface record's
    // word, -1 without one.
    void MoveTo(float x, float y, float z);
    void PickTarget(WorldProxy* object);
    int32_t GoTo(float x, float y, float z);
    int32_t Touch(WorldProxy* object);
    // The hold: cleared by the client (message 13 with the button 255); stepped once
    // per location show, it sets once the countdown has run out.
    void ClearHold();
    void StepHold();

private:
    TLTOCharacter* character_ = nullptr;
    DbInterface* interface_ = nullptr;
    uint8_t hold_ = 0;
    int32_t holdCountdown_ = 0;
};

// The link an interface record's channel is. The game session binds interface records
// to the links the game shell made and to nothing else, so within the game every
// channel a record holds is a link; null stays null.
inline ClientLink* LinkOfChannel(ClientChannel* channel) {
    return static_cast<ClientLink*>(channel);
}
