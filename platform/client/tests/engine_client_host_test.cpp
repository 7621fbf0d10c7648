/*
 * Runs a scripted client against a real engine and checks both directions of the traffic. The
 * script's frames reach the shell's Update, whose state request the client answers; OnMessage
 * records each client message and sends its bytes back. The test then compares the recorded
 * messages and the printed lines, which show the order in which requests and echoes arrived.
 */
#include "platform/client/engine_client_host.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/client/client_message.h"
#include "platform/client/script_client.h"
#include "platform/engine/bit_message.h"
#include "testing/bytes.h"
#include "testing/quiet_server_shell.h"

namespace platform::client {
namespace {

using test_support::Bytes;

// A server shell that asks its client for state 1 at every frame and answers every
// client message with the message's own bytes as a blob of kind 77.
class EchoShell final : public test_support::QuietServerShell {
public:
    explicit EchoShell(engine::Server& server) : server_(server) {}
    const char* GetClassName() const override { return "EchoShell"; }
    void OnMessage(EngineClient client, ILTMessageRead* message) override {
        // Size and ReadData count in bits: a 20-byte event message has Size() 160 and needs a
        // buffer of 20 bytes.
        std::vector<uint8_t> bytes(message->Size() / 8);
        message->ReadData(bytes.data(), message->Size());
        received.push_back(bytes);
        Send(client, Bytes::Chunk(77, true, bytes));
    }
    void Update(float) override {
        for (EngineClient client : clients)
            Send(client, Bytes::EventMessage(0, 1, 0, 0));
    }

    std::vector<EngineClient> clients;
    std::vector<std::vector<uint8_t>> received;

private:
    void Send(EngineClient client, const std::vector<uint8_t>& bytes) {
        // Create takes its length in bits too, hence the times 8; the reference it returns is
        // given back by Release once the message has been sent.
        engine::ReadMessage* message =
            engine::ReadMessage::Create(bytes, static_cast<uint32_t>(bytes.size() * 8));
        server_.SendToClient(message, client, kMessageGuaranteed);
        message->Release();
    }
    engine::Server& server_;
};

TEST(EngineClientHost, CarriesTheScriptClientsTrafficThroughTheEngine) {
    engine::Engine engine;
    EchoShell shell(engine.GetServer());
    engine.Master().AddImplementation(&shell, kServerShellName, kServerShellVersion);
    const EngineClient client = engine.GetServer().AddClient();
    shell.clients.push_back(client);

    EngineClientHost host(engine, client);
    // Without this note the client would have no world entry to report, and the first message, the
    // report of 4, would be missing below.
    host.NoteWorldEntered();
    std::istringstream in("frames 1\nclick 1 2\n");
    std::ostringstream out;
    EXPECT_EQ(RunScriptClient(in, out, host), 0);

    // The report of 4, the answer to the frame's request, the click; each echoed.
    const std::vector<std::vector<uint8_t>> sent = {
        Bytes::EventMessage(0, 4, 0, 0), Bytes::EventMessage(0, 1, 0, 0), BuildConsoleClick(1, 2)};
    EXPECT_EQ(shell.received, sent);
    // Event messages are 20 bytes and the click is 12, three 32-bit values, which tells the echoes
    // apart.
    EXPECT_EQ(out.str(),
              "data 77 20\n"
              "event 0 1 0 0\n"
              "data 77 20\n"
              "data 77 12\n");
    // The shell was declared after the engine and so is destroyed first; the master must let go of
    // its address before that.
    engine.Master().RemoveImplementation(&shell, kServerShellName);
}

}  // namespace
}  // namespace platform::client
