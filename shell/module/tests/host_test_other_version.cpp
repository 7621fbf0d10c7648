// A module that answers another version than the engine host runs, for the host's
// tests: it hands over no classes and joins nothing.

#include "platform/engine/api/class_def.h"

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

TEST_MODULE_EXPORT ClassDef** ObjectDLLSetup(int* classCount, ILTServer*, int* version) {
    static ClassDef* classes[1] = {nullptr};
    *classCount = 0;
    *version = 2;
    return classes;
}

TEST_MODULE_EXPORT void SetMasterDatabase(InterfaceTableBase*) {}
