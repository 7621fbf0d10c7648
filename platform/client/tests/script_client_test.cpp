#include "platform/client/script_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/client/client_message.h"
#include "platform/client/received_format.h"
#include "platform/client/server_message.h"
#include "platform/client/tests/console_blobs.h"
#include "platform/client/tests/fake_client_host.h"
#include "testing/bytes.h"

namespace platform::client {
namespace {

using test_support::Bytes;
using testing::FakeClientHost;

std::vector<uint8_t> TextBlob(const std::string& messageClass, const std::string& text) {
    Bytes w;
    w.WireString(messageClass).WireString(text);
    return w.data;
}

// Plays a small server: the first frame asks for state 1, the second sends a notice
// cut into two chunks; a panel request for "UDate" is answered with a document behind
// its request id.
struct ScriptedServer {
    ScriptedServer() {
        host.onFrame = [this](int frame) {
            if (frame == 1) host.Queue(Bytes::EventMessage(0, 1, 0, 0));
            if (frame == 2) {
                const std::vector<uint8_t> blob = TextBlob("notice", "Saved \"here\"\n");
                const size_t half = blob.size() / 2;
                host.Queue(Bytes::Chunk(4, false, {blob.begin(), blob.begin() + half}));
                host.Queue(Bytes::Chunk(4, true, {blob.begin() + half, blob.end()}));
            }
        };
        host.onMessage = [this](const std::vector<uint8_t>& bytes) {
            if (bytes == BuildPanelRequest(9, "UDate", "", "", "")) {
                Bytes doc;
                doc.I32(9).I32(2).I32(1).I32(1201).I32(0).I32(0).I32(1).I32(1).WireString("May");
                host.Queue(Bytes::Chunk(2, true, doc.data));
            }
        };
        host.worldEntries = 1;
    }
    FakeClientHost host;
};

TEST(ScriptClient, PrintsWhatArrivesAndAnswersTheSession) {
    ScriptedServer server;
    std::istringstream in(
        "# a comment\n"
        "frames 2\n"
        "panel 9 UDate\n"
        "cmd vizzart_on\n"
        "click 3 52\n"
        "key 150 0\n"
        "pick 255 0 0 0 0 0 -1\n"
        "echo done \"a b\"\n"
        "quit\n"
        "frames 5\n");
    std::ostringstream out;
    EXPECT_EQ(RunScriptClient(in, out, server.host), 0);
    EXPECT_EQ(out.str(),
              "event 0 1 0 0\n"
              "text notice Saved \"here\"\\n\n"
              "data 2 9 40 | [1201] [] | | [\"May\"]\n"
              "echo done a b\n");
    // The frames after quit never ran.
    EXPECT_EQ(server.host.frames, 2);
    // Sent: the report of 4, the answer of 1, then the commands in order.
    const std::vector<std::vector<uint8_t>> expected = {
        Bytes::EventMessage(0, 4, 0, 0),
        Bytes::EventMessage(0, 1, 0, 0),
        BuildPanelRequest(9, "UDate", "", "", ""),
        BuildPanelRequest(0, "", "vizzart_on", "", ""),
        BuildConsoleClick(3, 52),
        BuildInputEvent(Event{2, 1, 150, 0}),
        BuildPick(255, {0, 0, 0}, {0, 0, -1}),
    };
    EXPECT_EQ(server.host.sent, expected);
}

// Engine traffic (128, 129, 131, 10000 to 10003) shows only after "traffic on";
// other ids always do. "screens on" adds a screen's 52 rows, in UTF-8; a control
// byte in a cell shows as a blank and never breaks its row.
TEST(ScriptClient, ShowsTrafficAndScreensWhenAsked) {
    FakeClientHost host;
    Bytes rows;
    for (int row = 0; row < 52; ++row) {
        std::string text(120, ' ');
        if (row == 1) text.replace(0, 7, "Caf\xe9!\nx");
        rows.U8(1).U8(1).U8(1).U8(120).Raw(text).U8(0);
    }
    Bytes screen;
    screen.I32(static_cast<int64_t>(rows.data.size())).Raw(rows.data);
    host.onFrame = [&](int) {
        for (uint32_t id : {128u, 129u, 131u, 10000u, 10003u, 5000u})
            host.Queue(Bytes().U32(id).U32(0).data);
        const std::vector<uint8_t>& blob = screen.data;
        for (size_t at = 0; at < blob.size(); at += 512) {
            const size_t end = std::min(blob.size(), at + 512);
            host.Queue(
                Bytes::Chunk(1, end == blob.size(), {blob.begin() + at, blob.begin() + end}));
        }
    };
    std::istringstream in(
        "frames 1\n"
        "traffic on\n"
        "screens on\n"
        "frames 1\n"
        "traffic maybe\n");
    std::ostringstream out;
    EXPECT_EQ(RunScriptClient(in, out, host), 1);
    const std::string text = out.str();
    const std::string quiet = "message 5000 8\ndata 1 6504\n";
    ASSERT_EQ(text.substr(0, quiet.size()), quiet);
    const std::string loud =
        "message 128 8\nmessage 129 8\nmessage 131 8\nmessage 10000 8\nmessage 10003 8\n"
        "message 5000 8\ndata 1 6504\n";
    ASSERT_EQ(text.substr(quiet.size(), loud.size()), loud);
    const std::string blank = "| \n";
    const std::string screenRows = blank + "| Caf\xc3\xa9! x\n" + [&] {
        std::string rest;
        for (int row = 2; row < 52; ++row)
            rest += blank;
        return rest;
    }();
    EXPECT_EQ(text.substr(quiet.size() + loud.size(), screenRows.size()), screenRows);
    EXPECT_EQ(text.substr(quiet.size() + loud.size() + screenRows.size()),
              "error 5: expected on or off\n");
}

TEST(ScriptClient, RejectsBadLinesAndGoesOn) {
    FakeClientHost host;
    std::istringstream in(
        "jump 1\n"
        "frames -1\n"
        "frames 1 2\n"
        "click 3\n"
        "pick 256 0 0 0 0 0 0\n"
        "panel x UDate\n"
        "cmd \"open\n"
        "cmd \"a\\q\"\n"
        "frames 1\n");
    std::ostringstream out;
    EXPECT_EQ(RunScriptClient(in, out, host), 8);
    EXPECT_EQ(out.str(),
              "error 1: unknown command 'jump'\n"
              "error 2: bad frame count\n"
              "error 3: wrong number of arguments for 'frames'\n"
              "error 4: wrong number of arguments for 'click'\n"
              "error 5: bad pick button\n"
              "error 6: bad request id\n"
              "error 7: unterminated quote\n"
              "error 8: unknown escape \\q\n");
    EXPECT_EQ(host.frames, 1);
    EXPECT_TRUE(host.sent.empty());
}

// The game's word that a save or a load failed counts as it comes: held before
// the first command, in a run of frames that prints nothing (--frames without a
// script), and with the script printed. Other text messages, a failure's
// notice included, do not count.
TEST(ScriptClient, CountsFailedSavesAndLoadsAsTheyCome) {
    FakeClientHost host;
    auto tell = [&host](const char* messageClass, const char* slot) {
        host.Queue(Bytes::Chunk(4, true, TextBlob(messageClass, slot)));
    };
    host.onFrame = [&](int frame) {
        if (frame == 1) tell("saveFailed", "");
        if (frame == 2) tell("loadFailed", "s1");
    };
    tell("notice", "The journey could not be written down: No space left on device");
    tell("saveFailed", "");
    std::ostream quiet(nullptr);
    ScriptClient client(host, quiet);
    client.Flush();
    EXPECT_EQ(client.FailedSaves(), 1) << "before the first command";
    client.RunFrames(2);
    EXPECT_EQ(client.FailedSaves(), 2);
    EXPECT_EQ(client.FailedLoads(), 1) << "a run of frames that prints nothing";

    FakeClientHost scripted;
    scripted.Queue(Bytes::Chunk(4, true, TextBlob("loadFailed", "a  b")));
    scripted.Queue(Bytes::Chunk(4, true, TextBlob("notice", "loadFailed")));
    std::istringstream in("echo x\n");
    std::ostringstream out;
    ScriptClient script(scripted, out);
    EXPECT_EQ(script.Run(in), 0);
    EXPECT_EQ(script.FailedLoads(), 1);
    EXPECT_EQ(script.FailedSaves(), 0);
    EXPECT_EQ(out.str(), "text loadFailed a  b\ntext notice loadFailed\necho x\n");
}

// Once the game has let the client go (after "quitgame"), a command would reach no
// game: it is an error, not a save or a load that never comes; a game that runs
// again takes commands again.
TEST(ScriptClient, ACommandAfterTheGameLetTheClientGoIsAnError) {
    FakeClientHost host;
    host.onFrame = [&host](int frame) {
        if (frame == 1) host.Queue(Bytes::EventMessage(0, 3, 0, 0));
        if (frame == 3) host.Queue(Bytes::EventMessage(0, 1, 0, 0));
    };
    std::istringstream in(
        "cmd savegame s1\nframes 1\ncmd loadgame s1\nframes 2\ncmd loadgame s1\n");
    std::ostringstream out;
    ScriptClient script(host, out);
    EXPECT_EQ(script.Run(in), 1);
    EXPECT_NE(out.str().find("error 3: the game has let this client go (quitgame)"),
              std::string::npos)
        << out.str();
    EXPECT_FALSE(script.GameLeft());
}

// A console screen blob: every row one run of 120 characters, row r filled
// with the letter 'a' + r % 26 up to column r % 7 and blanks after it.
std::vector<uint8_t> ScreenBlob() {
    Bytes rows;
    for (int row = 0; row < 52; ++row) {
        rows.U8(0).U8(1).U8(1).U8(120);
        for (int column = 0; column < 120; ++column)
            rows.U8(column < row % 7 ? static_cast<uint8_t>('a' + row % 26) : ' ');
        rows.U8(0);
    }
    Bytes blob;
    blob.I32(static_cast<int32_t>(rows.data.size()));
    blob.data.insert(blob.data.end(), rows.data.begin(), rows.data.end());
    return blob.data;
}

// Queues a console screen blob in chunks of the most bytes a chunk holds.
void QueueScreen(FakeClientHost& host, const std::vector<uint8_t>& blob) {
    for (size_t at = 0; at < blob.size(); at += kMaxChunkBytes) {
        const size_t end = std::min(blob.size(), at + kMaxChunkBytes);
        host.Queue(Bytes::Chunk(1, end == blob.size(), {blob.begin() + at, blob.begin() + end}));
    }
}

TEST(ScriptClient, PrintsConsoleScreensAsTextRowsWhenAsked) {
    FakeClientHost host;
    host.onFrame = [&host](int frame) {
        std::vector<uint8_t> blob = ScreenBlob();
        if (frame == 3) blob.pop_back();  // a byte short: refused
        QueueScreen(host, blob);
    };
    std::istringstream in(
        "frames 1\nscreens on\nframes 1\nframes 1\nscreens off\nframes 1\n"
        "screens maybe\n");
    std::ostringstream out;
    EXPECT_EQ(RunScriptClient(in, out, host), 1);
    std::string rows;
    for (int row = 0; row < 52; ++row)
        rows += "| " + std::string(row % 7, static_cast<char>('a' + row % 26)) + "\n";
    const std::string screen = "data 1 6504\n";
    const std::string head = screen + screen + rows + "bad data 1 6503\nbad screen: ";
    const std::string text = out.str();
    ASSERT_EQ(text.substr(0, head.size()), head);
    const size_t reasonEnd = text.find('\n', head.size());
    ASSERT_NE(reasonEnd, std::string::npos);
    EXPECT_EQ(text.substr(reasonEnd + 1), screen + "error 7: expected on or off\n");
}

Received BlobReceived(uint32_t kind, std::vector<uint8_t> bytes) {
    Received r;
    r.type = Received::Type::kBlob;
    r.blob = Blob{kind, std::move(bytes)};
    return r;
}

// A script's CLIENT command to the message panel (Print or Write) with its text.
Received MessageCommand(const char* verb, const std::string& text) {
    Bytes command;
    command.I32(1).I32(1).WireString(text).I32(0).I32(0);
    command.I32(2).I32(7).Raw("Message").I32(static_cast<int64_t>(std::string(verb).size()));
    command.Raw(verb).I32(0);
    return BlobReceived(kKindCommand, command.data);
}

// The story view: each thing received and the lines it gives, in order: the
// lines of scripts (Write's mark-up dropped), the notices, the dialog's lines and
// answers and the answer given, the shop's lists, and the health and the date
// only when they changed; the session's requests, the interface's events, other
// HUD documents and the engine's traffic give none; what cannot be read says so.
TEST(StoryView, TellsEachThingOnceInPlainWords) {
    StoryView story;
    story.NotePanelRequest(21, "UDialog");
    story.NotePanelRequest(23, "SShop");
    Received state;
    state.type = Received::Type::kEvent;
    state.event = Event{0, 1, 0, 0};
    Received traffic;
    traffic.type = Received::Type::kOther;
    traffic.id = 128;
    const std::vector<std::pair<Received, std::vector<std::string>>> cases = {
        {MessageCommand("Print", "the wolf bites "), {"the wolf bites"}},
        {MessageCommand("Write", "[f s]The  door[/f]\n[i key ]opens"), {"The door opens"}},
        {MessageCommand("Print", ""), {}},
        {BlobReceived(kKindTextMessage, Bytes().WireString("notice").WireString("Saved.").data),
         {"Saved."}},
        {Interface("dialog_on"), {}},
        {state, {}},
        {traffic, {}},
        {DocumentBlob(0, {}, {{96}, {80}}), {"health 96"}},
        {DocumentBlob(0, {}, {{96}, {90}}), {}},
        {DocumentBlob(0, {}, {{93}, {90}}), {"health 93"}},
        {DocumentBlob(5, {{"January"}, {"Moonday"}}, {{1012}, {0}, {0}, {0}}),
         {"the date: Moonday 1 January, year 1012"}},
        {DocumentBlob(5, {{"January"}, {"Moonday"}}, {{1012}, {0}, {0}, {0}}), {}},
        {DocumentBlob(2, {{"ITM_Mossdraught"}}), {}},
        {DocumentBlob(21, {{"", "Hobb"}, {"The wolf.", "Go on."}, {"", ""}, {"I will."}}),
         {"The wolf.", "Hobb: Go on.", "answer 1: I will."}},
        // The reply was the request's: the same tag again is a HUD document.
        {DocumentBlob(21, {{"Hobb"}, {"Again."}, {""}, {}}), {}},
        // The shop's goods wait for their things' cards (StoryView.NamesTheShopsThings).
        {DocumentBlob(23, {{""}, {"ITM_Fernwater"}}, {{0}, {20}}), {}},
        {BlobReceived(kKindDocument, {1, 2}), {"bad data 2 2"}},
    };
    for (const auto& [received, lines] : cases)
        EXPECT_EQ(story.Take(received), lines) << FormatReceived(received);
    EXPECT_EQ(story.TakeCardRequests().size(), 1u);
    EXPECT_EQ(story.Settle(), (std::vector<std::string>{"the shop sells: ITM_Fernwater 20 gold"}));
    EXPECT_EQ(story.NoteCommand("dlgans", "0"), "you answer: I will.");
    EXPECT_EQ(story.NoteCommand("dlgans", "3"), "you answer: (answer 3)");
    EXPECT_EQ(story.NoteCommand("buy", "ITM_Fernwater"), "");
}

// The shop's things are named by their item cards, each asked for once: the shop's
// lines wait, in order, for the cards asked, and a thing whose card does not come
// keeps its reference.
TEST(StoryView, NamesTheShopsThingsByTheirCards) {
    using Lines = std::vector<std::string>;
    StoryView story;
    story.NotePanelRequest(23, "SShop");
    story.NotePanelRequest(24, "IInventory");
    EXPECT_EQ(story.Take(DocumentBlob(23, {{"", ""}, {"ITM_Fernwater", "ITM_Wolfsbane"}},
                                      {{0, 0}, {20, 7}})),
              Lines{});
    const std::vector<StoryView::CardRequest> cards = story.TakeCardRequests();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].reference, "ITM_Fernwater");
    EXPECT_EQ(cards[1].reference, "ITM_Wolfsbane");
    EXPECT_NE(cards[0].id, cards[1].id);
    for (const StoryView::CardRequest& card : cards) {
        EXPECT_GE(card.id, static_cast<uint32_t>(kFirstShopRequest));
        EXPECT_LE(card.id, static_cast<uint32_t>(kLastShopRequest));
    }
    // The purse and the pack come after the goods, whose cards are awaited still.
    EXPECT_EQ(story.Take(DocumentBlob(24, {{""}, {"ITM_Fernwater"}}, {{31}, {0}, {1}})), Lines{});
    EXPECT_TRUE(story.TakeCardRequests().empty()) << "each card is asked for once";
    EXPECT_EQ(story.Take(DocumentBlob(static_cast<int32_t>(cards[1].id), {{""}, {"Wolfsbane"}})),
              Lines{});
    EXPECT_EQ(story.Take(DocumentBlob(static_cast<int32_t>(cards[0].id), {{""}, {"Fernwater"}})),
              (Lines{"the shop sells: Fernwater 20 gold, Wolfsbane 7 gold", "the purse: 31 gold",
                     "the pack: Fernwater 1 gold"}));
    EXPECT_EQ(story.Settle(), Lines{});

    // Things named already are named at once.
    story.NotePanelRequest(25, "SShop");
    EXPECT_EQ(story.Take(DocumentBlob(25, {{""}, {"ITM_Wolfsbane"}}, {{0}, {9}})),
              Lines{"the shop sells: Wolfsbane 9 gold"});
    // A card that does not come leaves the reference; its late reply is passed over.
    story.NotePanelRequest(26, "SShop");
    EXPECT_EQ(story.Take(DocumentBlob(26, {{""}, {"ITM_Rope"}}, {{0}, {3}})), Lines{});
    const std::vector<StoryView::CardRequest> rope = story.TakeCardRequests();
    ASSERT_EQ(rope.size(), 1u);
    EXPECT_EQ(story.Settle(), Lines{"the shop sells: ITM_Rope 3 gold"});
    EXPECT_EQ(story.Take(DocumentBlob(static_cast<int32_t>(rope[0].id), {{""}, {"Rope"}})),
              Lines{});
}

// "view story" prints the story view from the first command on, what came before
// it included; "wait" runs frames until a text comes (a miss is an error, the
// frames spent); "clicktext" clicks the first cell of a text on the last screen.
TEST(ScriptClient, TellsTheStoryWaitsForATextAndClicksWhatTheScreenShows) {
    FakeClientHost host;
    host.onFrame = [&host](int frame) {
        if (frame == 3) {
            const std::vector<uint8_t> blob =
                MessageCommand("Print", "the wolf falls dead ").blob.bytes;
            host.Queue(Bytes::Chunk(3, true, blob));
        }
        if (frame == 4) QueueScreen(host, ScreenBlob());
    };
    host.Queue(Bytes::EventMessage(0, 1, 0, 0));
    std::istringstream in(
        "view story\n"
        "clicktext ccc\n"
        "echo the fight\n"
        "wait 10 \"falls dead\"\n"
        "wait 2 never\n"
        "frames 1\n"
        "clicktext ddd\n"
        "clicktext zzzzz\n"
        "view maybe\n");
    std::ostringstream out;
    EXPECT_EQ(RunScriptClient(in, out, host), 4);
    EXPECT_EQ(out.str(),
              "error 2: no console screen has come\n"
              "# the fight\n"
              "the wolf falls dead\n"
              "error 5: 'never' did not come in 2 frames\n"
              "error 8: no 'zzzzz' on the console screen\n"
              "error 9: expected story or full\n");
    EXPECT_EQ(host.frames, 6) << "three frames to the text, two spent waiting, one more";
    // The row of 'd' (row 3) holds "ddd" from its first cell.
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent.back(), BuildConsoleClick(0, 3));
}

// A screen whose game page names the place on its first row.
std::vector<uint8_t> PlaceScreen(const std::string& place) {
    Bytes rows;
    for (int row = 0; row < 52; ++row) {
        std::string text(120, ' ');
        const std::string first = place + ", in the year 1012";
        if (row == 1) text.replace(0, first.size(), first);
        rows.U8(0).U8(1).U8(1).U8(120).Raw(text).U8(0);
    }
    Bytes blob;
    blob.I32(static_cast<int32_t>(rows.data.size())).Raw(rows.data);
    return blob.data;
}

// The story view tells the place as the hero arrives: whenever the game asks for the
// running state, the client turns the console on and asks for its screen, whose first
// row names the place; the full view sends nothing of its own.
TEST(ScriptClient, TheStoryTellsThePlaceAsTheHeroArrives) {
    for (const bool story : {true, false}) {
        FakeClientHost host;
        std::string place = "Mossgate Yard";
        const std::vector<uint8_t> sendblit = BuildPanelRequest(0, "", "sendblit", "", "");
        host.onMessage = [&](const std::vector<uint8_t>& bytes) {
            if (bytes == sendblit) QueueScreen(host, PlaceScreen(place));
        };
        host.onFrame = [&](int frame) {
            if (frame != 2) return;
            place = "Whisperwood";
            host.Queue(
                Bytes::Chunk(3, true, MessageCommand("Print", "the trees close in ").blob.bytes));
            host.Queue(Bytes::EventMessage(0, 1, 0, 0));
        };
        host.Queue(Bytes::EventMessage(0, 1, 0, 0));
        std::istringstream in(std::string(story ? "view story\n" : "") +
                              "echo the yard\nframes 3\necho the wood\n");
        std::ostringstream out;
        EXPECT_EQ(RunScriptClient(in, out, host), 0);
        const auto sent = [&](const std::string& command) {
            return std::count(host.sent.begin(), host.sent.end(),
                              BuildPanelRequest(0, "", command, "", ""));
        };
        if (story) {
            EXPECT_EQ(out.str(),
                      "the place: Mossgate Yard\n# the yard\nthe trees close in\n"
                      "the place: Whisperwood\n# the wood\n");
            EXPECT_EQ(sent("vizzart_on"), 2);
            EXPECT_EQ(sent("sendblit"), 2);
        } else {
            EXPECT_EQ(sent("vizzart_on") + sent("sendblit"), 0) << out.str();
        }
    }
}

TEST(ReceivedFormat, OneLinePerKind) {
    auto blob = [](uint32_t kind, std::vector<uint8_t> bytes) {
        Received r;
        r.type = Received::Type::kBlob;
        r.blob = Blob{kind, std::move(bytes)};
        return FormatReceived(r);
    };
    Bytes command;
    command.I32(1)
        .I32(1)
        .WireString("x y")
        .I32(0)
        .I32(1)
        .F32(1.5f)
        .I32(1)
        .I32(7)
        .Raw("Message")
        .I32(2)
        .I32(4)
        .I32(5);
    EXPECT_EQ(blob(3, command.data),
              "command 1 strings [\"x y\"] records [] floats [1.5] atoms [\"Message\"] ints [4 5]");
    Bytes record;
    record.I32(1).I32(0);
    for (float v : {1.f, 2.f, 3.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f})
        record.F32(v);
    EXPECT_EQ(blob(1005, record.data), "editor pick 1 0 1 2 3 0 0 0 1 1 1");
    EXPECT_EQ(blob(1001, {}), "editor reset");
    EXPECT_EQ(blob(1002, Bytes().I32(-1).data), "editor value -1");
    EXPECT_EQ(blob(12, Bytes().I32(4).data), "visual released 4");
    // A console screen is checked whole: a blank one passes, a malformed one is refused.
    Bytes blank;
    blank.I32(52 * 125);
    for (int row = 0; row < 52; ++row)
        blank.Raw(std::string("\0\0\x01\x78", 4))
            .Raw(std::string(120, ' '))
            .Raw(std::string(1, '\0'));
    EXPECT_EQ(blob(1, blank.data), "data 1 6504");
    EXPECT_EQ(blob(1, Bytes().I32(2).Raw("\x01\x02").data), "bad data 1 6");
    EXPECT_EQ(blob(77, {1, 2, 3}), "data 77 3");
    EXPECT_EQ(blob(2, {1, 2, 3}), "bad data 2 3");

    Bytes visual;
    visual.I32(2).I32(1).WireString("Sparks");
    for (float v : {1.f, 2.f, 3.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f})
        visual.F32(v);
    visual.WireString("PRP_Torch@flame").F32(2).F32(0.5f).F32(1).F32(1);
    EXPECT_EQ(blob(10, visual.data),
              "visual created 2 1 \"Sparks\" \"PRP_Torch@flame\" position 1 2 3 axes 1 0 0 0 1 0 "
              "0 0 1 scale 2 duration 0.5 intensity 1 density 1");
    EXPECT_EQ(blob(11, visual.data).substr(0, 18), "visual changed 2 1");
    EXPECT_EQ(blob(10, Bytes().I32(2).data), "bad data 10 4");

    Received tooLarge;
    tooLarge.type = Received::Type::kTooLarge;
    tooLarge.blob.kind = 1;
    EXPECT_EQ(FormatReceived(tooLarge), "bad data 1 too large");
    EXPECT_EQ(QuoteText("a\"b\\\x7f"), "\"a\\\"b\\\\\\x7f\"");
}

}  // namespace
}  // namespace platform::client
