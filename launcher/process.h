#pragma once
// Starting other programs: the movie player, run and waited for, and the engine,
// started and left running. Programs get an argument vector, never a shell.

#include "launcher/files.h"

#include <functional>
#include <string>
#include <vector>

namespace launcher {

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs the program in the folder and waits for it to end; false when it could
    // not be started or did not end with status 0.
    virtual bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& folder) = 0;
    // Starts the program in the folder without waiting; false when it could not start.
    virtual bool Start(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder) = 0;
};

// The runner over posix_spawn. A program name without '/' is looked up in the PATH.
class PosixProcessRunner : public ProcessRunner {
public:
    bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder) override;
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder) override;
    // The id of the last process started (0 when none), so that a caller can end it.
    int LastProcessId() const { return lastProcessId_; }

private:
    int lastProcessId_ = 0;
};

// The programs the launcher starts.
struct LauncherPrograms {
    std::string moviePlayer;  // plays one movie file, given as its only argument
    std::string engine;       // the engine host
    // The defaults: "movieplayer" and "lithtech" in the program folder.
    static LauncherPrograms Beside(const ProgramFolder& folder);
};

// The intro movies, played one after the other.
inline constexpr const char* kIntroMovies[] = {"Tovel.ci2", "kavrel.ci2"};
// The engine's arguments.
std::vector<std::string> EngineArguments();

// The start: each intro movie through the movie player, waited for (a failing run is
// ignored), then showForm (the profile form).
void RunStart(ProcessRunner& runner, const LauncherPrograms& programs, const ProgramFolder& folder,
              const std::function<void()>& showForm);

// Starts the engine in the program folder without waiting; false when it did not start.
bool StartEngine(ProcessRunner& runner, const LauncherPrograms& programs,
                 const ProgramFolder& folder);

}  // namespace launcher
