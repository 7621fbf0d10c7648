/*
 * Gives the engine host an array of the module's class definitions, copied from the linked list
 * that static ClassLink objects build at load time, and passes the host's master table on. The
 * array belongs to this module until a later call or unloading frees it.
 */
#include "shell/module_entry.h"

#include <cstdlib>

#include "shell/engine_interface_database.h"
#include "shell/engine_interfaces.h"

ClassListNode* ClassList = nullptr;

namespace {

ClassDef** ClassArray = nullptr;

// Frees the class definition array when the module unloads.
struct ClassArrayTerminator {
    ~ClassArrayTerminator() { FreeClassArray(); }
    static void FreeClassArray() {
        std::free(ClassArray);
        ClassArray = nullptr;
    }
};
ClassArrayTerminator Terminator;

}  // namespace

ClassDef** ObjectDLLSetup(int* classCount, ILTServer* server, int* version) {
    if (version != nullptr) *version = kObjectDLLVersion;
    EngineServer = server;
    int count = 0;
    for (ClassListNode* node = ClassList; node != nullptr; node = node->next)
        ++count;
    // At least one slot is allocated, so an empty list still gives a valid array and null can only
    // mean that memory ran out.
    auto** array = static_cast<ClassDef**>(std::calloc(count > 0 ? count : 1, sizeof(ClassDef*)));
    if (array == nullptr) std::abort();
    int index = 0;
    for (ClassListNode* node = ClassList; node != nullptr; node = node->next) {
        array[index++] = node->definition;
    }
    ClassArrayTerminator::FreeClassArray();
    ClassArray = array;
    if (classCount != nullptr) *classCount = count;
    return array;
}

void SetMasterDatabase(InterfaceTableBase* master) {
    JoinMasterDatabase(master);
}
