// The console screen decoder: the blob of data kind 1 (int32 length and the encoded
// rows), decoded into cells and printed as text and colours; a refused screen leaves
// the last good one as it was.

#include "fuzz/fuzz_support.h"
#include "platform/client/screen_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    const std::vector<uint8_t> blob(data, data + size);
    platform::client::Screen screen;
    std::string error;
    if (platform::client::DecodeScreen(blob, &screen, &error)) {
        (void)platform::client::ScreenText(screen);
        (void)platform::client::ScreenColours(screen);
    }
    if (size > 0) platform::client::DecodeScreenRows(data + 1, size - 1, &screen, &error);
    return 0;
}
