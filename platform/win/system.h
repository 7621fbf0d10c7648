#pragma once
// The few Windows services the game uses, written over POSIX. Game code calls
// these and never the POSIX functions directly, so the platform stays in one place.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform::win {

// Removes a file; true when it was removed (false for a null path or a missing file).
// A path component in another case than on disk is found as by ResolvePathCase.
bool DeleteFileA(const char* path);

// Message box flags and the answer of the only button the game uses.
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbSystemModal = 0x1000;
inline constexpr int kIdOk = 1;

// Receives every message box's text, caption (null for the system's default) and flags.
using MessageBoxHook = std::function<void(const char* text, const char* caption, unsigned flags)>;

// Shows a message to the player. The game runs unattended inside its host, so the box
// never waits: the text goes to standard error and to the hook, and the answer is OK.
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned flags);

// Installs a hook for message boxes (an empty one removes it); answers the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Milliseconds since an arbitrary start, wrapping at 2^32 like the Windows tick count.
uint32_t GetTickCount();

// A steadily rising 64-bit tick count for timing short sections (nanoseconds here); no
// calibration is promised, callers only take differences.
uint64_t ReadTimeStampCounter();

// Asks the system to back a block of memory with large pages where it offers them
// (a hint: nothing happens where it does not). The block should start and end on
// 2 MiB boundaries.
void AdviseLargePages(void* block, size_t bytes);

}  // namespace platform::win
