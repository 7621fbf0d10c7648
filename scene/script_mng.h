#pragma once
// The manager of compiled scripts and their threads, and the script log's line form.
//
// A caller asks the manager to run a command of a compiled script file, or of a
// program the manager already holds; the manager makes a script thread for it, gives
// it the program, checks the program's native functions and pushes the command's
// code tree as the thread's first frame. Nothing here steps a thread: executing
// frames is the business of an interpreter, which this library does not have. The
// manager keeps its threads until it is destroyed.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "scene/script_program.h"

class PluginObject;

// One activation of a code tree.
struct SScriptFrame {
    SScriptFrame() = default;
    SScriptFrame(const SScriptFrame&) = delete;
    SScriptFrame& operator=(const SScriptFrame&) = delete;
    // Destroys the native object (through its virtual destructor), the node and the
    // values.
    ~SScriptFrame();

    // 1, 0, 1 when constructed; 0, 0, 1 once pushed.
    uint8_t state[3] = {1, 0, 1};
    int32_t position = -1;
    // A deep copy of the code tree the frame runs.
    SScriptNode node;
    // Owned; made through the class registry by an interpreter. Null when pushed.
    PluginObject* native = nullptr;
    DynArray<SScriptNode> values;
};

// A 20-byte record of a thread (a name and 8 further bytes), kept for an interpreter.
struct SScriptThreadEntry {
    Symbol name;
    uint8_t data[8] = {};
};

struct SScriptThread {
    // Takes the next id of the counter shared by every thread.
    SScriptThread();
    SScriptThread(const SScriptThread&) = delete;
    SScriptThread& operator=(const SScriptThread&) = delete;
    // Destroys the program too when the thread owns it.
    ~SScriptThread();

    // The id the next thread will get: 0 at load, one more for each thread made.
    static int32_t NextId();

    int32_t id;
    int32_t words[2] = {0, 0};
    // The command the thread runs.
    Symbol name;
    // The call stack; the command's frame is the first.
    DynArray<SScriptFrame> frames;
    DynArray<SScriptFrame> otherFrames;
    DynArray<SScriptThreadEntry> entries;
    int32_t stateWords[4] = {1, 0, 0, 0};
    // 1 when the thread loaded its own program, 0 when it borrows the manager's.
    int32_t ownsProgram = 0;
    SScriptProgram* program = nullptr;
};

class SScriptMng {
public:
    // Results of Run.
    static constexpr int kRunStarted = 0;
    static constexpr int kRunNoFile = 1;
    static constexpr int kRunBadFile = 2;
    static constexpr int kRunUnregistered = 3;
    static constexpr int kRunNoCommand = 4;
    // Results of RunLoaded.
    static constexpr int kLoadedStarted = 0;
    static constexpr int kLoadedNoCommand = 1;
    static constexpr int kLoadedAlreadyRunning = 2;

    SScriptMng() = default;
    SScriptMng(const SScriptMng&) = delete;
    SScriptMng& operator=(const SScriptMng&) = delete;
    // Destroys the threads (with the programs they own) and the loaded programs.
    ~SScriptMng();

    // The library's manager, built when the library loads.
    static SScriptMng& Instance();

    // Runs the command of the compiled script file: 0 started; 1 the file does not
    // open (nothing logged); 2 it is not a valid compiled script; 3 a native function
    // has no registered command class; 4 the program has no such command. Every
    // failure but 1 is logged, and leaves no thread and no program behind.
    int Run(const char* fileName, const char* commandName);
    // Runs the command of the first loaded program that has it: 0 started; 1 no
    // loaded program has it; 2 the unique flag is set and a thread already runs it.
    int RunLoaded(const char* commandName, int unique);

    // Names the thread after the command and pushes the command's frame: 0, or 1
    // when the thread's program has no such command.
    static int StartThread(SScriptThread* thread, const char* commandName);
    // Pushes a frame running a deep copy of the code tree.
    static void PushFrame(SScriptThread* thread, const SScriptNode& node);

    // Takes over a loaded program, which RunLoaded then searches after those before.
    void AddLoadedProgram(SScriptProgram* program);

    const DynArray<SScriptProgram*>& Programs() const { return programs_; }
    // The running threads in creation order.
    const DynArray<SScriptThread*>& Threads() const { return threads_; }

private:
    // Owned; held by pointer so that a borrowing thread's program never moves.
    DynArray<SScriptProgram*> programs_;
    DynArray<SScriptThread*> threads_;
};

// The current line number of the script log's lines: 0 at load.
extern int32_t ScriptLogLine;

// Formats one line of the script log (cut to 511 characters) behind the current line
// number, right-aligned in six characters, and "| "; a negative line number gives six
// blanks. The logger adds the line end.
void ScriptLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
