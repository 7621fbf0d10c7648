// The stand-in engine host: loads the game module and hands over the engine.
//
//   lithtech [-rez DIR]... [-windowtitle TITLE] [--module PATH] [--list-classes]
//
// -rez adds a resource root (later roots win); -windowtitle is accepted and kept for
// the window the real host would open; --module loads the module from PATH instead
// of "Object.lto" beside the program; --list-classes prints the number of engine
// classes the module hands over and their names in its order, one a line.
//
// Exit status: 0 on success, 1 when the module cannot be used, 2 for a bad command line.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/module_library.h"

namespace {

struct Options {
    std::vector<std::string> roots;
    std::string windowTitle = "LithTech";
    std::string module;
    bool listClasses = false;
};

std::filesystem::path ProgramFolder(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    return self.parent_path();
}

// False (with the reason printed) for a bad command line.
bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lithtech: option '%s' needs a value\n", option.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        if (option == "-rez") {
            std::string root;
            if (!value(&root)) return false;
            options->roots.push_back(root);
        } else if (option == "-windowtitle") {
            if (!value(&options->windowTitle)) return false;
        } else if (option == "--module") {
            if (!value(&options->module)) return false;
        } else if (option == "--list-classes") {
            options->listClasses = true;
        } else {
            std::fprintf(stderr, "lithtech: unknown option '%s'\n", option.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    if (options.module.empty()) options.module = (ProgramFolder(argv[0]) / "Object.lto").string();

    platform::engine::Engine engine;
    for (const std::string& root : options.roots) {
        std::error_code error;
        if (!std::filesystem::is_directory(root, error)) {
            std::fprintf(stderr,
                         "lithtech: resource root '%s' is not a folder; it holds no files\n",
                         root.c_str());
        }
        engine.Files().AddRoot(root);
    }

    platform::engine::ModuleLibrary module;
    if (!module.Open(options.module)) {
        std::fprintf(stderr, "lithtech: %s\n", module.Error().c_str());
        return 1;
    }
    if (!engine.AttachModule(module.Setup(), module.SetMaster())) {
        std::fprintf(stderr, "lithtech: module '%s' handed over no engine classes\n",
                     options.module.c_str());
        engine.Shutdown();
        module.Close();
        return 1;
    }

    if (options.listClasses) {
        std::printf("%zu\n", engine.Classes().size());
        for (const ClassDef* engineClass : engine.Classes()) {
            std::printf("%s\n", engineClass != nullptr && engineClass->name != nullptr
                                    ? engineClass->name
                                    : "(null)");
        }
    } else if (engine.Shell() == nullptr) {
        std::fprintf(stderr, "lithtech: the module registers no server shell; nothing to run\n");
    }

    // The module's objects go before its code does.
    engine.Shutdown();
    module.Close();
    return 0;
}
