#pragma once
// The few Windows services the game uses, written over POSIX. Game code calls
// these and never the POSIX functions directly, so the platform stays in one place.
