// The replay driver: feeds the fuzz target every file given and every file of every
// folder given (in name order), once each, as a build without libFuzzer runs it.
// An input the target mishandles ends the program under the sanitizers.
//
// Each input runs under a heap limit: FUZZ_HEAP_BASE_MB (16 unless set) plus
// FUZZ_HEAP_PER_BYTE (16 unless set) bytes for each byte of the input. A reader that
// takes more than that for an input ends the replay (under AddressSanitizer at the
// allocation that passes the limit, with its stack; otherwise after the input, by its
// peak resident memory), so a reader that keeps far more than it reads fails.
//
//   <target>_replay PATH...

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "testing/heap_peak.h"

namespace fs = std::filesystem;

namespace {

// The value of a whole-number setting of the environment, or the default when it is
// not set; -1 when it is set to something else.
long long Setting(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return *end == '\0' && value >= 0 ? value : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const long long baseMb = Setting("FUZZ_HEAP_BASE_MB", 16);
    const long long perByte = Setting("FUZZ_HEAP_PER_BYTE", 16);
    if (baseMb < 0 || perByte < 0) {
        std::fprintf(stderr, "%s: FUZZ_HEAP_BASE_MB and FUZZ_HEAP_PER_BYTE are whole numbers\n",
                     argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (fs::is_directory(argv[i], error)) {
            for (const fs::directory_entry& entry :
                 fs::recursive_directory_iterator(argv[i], error))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(argv[i], error)) {
            inputs.push_back(argv[i]);
        } else {
            std::fprintf(stderr, "%s: no such file or folder: %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    // The input that came nearest its limit, for the summary.
    double nearest = 0.0;
    std::string nearestInput;
    for (const fs::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.size() > fuzz::kMaxInputBytes) continue;
        // A copy of its own, so a read past the end is seen.
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        const int64_t limit = static_cast<int64_t>(baseMb) * 1024 * 1024 +
                              static_cast<int64_t>(perByte) * static_cast<int64_t>(copy.size());
        const test_support::HeapPeak peak(path.string(), limit);
        LLVMFuzzerTestOneInput(copy.data(), copy.size());
        if (peak.Exceeded()) {
            std::fprintf(stderr, "%s: %s (%zu bytes) took %lld bytes of memory, more than %lld\n",
                         argv[0], path.c_str(), copy.size(), static_cast<long long>(peak.Bytes()),
                         static_cast<long long>(limit));
            return 1;
        }
        const double share = static_cast<double>(peak.Bytes()) / static_cast<double>(limit);
        if (share >= nearest) {
            nearest = share;
            nearestInput = path.string();
        }
    }
    std::printf("%zu inputs replayed under a heap limit of %lld MiB + %lld bytes a byte",
                inputs.size(), baseMb, perByte);
    if (!nearestInput.empty())
        std::printf("; the nearest to its limit took %.0f%% of it: %s", 100.0 * nearest,
                    nearestInput.c_str());
    std::printf("\n");
    return inputs.empty() ? 1 : 0;
}
