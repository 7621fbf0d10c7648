/*
 * Holds the one hook table, built on the first call.
 */
#include "world/world_hooks.h"

WorldHooks& GetWorldHooks() {
    static WorldHooks hooks;
    return hooks;
}
