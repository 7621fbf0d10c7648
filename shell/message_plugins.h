#pragma once
// The message plug-ins: two replicated endpoints without fields of their own that
// carry framework messages and a few game events between the server and the client
// as custom packets (message 129, or 128 sub-type 2) of the distribution protocol.
// The server shell makes one of each at every world reset; scene objects send node
// and script messages to the client through the ANetMessageSim.
//
// Packets ("string" is a uint16 length and the characters):
//   ANetMessageSim  0  network message       string class, string name, string target
//                   1  network node message  string node, string class, string name,
//                                            string target
//                   2  network script        string first, string second, uint8 value
//   ANetMessanger   0  as ANetMessageSim's 0, then the payload of the message class

#include <cstdint>

#include "foundation/symbol.h"
#include "foundation/wstring.h"
#include "platform/engine/api/engine_types.h"
#include "shell/wdistributable.h"

class ANetMessage;
class WMessage;

// The framework message system as the message plug-ins reach it; the message
// manager provides it (see TheNetMessageRouter).
class NetMessageRouter {
public:
    // Posts a message of the class (the default message class for an empty text) with
    // the name and target; answers it, or null when the class cannot be made.
    virtual WObject* Post(const char* name, const char* target, const char* className) = 0;
    // Hands a posted message to the objects of the node of that name.
    virtual void DeliverByName(const Symbol& nodeName, WObject* message) = 0;
    // Lets a posted message read the rest of its payload from the network message.
    virtual void ReadPayload(WObject* message, ANetMessage& payload) = 0;

protected:
    ~NetMessageRouter() = default;
};

// The router while the message manager exists; null otherwise (received messages are
// then only logged).
extern NetMessageRouter* TheNetMessageRouter;

class ANetMessageSim : public WDistributable {
public:
    static constexpr int kPacketMessage = 0;
    static constexpr int kPacketNodeMessage = 1;
    static constexpr int kPacketScript = 2;

    // Clears TheNetMessageSim when it names this object.
    ~ANetMessageSim() override;
    // Logs and registers the object with the distribution manager; 0.
    int Initialize() override;
    // A packet from a client; one that ends early is dropped.
    void OnReceivePacket(int packetType, ANetMessage& message) override;

    // Packet 1 to the client (0: every client): the node name and the message's class
    // name, name and target.
    void SendNodeMessage(const Symbol& nodeName, const char* className, const Symbol& name,
                         const Symbol& target, EngineClient client);
    // The same for a posted message: its class name, name and target.
    void SendNodeMessage(const Symbol& nodeName, const WMessage& message, EngineClient client);
    // Packet 2 to the client: the two texts and the value as a byte.
    void SendScriptMessage(const WString& first, const WString& second, int value,
                           EngineClient client);
};

class ANetMessanger : public WDistributable {
public:
    static constexpr int kPacketMessage = 0;

    // Clears TheNetMessanger when it names this object.
    ~ANetMessanger() override;
    int Initialize() override;
    void OnReceivePacket(int packetType, ANetMessage& message) override;
};

// The plug-in objects of the current world (the server shell keeps them here).
extern ANetMessageSim* TheNetMessageSim;
extern ANetMessanger* TheNetMessanger;
