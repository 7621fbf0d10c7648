// The script client's command lines: the input is a script, its lines (cut at line
// feeds) run one by one as the headless client runs a script, against a host that
// takes every message and sends none. Lines after the first that ran more than
// 100,000 frames are not run: a line may run up to a million frames, which a host
// without a game does in a moment, but many such lines would only measure the loop.

#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/client/script_client.h"

namespace {

class QuietHost final : public platform::client::ClientHost {
public:
    void SendToServer(const std::vector<uint8_t>&) override {}
    void RunFrames(int count) override { frames += count; }
    std::vector<platform::client::IncomingMessage> TakeMessages() override { return {}; }
    int64_t frames = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    QuietHost host;
    std::ostringstream out;
    platform::client::ScriptClient script(host, out);
    script.Flush();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int number = 0;
    for (size_t start = 0; start < text.size() && host.frames <= 100000;) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!script.RunLine(std::string(text.substr(start, end - start)), ++number)) break;
        start = end + 1;
    }
    return 0;
}
