#pragma once
// The module's static objects start in a fixed order, whatever the link order of
// the files: first the engine interface holders ("basic"), then the symbol table
// and the class registry ("systems"), then the profiler, then the loggers, and
// only then every other file's statics (class registrations among them), which
// may therefore print to a logger or register a class. Objects are destroyed in
// the reverse order at unload.
#define STARTUP_BASIC __attribute__((init_priority(200)))
#define STARTUP_SYSTEMS __attribute__((init_priority(210)))
#define STARTUP_PROFILER __attribute__((init_priority(220)))
#define STARTUP_LOGS __attribute__((init_priority(230)))
