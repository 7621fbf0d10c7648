#pragma once
// The module's entry: the list of engine class definitions and the two exports that
// the engine host calls after loading the library.
//
// Each source file that defines engine classes owns one ClassLink per class; a link
// pushes its class at the head of ClassList when the file's statics are built, so
// the list holds the classes in the reverse order of their registration.

#include "platform/engine/api/class_def.h"
#include "platform/engine/api/server_interface.h"

struct ClassListNode {
    ClassDef* definition;
    ClassListNode* next;
};

// Head of the class list (null while empty); never emptied.
extern ClassListNode* ClassList;

class ClassLink {
public:
    explicit ClassLink(ClassDef* definition) : node_{definition, ClassList} { ClassList = &node_; }
    ClassLink(const ClassLink&) = delete;
    ClassLink& operator=(const ClassLink&) = delete;

private:
    ClassListNode node_;
};

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Writes 1 to the version and the class count, keeps the engine's server interface
// in EngineServer and answers a new array of the classes, walked from the list's
// head. The array stays the module's: a later call replaces (and frees) it, and it
// is freed when the module unloads.
MODULE_EXPORT ClassDef** ObjectDLLSetup(int* classCount, ILTServer* server, int* version);

// Joins the engine's master interface table (JoinMasterDatabase).
MODULE_EXPORT void SetMasterDatabase(InterfaceTableBase* master);
