#include "platform/client/script_client.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/client/blob_decoders.h"
#include "platform/client/console_view.h"
#include "platform/client/received_format.h"
#include "platform/client/screen_decoder.h"

namespace platform::client {

namespace {

bool ParseInt(const std::string& word, int64_t low, int64_t high, int64_t* value) {
    int64_t v = 0;
    const char* end = word.data() + word.size();
    auto [at, error] = std::from_chars(word.data(), end, v);
    if (error != std::errc() || at != end || v < low || v > high) return false;
    *value = v;
    return true;
}

bool ParseFloat(const std::string& word, float* value) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    if (end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A command's words after its name; the handler says what is wrong, or "" when done.
using Words = std::vector<std::string>;

struct Context {
    GameClient& client;
    ClientHost& host;
    ScriptClient& script;
    std::ostream& out;
};

using Handler = std::string (*)(Context& context, const Words& args);

std::string DoFrames(Context& context, const Words& args) {
    int64_t n = 0;
    if (!ParseInt(args[0], 0, ScriptClient::kMaxFrames, &n)) return "bad frame count";
    context.script.RunFrames(n);
    return "";
}

std::string DoPanel(Context& context, const Words& args) {
    int64_t id = 0;
    if (!ParseInt(args[0], 0, UINT32_MAX, &id)) return "bad request id";
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    context.client.SendPanelRequest(static_cast<uint32_t>(id), args[1], arg(2), arg(3), arg(4));
    return "";
}

std::string DoCmd(Context& context, const Words& args) {
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    context.client.SendCommand(arg(0), arg(1), arg(2));
    return "";
}

std::string DoClick(Context& context, const Words& args) {
    int64_t x = 0;
    int64_t y = 0;
    if (!ParseInt(args[0], 0, UINT32_MAX, &x) || !ParseInt(args[1], 0, UINT32_MAX, &y)) {
        return "bad click position";
    }
    context.client.SendConsoleClick(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return "";
}

std::string DoKey(Context& context, const Words& args) {
    int64_t code = 0;
    int64_t state = 1;
    if (!ParseInt(args[0], INT32_MIN, INT32_MAX, &code)) return "bad key code";
    if (args.size() > 1 && !ParseInt(args[1], INT32_MIN, INT32_MAX, &state)) {
        return "bad key state";
    }
    context.client.SendKey(static_cast<int32_t>(code), static_cast<int32_t>(state));
    return "";
}

std::string DoInput(Context& context, const Words& args) {
    std::array<int64_t, 4> v{};
    for (size_t i = 0; i < 4; ++i) {
        if (!ParseInt(args[i], INT32_MIN, INT32_MAX, &v[i])) return "bad event value";
    }
    context.client.SendEvent(Event{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                                   static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3])});
    return "";
}

std::string DoPick(Context& context, const Words& args) {
    int64_t button = 0;
    if (!ParseInt(args[0], -1, 255, &button)) return "bad pick button";
    std::array<float, 3> start{};
    std::array<float, 3> direction{};
    for (size_t i = 0; i < 3; ++i) {
        if (!ParseFloat(args[1 + i], &start[i]) || !ParseFloat(args[4 + i], &direction[i])) {
            return "bad pick ray";
        }
    }
    context.client.SendPick(static_cast<int32_t>(button), start, direction);
    return "";
}

std::string DoEnter(Context& context, const Words&) {
    context.client.EnterWorld();
    return "";
}

// A console screen's 52 text rows in UTF-8, each as "| " and the row without
// its trailing blanks; a screen the decoder refuses prints why.
void PrintScreenRows(std::ostream& out, const Blob& blob) {
    Screen screen;
    std::string error;
    if (!DecodeScreen(blob.bytes, &screen, &error)) {
        out << "bad screen: " << error << "\n";
        return;
    }
    for (const auto& cells : screen.cells) {
        std::string row;
        for (const ScreenCell& cell : cells)
            AppendUtf8(Cp1252Char(cell.character), &row);
        row.erase(row.find_last_not_of(' ') + 1);
        out << "| " << row << "\n";
    }
}

std::string DoEcho(Context& context, const Words& args) {
    std::string line = "echo";
    for (const std::string& word : args)
        line += " " + EscapeText(word);
    context.out << line << "\n";
    return "";
}

// "on" or "off" handed to one of the script client's switches.
std::string SetSwitch(Context& context, const std::string& word, void (ScriptClient::*set)(bool)) {
    if (word != "on" && word != "off") return "expected on or off";
    (context.script.*set)(word == "on");
    return "";
}

std::string DoTraffic(Context& context, const Words& args) {
    return SetSwitch(context, args[0], &ScriptClient::ShowTraffic);
}

std::string DoScreens(Context& context, const Words& args) {
    return SetSwitch(context, args[0], &ScriptClient::ShowScreens);
}

bool IsEngineTraffic(const Received& received) {
    if (received.type != Received::Type::kOther) return false;
    for (uint32_t id : kEngineTrafficIds) {
        if (received.id == id) return true;
    }
    return false;
}

struct CommandRow {
    const char* name;
    size_t minArgs;
    size_t maxArgs;
    Handler handler;
    // Whether the client polls after the command.
    bool polls;
};

// "quit" is handled by the loop.
constexpr CommandRow kCommands[] = {
    {"frames", 1, 1, DoFrames, false},    {"panel", 2, 5, DoPanel, true},
    {"cmd", 1, 3, DoCmd, true},           {"click", 2, 2, DoClick, true},
    {"key", 1, 2, DoKey, true},           {"input", 4, 4, DoInput, true},
    {"pick", 7, 7, DoPick, true},         {"enter", 0, 0, DoEnter, true},
    {"echo", 0, SIZE_MAX, DoEcho, false}, {"traffic", 1, 1, DoTraffic, false},
    {"screens", 1, 1, DoScreens, false},
};

}  // namespace

bool SplitCommandLine(const std::string& line, std::vector<std::string>* words,
                      std::string* error) {
    words->clear();
    size_t i = 0;
    const size_t n = line.size();
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (true) {
        while (i < n && blank(line[i]))
            ++i;
        if (i >= n) return true;
        if (words->empty() && line[i] == '#') return true;
        std::string word;
        if (line[i] != '"') {
            while (i < n && !blank(line[i]))
                word += line[i++];
            words->push_back(std::move(word));
            continue;
        }
        ++i;
        bool closed = false;
        while (i < n) {
            char ch = line[i++];
            if (ch == '"') {
                closed = true;
                break;
            }
            if (ch != '\\') {
                word += ch;
                continue;
            }
            if (i >= n) break;
            char escape = line[i++];
            switch (escape) {
                case '\\':
                    word += '\\';
                    break;
                case '"':
                    word += '"';
                    break;
                case 'n':
                    word += '\n';
                    break;
                case 't':
                    word += '\t';
                    break;
                case 'r':
                    word += '\r';
                    break;
                case 'x': {
                    const int high = i < n ? HexDigit(line[i]) : -1;
                    const int low = i + 1 < n ? HexDigit(line[i + 1]) : -1;
                    if (high < 0 || low < 0) {
                        *error = "bad \\x escape";
                        return false;
                    }
                    word += static_cast<char>(high * 16 + low);
                    i += 2;
                    break;
                }
                default:
                    *error = std::string("unknown escape \\") + escape;
                    return false;
            }
        }
        if (!closed) {
            *error = "unterminated quote";
            return false;
        }
        if (i < n && !blank(line[i])) {
            *error = "text right after a closing quote";
            return false;
        }
        words->push_back(std::move(word));
    }
}

void ScriptClient::Flush() {
    for (const Received& received : client_.Poll()) {
        if (!traffic_ && IsEngineTraffic(received)) continue;
        out_ << FormatReceived(received) << "\n";
        TextMessage message;
        if (received.type == Received::Type::kBlob && received.blob.kind == kKindTextMessage &&
            DecodeTextMessage(received.blob.bytes, &message) &&
            message.messageClass == "saveFailed") {
            ++failedSaves_;
        }
        if (screens_ && received.type == Received::Type::kBlob &&
            received.blob.kind == kKindConsoleScreen)
            PrintScreenRows(out_, received.blob);
    }
    out_.flush();
}

void ScriptClient::RunFrames(int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        host_.RunFrames(1);
        Flush();
    }
}

void ScriptClient::Reject(int lineNumber, const std::string& message) {
    ++rejected_;
    out_ << "error " << lineNumber << ": " << message << "\n";
}

bool ScriptClient::RunLine(const std::string& line, int lineNumber) {
    if (quit_) return false;
    std::vector<std::string> words;
    std::string error;
    if (!SplitCommandLine(line, &words, &error)) {
        Reject(lineNumber, error);
        return true;
    }
    if (words.empty()) return true;
    const std::string& name = words[0];
    if (name == "quit") {
        if (words.size() != 1) {
            Reject(lineNumber, "quit takes no arguments");
            return true;
        }
        quit_ = true;
        return false;
    }
    for (const CommandRow& row : kCommands) {
        if (name != row.name) continue;
        const Words args(words.begin() + 1, words.end());
        if (args.size() < row.minArgs || args.size() > row.maxArgs) {
            Reject(lineNumber, "wrong number of arguments for '" + name + "'");
            return true;
        }
        Context context{client_, host_, *this, out_};
        std::string problem = row.handler(context, args);
        if (!problem.empty()) Reject(lineNumber, problem);
        if (row.polls) Flush();
        return true;
    }
    Reject(lineNumber, "unknown command '" + EscapeText(name) + "'");
    return true;
}

int ScriptClient::Run(std::istream& in) {
    Flush();
    std::string line;
    int lineNumber = 0;
    while (!quit_ && std::getline(in, line)) {
        if (!RunLine(line, ++lineNumber)) break;
    }
    out_.flush();
    return rejected_;
}

int RunScriptClient(std::istream& in, std::ostream& out, ClientHost& host) {
    ScriptClient script(host, out);
    return script.Run(in);
}

}  // namespace platform::client
