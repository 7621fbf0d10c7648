#include "platform/win/system.h"

#include "platform/win/files.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cstdio>
#include <ctime>
#include <utility>

namespace platform::win {

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

uint64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

bool DeleteFileA(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    return unlink(ResolvePathCase(path).c_str()) == 0;
}

int MessageBoxA(void* /*owner*/, const char* text, const char* caption, unsigned flags) {
    if (text == nullptr) text = "";
    std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text);
    std::fflush(stderr);
    if (Hook()) Hook()(text, caption, flags);
    return kIdOk;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

uint32_t GetTickCount() {
    return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000u);
}

uint64_t ReadTimeStampCounter() {
    return MonotonicNanoseconds();
}

// The block pool's slabs (foundation/block_pool.h) on large pages where the system
// backs them only on request: LoadSlot/50000 14 % faster with the advice than
// without it (289 / 327 ms, the median of five pairs; 18 % in a second run of five),
// SaveSlot/50000 3 % (9 %).
void AdviseLargePages(void* block, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    if (block != nullptr && bytes > 0) madvise(block, bytes, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace platform::win
