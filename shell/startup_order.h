#pragma once
// The order in which the module's static objects come into being when the library
// loads (and, reversed, go away when it unloads). Lower numbers run first; statics
// without a number run after all of these, in link order.
//
//   basic     the engine interface holders (the first creates the interface database)
//   systems   the symbol table and the class registry (built on first use, so they
//             exist before anything below asks for them)
//   profiler  the profiler's timers (likewise)
//   classes   the engine class definitions: first the node proxies', then the
//             engine bridge's, each pushed at the head of the class list

#define STARTUP_INTERFACE_DATABASE 999
#define STARTUP_BASIC 1000
#define STARTUP_NODE_PROXY_CLASSES 2000
#define STARTUP_ENGINE_CLASSES 2001

#define STARTUP_ORDER(n) __attribute__((init_priority(n)))
