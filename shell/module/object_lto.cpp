// The game module "Object.lto" as the engine host loads it: the shell library linked
// whole into a shared library. Its exports are ObjectDLLSetup and SetMasterDatabase
// (shell/module_entry.h); everything else stays inside (module/exports.map).
