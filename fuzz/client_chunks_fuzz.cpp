// The client's side of the wire: a run of server messages, each an int16 byte count
// (little-endian) and that many bytes, handed one by one to the stand-in client,
// which joins the data chunks into blobs; every blob and event that comes out is
// decoded and printed as the script client prints it.

#include "fuzz/fuzz_support.h"
#include "platform/client/game_client.h"
#include "platform/client/received_format.h"

namespace {

class NoHost final : public platform::client::ClientHost {
public:
    void SendToServer(const std::vector<uint8_t>&) override {}
    void RunFrames(int) override {}
    std::vector<platform::client::IncomingMessage> TakeMessages() override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    NoHost host;
    platform::client::GameClient client(host);
    std::vector<platform::client::Received> received;
    size_t at = 0;
    while (size - at >= 2) {
        const size_t length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        at += 2;
        // A copy of its own, so a read past the message's end is seen.
        const std::vector<uint8_t> message(data + at, data + at + length);
        at += length;
        client.Handle(message.data(), message.size(), &received);
    }
    for (const platform::client::Received& item : received)
        (void)platform::client::FormatReceived(item);
    return 0;
}
