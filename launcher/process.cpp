/*
 * Starts programs through posix_spawn, either waiting for their end or leaving them running. Both
 * ways share Spawn, which reports a failed start as id 0, and record the id of a started process.
 * The intro and engine starts use only the ProcessRunner interface, so another runner can stand in
 * for this one.
 */
#include "launcher/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace launcher {

namespace {

// Spawns the program; the process id, or 0 when it could not start.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& folder) {
    // argv points into these strings, so the list must be complete before the pointers are taken
    // and must live until the spawn returns.
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return 0;
    // The folder change happens in the new process; the launcher's own working folder stays as it
    // is.
    if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    pid_t id = 0;
    // posix_spawnp returns the error number itself, with 0 for success.
    const int result = posix_spawnp(&id, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? id : 0;
}

}  // namespace

bool PosixProcessRunner::RunAndWait(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& folder) {
    const pid_t id = Spawn(program, arguments, folder);
    if (id == 0) return false;
    lastProcessId_ = id;
    int status = 0;
    pid_t waited;
    do {
        // A signal can interrupt the wait; without the repeat the call would return while the
        // program still runs.
        waited = waitpid(id, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A program ended by a signal has no exit status and counts as failed.
    return waited == id && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool PosixProcessRunner::Start(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& folder) {
    const pid_t id = Spawn(program, arguments, folder);
    if (id == 0) return false;
    lastProcessId_ = id;
    return true;
}

LauncherPrograms LauncherPrograms::Beside(const ProgramFolder& folder) {
    LauncherPrograms programs;
    programs.moviePlayer = folder.Path("movieplayer");
    programs.engine = folder.Path("lithtech");
    return programs;
}

std::vector<std::string> EngineArguments() {
    return {"-rez", "engine.rez", "-rez", ".", "-windowtitle", "Duskwold"};
}

void RunStart(ProcessRunner& runner, const LauncherPrograms& programs, const ProgramFolder& folder,
              const std::function<void()>& showForm) {
    for (const char* movie : kIntroMovies)
        runner.RunAndWait(programs.moviePlayer, {movie}, folder.Root());
    if (showForm) showForm();
}

bool StartEngine(ProcessRunner& runner, const LauncherPrograms& programs,
                 const ProgramFolder& folder) {
    return runner.Start(programs.engine, EngineArguments(), folder.Root());
}

}  // namespace launcher
