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
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/client/client_host.h"
#include "platform/client/console_dialog.h"
#include "platform/client/console_shop.h"
#include "platform/client/game_client.h"
#include "platform/client/screen_decoder.h"

namespace platform::client {

// The story view: what a person reads of what the client receives, in plain lines
// (UTF-8), each once. The lines a script prints or writes (mark-up dropped), the
// notices, the dialog's lines and answers (the "UDialog" panel's replies) and the
// answer given, the shop's goods, the hero's purse and pack ("SShop", "IInventory"),
// and the hero's health, the date and the place (the console screen's first line)
// when they change (the script client asks for the screen whenever the game runs
// anew, so that the place is told as the hero arrives). The engine's traffic, the HUD documents
// that did not change, the visuals and the session's requests give no line; a message or blob that
// could not be read gives its full line.
//
// The shop's lists give references only: their things are named by their item cards
// ("IItem"), which the view asks for (TakeCardRequests, each reference once) and
// whose replies its lines wait for; Settle gives the lines still waiting, a thing
// whose card did not come named by its reference.
class StoryView {
public:
    // The lines of one thing received (none, most often).
    std::vector<std::string> Take(const Received& received);
    // A panel request sent: its reply is read as that panel.
    void NotePanelRequest(uint32_t id, const std::string& panel);
    // An interface command sent; the line it gives ("you answer: ..." for a dialog's
    // answer), or empty.
    std::string NoteCommand(const std::string& name, const std::string& argument);

    // The item cards to ask for (the panel kItemCardPanel, the reference its second
    // argument), once; their ids are the shop's (kFirstShopRequest to kLastShopRequest).
    struct CardRequest {
        uint32_t id = 0;
        std::string reference;
    };
    std::vector<CardRequest> TakeCardRequests();
    // The lines that wait for cards, with the names come so far; the cards still
    // awaited are given up.
    std::vector<std::string> Settle();

private:
    std::vector<std::string> TakePanel(const std::string& panel, const Document& document);
    // The line when it differs from the last one of its kind.
    void Changed(std::string* last, const std::string& line, std::vector<std::string>* lines);
    // A shop line: said at once, or after the lines held before it and once the cards
    // of its list's things have come. list (when given) follows the head, its things
    // named.
    struct HeldLine {
        std::string* last;
        std::string head;
        std::optional<ShopList> list;
    };
    void ShopLine(HeldLine line, std::vector<std::string>* lines);
    void Release(std::vector<std::string>* lines);

    std::map<uint32_t, std::string> panels_;
    // The things' names by reference; the references asked for; the cards awaited
    // by request id; the cards to ask for; the shop lines held.
    std::map<std::string, std::string> names_;
    std::set<std::string> asked_;
    std::map<uint32_t, std::string> cards_;
    std::vector<CardRequest> cardRequests_;
    int32_t lastCard_ = 0;
    std::vector<HeldLine> held_;
    DialogPanel dialog_;
    std::string health_;
    std::string date_;
    std::string place_;
    std::string goods_;
    std::string cash_;
    std::string pack_;
};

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
    // Whether the story view (StoryView) is printed in place of the full view of
    // every message; off at the start. In the story view each state request of the
    // running game (a location shown, a load) is followed by "vizzart_on" and
    // "sendblit", as the console client sends them: the screen names the place.
    void ShowStory(bool on) { story_ = on; }
    bool StoryShown() const { return story_; }
    StoryView& Story() { return storyView_; }

    // Runs frames one at a time, at most count, until something received holds the
    // text in its full line or its story view's lines; whether it came.
    bool RunFramesUntil(int64_t count, const std::string& text);
    // The last console screen received, whatever is printed (decoded when asked
    // for; one that does not decode leaves the one decoded before).
    const std::optional<Screen>& LastScreen() const;
    // Prints a line as the story view or the full view does ("echo" and the words).
    void Say(const std::string& line);

    int Rejected() const { return rejected_; }
    // The saves and the loads the game said failed (the interface events
    // "saveFailed" and "loadFailed"), among what the client received so far,
    // printed or not.
    int FailedSaves() const { return failedSaves_; }
    int FailedLoads() const { return failedLoads_; }
    // Whether the game has let the client go (its state request 3, after
    // "quitgame") and no game has run since.
    bool GameLeft() const { return gameLeft_; }
    GameClient& Client() { return client_; }

private:
    // The most things received that are held before the first command.
    static constexpr size_t kMostHeld = 100000;

    void Reject(int lineNumber, const std::string& message);
    // Prints lines of the story or the full view, noting the awaited text.
    void PrintLines(const std::vector<std::string>& lines);
    // Sends the item cards the story view asks for and prints the shop lines they name.
    void AskCards();
    // Prints what was held before the first command, once.
    void Start();
    void Print(const std::vector<Received>& received);

    ClientHost& host_;
    std::ostream& out_;
    GameClient client_;
    int rejected_ = 0;
    int failedSaves_ = 0;
    int failedLoads_ = 0;
    bool gameLeft_ = false;
    bool quit_ = false;
    bool traffic_ = false;
    bool screens_ = false;
    bool story_ = false;
    // Whether what arrives is printed: from the first command that is not a
    // switch (view, traffic, screens) on; what came before is held.
    bool started_ = false;
    std::vector<Received> held_;
    StoryView storyView_;
    // The last screen's bytes, decoded only when a click asks where a text is.
    std::vector<uint8_t> lastScreenBytes_;
    mutable bool lastScreenDecoded_ = true;
    mutable std::optional<Screen> lastScreen_;
    // While RunFramesUntil waits: the text and whether it came.
    std::string awaited_;
    bool arrived_ = false;
};

// Splits a command line into words: blanks separate them; a word in double quotes may
// hold blanks and the escapes \\ \" \n \t \r \xNN. False (with the reason) for an
// unterminated quote or a bad escape. A line whose first word starts with '#' is a
// comment (no words).
bool SplitCommandLine(const std::string& line, std::vector<std::string>* words, std::string* error);

int RunScriptClient(std::istream& in, std::ostream& out, ClientHost& host);

}  // namespace platform::client
