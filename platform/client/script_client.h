#pragma once
// The headless script client: reads commands line by line, acts them out through a
// GameClient and prints one line for each thing the client receives. The commands and
// the printed lines are described in platform/client/README.md.
//
//   platform::client::EngineClientHost host(engine, client);
//   int rejected = platform::client::RunScriptClient(std::cin, std::cout, host);
//
// Before the first command and after every command the client polls the host: it
// prints what arrived, answers state requests and reports state 4 for each world it
// entered. "frames N" runs the frames one at a time and polls after each.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/client/client_host.h"
#include "platform/client/game_client.h"

namespace platform::client {

class ScriptClient {
public:
    // The most frames one "frames" command runs.
    static constexpr int64_t kMaxFrames = 1000000;

    ScriptClient(ClientHost& host, std::ostream& out) : host_(host), out_(out), client_(host) {}

    // Runs lines until the input ends or "quit"; returns the number of rejected lines.
    int Run(std::istream& in);
    // Runs one line (lineNumber for error messages); false once "quit" was read.
    bool RunLine(const std::string& line, int lineNumber = 0);
    // Polls the client and prints what arrived.
    void Flush();
    // Runs count engine frames one at a time and polls after each (the command
    // "frames"; the engine host runs its --frames this way too).
    void RunFrames(int64_t count);

    // Whether the engine traffic a reader cannot use (the replication messages 128,
    // 129 and 131, the node transfer 10000 to 10003) is printed; off at the start.
    void ShowTraffic(bool on) { traffic_ = on; }
    // Whether each console screen is followed by its 52 rows of text (UTF-8, each
    // after "| "); off at the start.
    void ShowScreens(bool on) { screens_ = on; }

    int Rejected() const { return rejected_; }
    // The saves the game said failed (the interface event "saveFailed"), among
    // what the client received so far.
    int FailedSaves() const { return failedSaves_; }
    GameClient& Client() { return client_; }

private:
    void Reject(int lineNumber, const std::string& message);

    ClientHost& host_;
    std::ostream& out_;
    GameClient client_;
    int rejected_ = 0;
    int failedSaves_ = 0;
    bool quit_ = false;
    bool traffic_ = false;
    bool screens_ = false;
};

// Splits a command line into words: blanks separate them; a word in double quotes may
// hold blanks and the escapes \\ \" \n \t \r \xNN. False (with the reason) for an
// unterminated quote or a bad escape. A line whose first word starts with '#' is a
// comment (no words).
bool SplitCommandLine(const std::string& line, std::vector<std::string>* words, std::string* error);

int RunScriptClient(std::istream& in, std::ostream& out, ClientHost& host);

}  // namespace platform::client
