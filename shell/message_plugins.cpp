/*
 * Turns packets received by two replicated endpoints into framework messages, and builds the node
 * and script packets that go out. Static registrars offer the classes by name, and Initialize adds
 * an endpoint to the distribution manager. On receipt the strings are read first and checked once,
 * then posted through TheNetMessageRouter and logged or given their payload. The senders write
 * their fields in the order OnReceivePacket reads them, so both sides of a format have to change
 * together.
 */
#include "shell/message_plugins.h"

#include "foundation/log.h"
#include "foundation/plugin_factory.h"
#include "shell/distribution_mng.h"
#include "shell/net_message.h"
#include "shell/wmessage.h"

NetMessageRouter* TheNetMessageRouter = nullptr;
ANetMessageSim* TheNetMessageSim = nullptr;
ANetMessanger* TheNetMessanger = nullptr;

// A message that arrives through ANetMessanger. It reads no payload of its own; a
// message class that carries one overrides ReadPayload.
class ANetMessangerMsg final : public WMessage {};

namespace {

// Each factory stands before the registrar that takes its address, because statics in one source
// file are built in the order of their definition.
PluginFactoryFor<ANetMessageSim> simFactory("ANetMessageSim", "user");
PluginRegistrar simRegistrar(&simFactory);
PluginFactoryFor<ANetMessanger> messangerFactory("ANetMessanger", "MessagePlugin");
PluginRegistrar messangerRegistrar(&messangerFactory);
PluginFactoryFor<ANetMessangerMsg> messangerMsgFactory("ANetMessangerMsg", "user");
PluginRegistrar messangerMsgRegistrar(&messangerMsgFactory);
// The message manager posts every message class under "MessagePlugin"; without this
// second registration a packet naming ANetMessangerMsg would post nothing.
PluginFactoryFor<ANetMessangerMsg> messangerMsgPostFactory("ANetMessangerMsg", "MessagePlugin");
PluginRegistrar messangerMsgPostRegistrar(&messangerMsgPostFactory);

// The class, name and target of a posted message, as packet 0 and 1 carry them.
struct PostedTexts {
    WString className;
    WString name;
    WString target;
};

// Each read is a statement of its own, which fixes the wire order of class, name and target.
// Failure is not reported here: the caller asks the reader before it uses the texts.
void ReadPostedTexts(NetReader& reader, PostedTexts* texts) {
    texts->className = reader.String();
    texts->name = reader.String();
    texts->target = reader.String();
}

WObject* Post(const PostedTexts& texts) {
    // Without a router nothing is posted, and the null answer also keeps callers from using the
    // router afterwards.
    if (TheNetMessageRouter == nullptr) return nullptr;
    // The router takes name, target, class, while the packet carries the class first.
    return TheNetMessageRouter->Post(texts.name.Text(), texts.target.Text(),
                                     texts.className.Text());
}

void RegisterWithDistribution(WDistributable* object) {
    // Without a distribution manager the object stays unregistered, yet Initialize still answers
    // 0.
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(object);
}

}  // namespace

ANetMessageSim::~ANetMessageSim() {
    // The comparison matters when a newer object already took the global: destroying the older one
    // must not clear it.
    if (TheNetMessageSim == this) TheNetMessageSim = nullptr;
}

int ANetMessageSim::Initialize() {
    MainLog.Printf("Server ANetMessageSim initialized.");
    RegisterWithDistribution(this);
    return 0;
}

void ANetMessageSim::OnReceivePacket(int packetType, ANetMessage& message) {
    NetReader reader(message);
    switch (packetType) {
        case kPacketMessage: {
            PostedTexts texts;
            ReadPostedTexts(reader, &texts);
            // One check after the last read covers all three strings, so nothing is posted from a
            // packet that was cut short.
            if (reader.Failed()) return;
            Post(texts);
            // Logged whether or not Post made a message, so this line in the log is no proof of
            // delivery.
            MainLog.Printf("ANetMessageSim::OnReceivePacket() info: network message %s:%s(%s)",
                           texts.name.Text(), texts.target.Text(), texts.className.Text());
            break;
        }
        case kPacketNodeMessage: {
            const WString node = reader.String();
            PostedTexts texts;
            ReadPostedTexts(reader, &texts);
            if (reader.Failed()) return;
            const Symbol nodeName(node);
            WObject* posted = Post(texts);
            // A non-null message implies a router, since Post answers null without one; that is
            // why the pointer is not tested again.
            if (posted != nullptr) TheNetMessageRouter->DeliverByName(nodeName, posted);
            MainLog.Printf(
                "ANetMessageSim::OnReceivePacket() info: network node message %s-%s:%s(%s)",
                node.Text(), texts.className.Text(), texts.name.Text(), texts.target.Text());
            break;
        }
        case kPacketScript: {
            const WString first = reader.String();
            const WString second = reader.String();
            const int value = static_cast<int>(reader.UInt8());
            if (reader.Failed()) return;
            // A script packet is only logged here; no message is posted for it.
            MainLog.Printf(
                "ANetMessageSim::OnReceivePacket() info: network script message %s:%s~%d",
                first.Text(), second.Text(), value);
            break;
        }
        default:
            break;
    }
}

// Writes node, class, name and target, the order in which the kPacketNodeMessage case reads them.
// If no packet can be created, nothing is sent and the caller is not told.
void ANetMessageSim::SendNodeMessage(const Symbol& nodeName, const char* className,
                                     const Symbol& name, const Symbol& target,
                                     EngineClient client) {
    ANetMessage* packet = CreatePacket(kPacketNodeMessage);
    if (packet == nullptr) return;
    packet->WriteString(WString(nodeName.Text()));
    // A null class name goes out as an empty string, so the packet still holds its four strings.
    packet->WriteString(WString(className != nullptr ? className : ""));
    packet->WriteString(WString(name.Text()));
    packet->WriteString(WString(target.Text()));
    SendPacket(packet, client);
}

void ANetMessageSim::SendNodeMessage(const Symbol& nodeName, const WMessage& message,
                                     EngineClient client) {
    SendNodeMessage(nodeName, message.ClassNameText(), message.GetName(), message.GetTarget(),
                    client);
}

void ANetMessageSim::SendScriptMessage(const WString& first, const WString& second, int value,
                                       EngineClient client) {
    ANetMessage* packet = CreatePacket(kPacketScript);
    if (packet == nullptr) return;
    packet->WriteString(first);
    packet->WriteString(second);
    // Only the low 8 bits travel: 300 arrives as 44 and -1 as 255.
    packet->WriteUInt8(static_cast<uint32_t>(value));
    SendPacket(packet, client);
}

ANetMessanger::~ANetMessanger() {
    if (TheNetMessanger == this) TheNetMessanger = nullptr;
}

int ANetMessanger::Initialize() {
    MainLog.Printf("Server ANetMessanger initialized.");
    RegisterWithDistribution(this);
    return 0;
}

void ANetMessanger::OnReceivePacket(int packetType, ANetMessage& message) {
    // Other packet types are ignored before anything is read from the message.
    if (packetType != kPacketMessage) return;
    NetReader reader(message);
    PostedTexts texts;
    ReadPostedTexts(reader, &texts);
    if (reader.Failed()) return;
    WObject* posted = Post(texts);
    // The payload follows the three strings, so it can be read only after them, and only when
    // there is a message object to receive it.
    if (posted != nullptr) TheNetMessageRouter->ReadPayload(posted, message);
}
