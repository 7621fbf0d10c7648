// The CLIENT command family: handlers of parsed Script nodes send client
// commands, which the stand-in client receives, decodes and prints as the
// script client does.

#include "script/script_client_command.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "database/text_table.h"
#include "platform/client/blob_decoders.h"
#include "platform/client/client_host.h"
#include "platform/client/game_client.h"
#include "platform/client/received_format.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"
#include "script/script_table.h"
#include "script/tests/script_test_support.h"
#include "shell/channel/client_channel.h"
#include "testing/atoms.h"
#include "testing/game/fake_engine.h"
#include "testing/temp_folder.h"

namespace {

using test_support::A;

// The two ids must differ, because RecordedClientHost tells the clients' messages apart by nothing
// else.
constexpr EngineClient kFirstClient = 5;
constexpr EngineClient kSecondClient = 6;

// The client table of the tests: two clients.
const ClientChannel* TableLinks[2] = {};

// The stand-in client's host over what the fake engine recorded for one client:
// every message recorded so far (each GameClient reads them once).
class RecordedClientHost final : public platform::client::ClientHost {
public:
    // Keeps a reference to the engine, so the engine must outlive this host.
    RecordedClientHost(const test_support::FakeEngine& engine, EngineClient client)
        : engine_(engine), client_(client) {}
    void SendToServer(const std::vector<uint8_t>&) override {}
    void RunFrames(int) override {}
    // Walks the whole record on each call and takes nothing out of it. A second reader over the
    // same host therefore gets the same messages again, until the engine's ClearSent empties the
    // record.
    std::vector<platform::client::IncomingMessage> TakeMessages() override {
        std::vector<platform::client::IncomingMessage> messages;
        const std::vector<test_support::SentMessage>& sent = engine_.Sent();
        for (const test_support::SentMessage& message : sent) {
            if (message.client != client_) continue;
            // The size goes along in bits: a message of 3 bytes is handed over as 24 bits, so the
            // last byte counts as full.
            messages.push_back({message.bytes, static_cast<uint32_t>(message.bytes.size() * 8)});
        }
        return messages;
    }

private:
    const test_support::FakeEngine& engine_;
    EngineClient client_;
};

// Runs commands through a real ScriptHost and reads back what the fake engine recorded. The client
// table access, the text table and the script table cache are shared by the whole process, so
// SetUp replaces or fills them and TearDown puts them back or empties them.
class ClientCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptingOff = 0;
        // Must be saved before the two entries below are replaced, or TearDown would restore the
        // test's own functions.
        savedTable_ = GetClientTableAccess();
        TableLinks[0] = &first_;
        TableLinks[1] = &second_;
        // Lambdas without captures cannot reach the fixture's members, which is why the links lie
        // in the array TableLinks at namespace scope. The count of 2 matches its size, and linkAt
        // does not check its index.
        GetClientTableAccess().count = [] { return 2; };
        GetClientTableAccess().linkAt = [](int i) { return TableLinks[i]; };

        // The localised texts the commands look up.
        TextTableEntryArray entries(2);
        entries[0].key = A("TXT_Door");
        entries[0].texts.ResetSize(1);
        entries[0].texts[0] = "The door";
        entries[1].key = A("TXT_Blank");
        entries[1].texts.ResetSize(1);
        // The key exists but its text is empty. The STRING row further down expects such a key to
        // be sent as its own name, just like TXT_None, which has no entry at all.
        entries[1].texts[0] = "";
        const std::string path = folder_.File("duskwold.hxs");
        ASSERT_TRUE(WriteTextTableFile(path.c_str(), entries));
        ASSERT_TRUE(TextTable::Global().LoadFile(path.c_str()));
        // Whatever was recorded during the setup must not count as output of the test.
        engine_.ClearSent();
    }
    void TearDown() override {
        GetClientTableAccess() = savedTable_;
        TextTable::Global().Clear();
        ScriptTableCache::Clear();
    }

    // Runs the lines as the handler of ("ON", "go") and answers what the first
    // client prints for everything it received meanwhile.
    std::vector<std::string> Run(std::initializer_list<const char*> commands) {
        // Drops the messages of earlier runs, so that the answer holds only what these commands
        // sent.
        engine_.ClearSent();
        // Each run starts without a panel list.
        std::vector<const char*> lines = {"BEGIN ON go", "  LIST Set =", "  LIST Save = PANEL"};
        // The commands go between the two lines that save an empty PANEL list and the closing END.
        // A command that needs an address has to save its own PANEL list first, within the same
        // run.
        lines.insert(lines.end(), commands.begin(), commands.end());
        lines.push_back("END");
        // Each run reuses the node name SCR_CLIENT, so the cache is emptied before the new lines
        // are put under that name.
        ScriptTableCache::Clear();
        AddScriptNode("SCR_CLIENT", lines);
        AtomArray nodes(1);
        nodes[0] = A("SCR_CLIENT");
        host_.BuildTables(nodes);
        // A delay of 0 runs the handler inside this call, so everything is recorded before the
        // next line reads it.
        host_.FireEvent(A("ON"), A("go"), 0.0f, -1);
        return Printed(firstHost_);
    }

    // Builds a new GameClient for each call, which decodes the record from its beginning. Calling
    // this for one client leaves the other client's messages, and its own, in place.
    std::vector<std::string> Printed(RecordedClientHost& host) {
        platform::client::GameClient client(host);
        std::vector<std::string> lines;
        for (const platform::client::Received& received : client.Poll())
            lines.push_back(platform::client::FormatReceived(received));
        return lines;
    }

    // Declared before the two recorded hosts, which hold references to it: members are built in
    // this order and destroyed in reverse.
    test_support::FakeEngine engine_;
    test_support::TempFolder folder_{"client_command"};
    ClientChannel first_{kFirstClient};
    ClientChannel second_{kSecondClient};
    RecordedClientHost firstHost_{engine_, kFirstClient};
    RecordedClientHost secondHost_{engine_, kSecondClient};
    ClientTableAccess savedTable_;
    ScriptModelPart model_;
    ScriptHost host_{&model_, A("Object"), A("PRP_PANEL"), "Props", SharedString("PRP_PANEL")};
};

// The printed form of a command with the given lists.
std::string Line(const char* strings, const char* floats, const char* atoms, const char* ints) {
    // Code 1 and the empty records are fixed, since the commands tested here differ only in the
    // other four lists. Strings and atoms are inserted as given, so callers write the quotes
    // themselves, while numbers go in bare.
    return std::string("command 1 strings [") + strings + "] records [] floats [" + floats +
           "] atoms [" + atoms + "] ints [" + ints + "]";
}

// With no panel list, or an empty one, the address is "Message". With "journal page 3 7", Hide and
// Show put "page" after the sub-word and send 3 and 7 as ints, whereas Invoke and Select use
// "journal" alone. The argument follows as the last atom and is left out when the command has
// none.
TEST_F(ClientCommandTest, TheAddressComesFromThePanelList) {
    const struct {
        const char* name;
        std::initializer_list<const char*> commands;
        std::vector<std::string> printed;
    } rows[] = {
        {"no panel list",
         {"  CLIENT Show = door"},
         {Line("", "", "\"Message\" \"Show\" \"door\"", "")}},
        {"a panel list saved empty",
         {"  LIST Set = a", "  LIST Save = PANEL", "  LIST Set =", "  LIST Save = PANEL",
          "  CLIENT Hide = door"},
         {Line("", "", "\"Message\" \"Hide\" \"door\"", "")}},
        {"a full panel list",
         {"  LIST Set = journal page 3 7", "  LIST Save = PANEL", "  CLIENT Hide = x",
          "  CLIENT Invoke = y", "  CLIENT Select =", "  CLIENT Show ="},
         {Line("", "", "\"journal\" \"Hide\" \"page\" \"x\"", "3 7"),
          Line("", "", "\"journal\" \"Invoke\" \"y\"", ""),
          Line("", "", "\"journal\" \"Select\"", ""),
          Line("", "", "\"journal\" \"Show\" \"page\"", "3 7")}},
        {"a panel alone",
         {"  LIST Set = journal", "  LIST Save = PANEL", "  CLIENT ICON = a b"},
         {Line("\"a\" \"b\"", "", "\"journal\" \"ICON\"", "")}},
        {"an argument without a value is the empty atom",
         {"  CLIENT Show = VAR missing"},
         {Line("", "", "\"Message\" \"Show\" \"\"", "")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run(row.commands), row.printed);
    }
}

// The sub-word decides which list takes the arguments. PLAY is sent as Invoke with the movie's
// name as a string, INTEGER and FLOAT fill the floats, where the word x counts as 1, and ICON
// turns the number 2 into the string "2.000000".
TEST_F(ClientCommandTest, SubWordsFillTheirFields) {
    const struct {
        const char* name;
        const char* command;
        // An empty vector means that the client receives nothing at all, which differs from a
        // command with empty lists.
        std::vector<std::string> printed;
    } rows[] = {
        {"PLAY avi",
         "  CLIENT PLAY = intro avi",
         {Line("\"intro\"", "", "\"Message\" \"Invoke\" \"playMovieAVI\"", "")}},
        {"PLAY",
         "  CLIENT PLAY = intro",
         {Line("\"intro\"", "", "\"Message\" \"Invoke\" \"playMovie\"", "")}},
        {"PLAY without arguments", "  CLIENT PLAY =", {}},
        {"INTEGER sends floats",
         "  CLIENT INTEGER = 2 3",
         {Line("", "2 3", "\"Message\" \"INTEGER\"", "")}},
        {"FLOAT", "  CLIENT FLOAT = 0.5 x", {Line("", "0.5 1", "\"Message\" \"FLOAT\"", "")}},
        {"Orientation",
         "  CLIENT Orientation = 90",
         {Line("", "90", "\"Message\" \"Orientation\"", "")}},
        {"ICON",
         "  CLIENT ICON = sword 2",
         {Line("\"sword\" \"2.000000\"", "", "\"Message\" \"ICON\"", "")}},
        {"STRING",
         "  CLIENT STRING = TXT_Door TXT_Blank TXT_None",
         {Line("\"The door\" \"TXT_Blank\" \"TXT_None\"", "", "\"Message\" \"STRING\"", "")}},
        {"an unknown sub-word", "  CLIENT Blink = x", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run({row.command}), row.printed);
    }
}

// Numbers are written as whole numbers until FLOAT switches the form, and INTEGER switches it
// back: "FLOAT 1.5 INTEGER 1.5" gives "1.500000" and then "1", joined to "1.5000001". Truncation
// goes towards zero, so -2.5 becomes -2. An END with no open element adds nothing, and neither
// does a STYLE with no name after it.
TEST_F(ClientCommandTest, WriteAndPrintComposeMarkedUpText) {
    const struct {
        const char* name;
        const char* command;
        const char* text;
    } rows[] = {
        {"a style around a localised key", "  CLIENT Write = STYLE s TXT_Door END",
         "[f s]The door[/f]"},
        {"numbers inside a bar", "  CLIENT Write = BAR 30 100 END", "[b 30 100 ]"},
        {"an icon keeps its name", "  CLIENT Write = ICON TXT_Door END", "[i TXT_Door ]"},
        {"elements nest", "  CLIENT Write = STYLE s ICON i END END", "[f s][i i ][/f]"},
        {"a float is truncated", "  CLIENT Write = 1.5 -2.5", "1-2"},
        {"FLOAT and INTEGER switch", "  CLIENT Write = FLOAT 1.5 INTEGER 1.5", "1.5000001"},
        {"line breaks and blanks", "  CLIENT Write = TXT_Door BEGIN SPACE x", "The door\n x"},
        {"a style as the last item", "  CLIENT Write = x STYLE", "x"},
        {"unbalanced ends", "  CLIENT Write = END TXT_Door END", "The door"},
        {"an open element stays open", "  CLIENT Write = BAR 1", "[b 1 "},
        {"print", "  CLIENT Print = 3 TXT_Door", "3.000000 TXT_Door "},
        {"print reads no keywords", "  CLIENT Print = STYLE 1.5", "STYLE 1.500000 "},
        {"print nothing", "  CLIENT Print =", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected sub-word is taken from the command line itself, so a Write row must not
        // contain the word "Print" anywhere in its text.
        const bool print = std::string(row.command).find("Print") != std::string::npos;
        // The rows hold raw text. EscapeText brings it into printed form, which matters for the
        // row with a line break.
        const std::string strings = "\"" + platform::client::EscapeText(row.text) + "\"";
        EXPECT_EQ(Run({row.command}),
                  std::vector<std::string>{
                      Line(strings.c_str(), "",
                           print ? "\"Message\" \"Print\"" : "\"Message\" \"Write\"", "")});
    }
}

// The first Write leaves its style open and sends no "[/f]". The END of the second Write then
// finds nothing to close and yields an empty text, which shows that open elements are not carried
// from one command to the next.
TEST_F(ClientCommandTest, WriteTakesAListAndEachCommandStartsWithNoOpenElement) {
    EXPECT_EQ(Run({"  LIST Set = STYLE s TXT_Door", "  CLIENT Write = LIST", "  CLIENT Write = END",
                   "  LIST Set = a b", "  LIST Save = words", "  CLIENT Print = LIST words"}),
              (std::vector<std::string>{Line("\"[f s]The door\"", "", "\"Message\" \"Write\"", ""),
                                        Line("\"\"", "", "\"Message\" \"Write\"", ""),
                                        Line("\"a b \"", "", "\"Message\" \"Print\"", "")}));
}

TEST_F(ClientCommandTest, EveryClientReceivesTheSameBlob) {
    Run({"  LIST Set = journal page 3 7", "  LIST Save = PANEL", "  CLIENT Hide = x"});
    const std::vector<std::string> second = Printed(secondHost_);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], Line("", "", "\"journal\" \"Hide\" \"page\" \"x\"", "3 7"));

    // The blob field by field, as the client decodes it.
    const std::vector<test_support::DataChunk> blobs = engine_.Blobs();
    // One command makes two blobs, one for each client in the table.
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0].kind, kDataCommand);
    EXPECT_EQ(blobs[0].bytes, blobs[1].bytes);
    platform::client::Command command;
    ASSERT_TRUE(platform::client::DecodeCommand(blobs[0].bytes, &command));
    EXPECT_EQ(command.code, 1);
    EXPECT_TRUE(command.strings.empty());
    EXPECT_TRUE(command.records.empty());
    EXPECT_TRUE(command.floats.empty());
    // The order of the atoms is part of the format: panel, sub-word, page, then the argument.
    EXPECT_EQ(command.atoms, (std::vector<std::string>{"journal", "Hide", "page", "x"}));
    EXPECT_EQ(command.ints, (std::vector<int32_t>{3, 7}));
}

// Tries both sides of the limit: 1024 characters still go out to both clients, and 1025 go to
// neither. The command answers true in both cases, so its result does not tell whether anything
// was sent.
TEST_F(ClientCommandTest, AnAtomBeyond1024CharactersSendsNothing) {
    const std::string longest(1024, 'a');
    const std::string tooLong(1025, 'a');
    for (const std::string& text : {longest, tooLong}) {
        // Without this, the blobs of the 1024 character round would be counted in the next one.
        engine_.ClearSent();
        ScriptValue value = ScriptValue::FromAtom(A(text.c_str()));
        TypedValueArray arguments(1);
        arguments[0] = value.View();
        EXPECT_TRUE(host_.RunCommand(A("CLIENT"), A("Show"), arguments, -1));
        EXPECT_EQ(engine_.Blobs().size(), text.size() > 1024 ? 0u : 2u) << text.size();
    }
    // A long text is no atom: it travels as a string.
    engine_.ClearSent();
    ScriptValue value = ScriptValue::FromAtom(A(tooLong.c_str()));
    TypedValueArray arguments(1);
    arguments[0] = value.View();
    host_.RunCommand(A("CLIENT"), A("ICON"), arguments, -1);
    // The same 1025 characters that Show refuses are sent here, once for each client, because ICON
    // puts them among the strings.
    EXPECT_EQ(engine_.Blobs().size(), 2u);
}

// Show sends a command even without arguments when it has a host, so the null host is what keeps
// the record empty here.
TEST_F(ClientCommandTest, NoHostSendsNothing) {
    RunClientCommand(A("Show"), TypedValueArray(), nullptr);
    EXPECT_TRUE(engine_.Sent().empty());
}

}  // namespace
