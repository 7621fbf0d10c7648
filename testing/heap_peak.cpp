/*
 * Measures how far memory rises above its level at a HeapPeak's start, in one of two ways chosen
 * at compile time. With AddressSanitizer, hooks keep a running total and its maximum in atomics,
 * and the constructor takes the current total as its base. Otherwise the figures come from
 * /proc/self, read when asked for. The counters and the limit are global, so a second live
 * HeapPeak would reset the first one's peak.
 */
#include "testing/heap_peak.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_PEAK_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_PEAK_HOOKS 1
#endif
#endif

#if defined(HEAP_PEAK_HOOKS)
// The sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
void __sanitizer_print_stack_trace();
}
#endif

namespace test_support {

namespace {

#if defined(HEAP_PEAK_HOOKS)

// Counted from the first HeapPeak on; the levels are relative to nothing in
// particular (what was allocated before and freed after makes `live` smaller), only
// their differences count.
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};
// The level past which the process ends; 0 for none.
std::atomic<int64_t> limitLevel{0};
std::atomic<int64_t> limitStart{0};
// The first allocation past the limit sets this, so allocations made while the report is printed
// do not start another report.
std::atomic<bool> ending{false};
// A fixed buffer, so that the report needs no string from the heap it is reporting on; longer
// names are cut.
char what[256];

[[noreturn]] void EndAtLimit(int64_t level) {
    char line[512];
    const int n =
        std::snprintf(line, sizeof(line),
                      "HeapPeak: %s took more than %lld bytes of heap (%lld above its start); the "
                      "allocation that passed the limit:\n",
                      what, static_cast<long long>(limitLevel.load() - limitStart.load()),
                      static_cast<long long>(level - limitStart.load()));
    // snprintf() returns the full length even when it cut the text, so the count is capped at what
    // the buffer holds.
    if (n > 0) (void)!write(2, line, static_cast<size_t>(n) < sizeof(line) ? n : sizeof(line) - 1);
    __sanitizer_print_stack_trace();
    std::abort();
}

void OnMalloc(const volatile void*, size_t size) {
    // fetch_add() returns the total before the addition, so the size is added again to get the new
    // level.
    const int64_t now = live.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                        static_cast<int64_t>(size);
    int64_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once this level is stored or another
    // thread has stored one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    const int64_t cap = limitLevel.load(std::memory_order_relaxed);
    // With a start of 500 and a limit of 100 the cap is 600: reaching 600 passes, 601 ends the
    // process.
    if (cap != 0 && now > cap && !ending.exchange(true)) EndAtLimit(now);
}

void OnFree(const volatile void* pointer) {
    // The hook is given no size, so the allocator is asked for it.
    live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(pointer)),
                   std::memory_order_relaxed);
}

void Install() {
    // The hooks go in once and stay, so the total keeps counting between HeapPeak objects.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    if (!installed) {
        std::fprintf(stderr, "HeapPeak: the sanitizer took no allocation hooks\n");
        std::abort();
    }
}

#else

// A "kB" figure of /proc/self/status, in bytes; 0 when it cannot be read.
int64_t StatusBytes(const char* key) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    int64_t bytes = 0;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof(line), status) != nullptr) {
        if (std::strncmp(line, key, length) == 0) {
            // The number is read up to the unit: "1200 kB" gives 1228800 bytes.
            bytes = std::strtoll(line + length, nullptr, 10) * 1024;
            break;
        }
    }
    std::fclose(status);
    return bytes;
}

// Sets the high-water mark to the memory resident now.
void ResetHighWaterMark() {
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr) return;
    std::fputs("5", clear);
    std::fclose(clear);
}

#endif

}  // namespace

HeapPeak::HeapPeak(const std::string& measured, int64_t limitBytes) : limit_(limitBytes) {
#if defined(HEAP_PEAK_HOOKS)
    std::snprintf(what, sizeof(what), "%s", measured.c_str());
    Install();
    start_ = live.load();
    peak.store(start_);
    limitStart.store(start_);
    // Set last, since a nonzero level arms the check in OnMalloc(), whose report reads limitStart.
    limitLevel.store(limitBytes > 0 ? start_ + limitBytes : 0);
#else
    (void)measured;
    ResetHighWaterMark();
    start_ = StatusBytes("VmRSS:");
#endif
}

HeapPeak::~HeapPeak() {
#if defined(HEAP_PEAK_HOOKS)
    limitLevel.store(0);
#endif
}

int64_t HeapPeak::Bytes() const {
#if defined(HEAP_PEAK_HOOKS)
    return peak.load() - start_;
#else
    const int64_t high = StatusBytes("VmHWM:");
    // A mark below the start, or one that could not be read, counts as no growth.
    return high > start_ ? high - start_ : 0;
#endif
}

bool HeapPeak::Exceeded() const {
    return limit_ > 0 && Bytes() > limit_;
}

bool HeapPeak::CountsAllocations() {
#if defined(HEAP_PEAK_HOOKS)
    return true;
#else
    return false;
#endif
}

}  // namespace test_support
