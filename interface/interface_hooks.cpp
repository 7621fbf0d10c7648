/*
 * Builds the hook set on the first call; callers share it by reference.
 */
#include "interface/interface_hooks.h"

InterfaceHooks& GetInterfaceHooks() {
    static InterfaceHooks hooks;
    return hooks;
}
