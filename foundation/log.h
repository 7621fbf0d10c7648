#pragma once
// The framework side's diagnostics: printf-style loggers with a per-logger prefix,
// one per log file, and the error box that shows a message to the player.
//
// Every logger deletes its file when it is built, and no logger has a file attached
// unless a developer attaches one for debugging (AttachFile), so the module as built
// writes no log output: print sites format their lines and the lines go nowhere.

#include <cstdarg>

#include "foundation/wfile.h"
#include "foundation/wstring.h"

class WLog {
public:
    // Closes `file` (opened for writing by its own construction, which created or
    // emptied it) and deletes it from the disk by its name. The file object and the two
    // flags are not kept: the logger starts with no file, disabled, flags 0.
    WLog(WFileBase* file, int flag2, int flag3);
    virtual ~WLog() = default;
    WLog(const WLog&) = delete;
    WLog& operator=(const WLog&) = delete;

    // Each setter stores its flag and answers the stored value. The second and third
    // flags are kept for their setters only.
    virtual bool SetFlag3(bool value);
    virtual bool SetEnabled(bool value);
    virtual bool SetFlag2(bool value);
    // The same as Printf, through the class table.
    virtual int Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writes prefix + formatted text + "\n" and flushes, while a file is attached and
    // the logger is enabled; answers 0 always. The text is cut at 510 characters.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int VPrintf(const char* format, va_list args);

    // Debugging aid: lines go to `file` (not owned; null detaches) once enabled.
    void AttachFile(WFileBase* file) { file_ = file; }

    WString& Prefix() { return prefix_; }
    void SetPrefix(const char* prefix) { prefix_ = prefix; }
    bool IsEnabled() const { return enabled_; }

private:
    WFileBase* file_ = nullptr;
    bool enabled_ = false;
    bool flag2_ = false;
    bool flag3_ = false;
    WString prefix_;
};

// The six loggers, each built over its own file at load, which deletes that file:
// "main.log", "error.log", "debug.log", "server.log" (prefix "Server->" once the server
// starts), "distr.log" (prefix "server:" from the distribution manager), "script.log".
extern WLog MainLog;
extern WLog ErrorLog;
extern WLog DebugLog;
extern WLog ServerLog;
extern WLog DistrLog;
extern WLog ScriptLog;

// The logger most framework code prints to: the "server.log" logger, never changed.
extern WLog* const CurrentLog;

// Formats the text (cut at 511 characters), shows it in a message box with the
// information icon, system-modal (the box never waits here: see platform::win::
// MessageBoxA), then writes the profiler report "sys.profile" and returns.
void ErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
