/*
 * Runs a script of commands, one to a line, against a GameClient and prints what the server sends
 * back. Run reads the lines, RunLine finds the handler in kCommands, the handler sends through the
 * client or steps the host, and Flush polls and passes the result to Print. Print writes either
 * the full form or the lines StoryView makes. What comes before printing starts waits in held_
 * until Start, so the view switches must stand before other commands to affect it. StoryView
 * remembers the requests made, to know a reply by its tag.
 */
#include "platform/client/script_client.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/client/blob_decoders.h"
#include "platform/client/console_shop.h"
#include "platform/client/console_view.h"
#include "platform/client/received_format.h"
#include "platform/client/screen_decoder.h"

namespace platform::client {

namespace {

// The whole word must be a decimal number: "12x", "+5", " 5" and an empty word are refused, as is
// a number too large for int64_t. On failure *value keeps what it had.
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
    // strtof sets errno on a range error but doesn't clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    // The end test refuses trailing text such as "1.5m"; isfinite refuses "inf" and "nan", which
    // strtof reads as valid.
    if (end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Gives -1 for a character that is no hex digit, which the \x escape relies on to find a bad or
// cut-off pair.
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A command's words after its name; the handler says what is wrong, or "" when done.
using Words = std::vector<std::string>;

// Holds references only and is made anew for each command, so a handler can use it during its call
// but must not keep it.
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
    // The frames are polled one by one inside this call, which is why the table asks for no poll
    // afterwards.
    context.script.RunFrames(n);
    return "";
}

std::string DoPanel(Context& context, const Words& args) {
    int64_t id = 0;
    if (!ParseInt(args[0], 0, UINT32_MAX, &id)) return "bad request id";
    // RunLine lets through 2 to 5 words, so the last three may be absent; those are sent as empty
    // texts.
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    context.client.SendPanelRequest(static_cast<uint32_t>(id), args[1], arg(2), arg(3), arg(4));
    // Without this note the story view couldn't tell which panel a reply with this tag belongs to.
    // It is made in the full view too, so a later switch to story still knows the request.
    context.script.Story().NotePanelRequest(static_cast<uint32_t>(id), args[1]);
    return "";
}

std::string DoCmd(Context& context, const Words& args) {
    // After "quitgame" the game has let this client go: a save or a load asked
    // for then would be done by no one, so it is not sent as if it would.
    if (context.script.GameLeft())
        return "the game has let this client go (quitgame): the command reaches no game";
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    context.client.SendCommand(arg(0), arg(1), arg(2));
    // Noted before RunLine polls: the game's reply may bring a new dialog, and the index belongs
    // to the answers shown until now.
    const std::string line = context.script.Story().NoteCommand(arg(0), arg(1));
    if (context.script.StoryShown() && !line.empty()) context.out << line << "\n";
    return "";
}

std::string DoClick(Context& context, const Words& args) {
    int64_t x = 0;
    int64_t y = 0;
    // Both numbers must fit uint32_t, so the casts below lose nothing; a negative position is
    // refused rather than wrapped.
    if (!ParseInt(args[0], 0, UINT32_MAX, &x) || !ParseInt(args[1], 0, UINT32_MAX, &y)) {
        return "bad click position";
    }
    context.client.SendConsoleClick(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return "";
}

std::string DoKey(Context& context, const Words& args) {
    int64_t code = 0;
    // The state is 1 when left out: "key 30" sends the same event as "key 30 1".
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
    // Words 1 to 3 are the start and words 4 to 6 the direction; at i = 1 the words 2 and 5 are
    // read.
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

std::string DoWait(Context& context, const Words& args) {
    int64_t n = 0;
    if (!ParseInt(args[0], 0, ScriptClient::kMaxFrames, &n)) return "bad frame count";
    // An empty text would be found in any line, so it is refused instead of ending the wait at
    // once.
    if (args[1].empty()) return "nothing to wait for";
    // A text that doesn't come is reported as a script error, so it counts among the rejected
    // lines that Run returns.
    if (!context.script.RunFramesUntil(n, args[1])) {
        return "'" + EscapeText(args[1]) + "' did not come in " + args[0] + " frames";
    }
    return "";
}

// A click on the first cell of the text where the last console screen shows it
// first, as a person clicks what he reads.
std::string DoClickText(Context& context, const Words& args) {
    const std::optional<Screen>& screen = context.script.LastScreen();
    if (!screen) return "no console screen has come";
    if (args[0].empty()) return "nothing to click";
    // Rows are searched from the top and one at a time, so a text broken over two rows is not
    // found.
    for (size_t row = 0; row < kScreenRows; ++row) {
        const std::string text = ScreenRowText(*screen, row);
        const size_t at = text.find(args[0]);
        if (at == std::string::npos) continue;
        // find gives an offset in bytes, but a click needs a cell. With "é " before the text the
        // offset is 3 in UTF-8 and the column 2.
        const int column = Utf8Length(text.substr(0, at));
        context.client.SendConsoleClick(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
        return "";
    }
    return "no '" + EscapeText(args[0]) + "' on the console screen";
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
    for (size_t row = 0; row < kScreenRows; ++row)
        out << "| " << ScreenRowText(screen, row) << "\n";
}

std::string DoEcho(Context& context, const Words& args) {
    std::string line;
    for (const std::string& word : args) {
        if (!line.empty()) line += " ";
        // The story view shows the words as they are; the full view escapes them, so that an echo
        // with "\n" in it stays on one line.
        line += context.script.StoryShown() ? word : EscapeText(word);
    }
    context.script.Say(line);
    return "";
}

// "on" or "off" handed to one of the script client's switches.
std::string SetSwitch(Context& context, const std::string& word, void (ScriptClient::*set)(bool)) {
    // A wrong word is refused before the switch is touched, so the setting stays as it was.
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

std::string DoView(Context& context, const Words& args) {
    if (args[0] != "story" && args[0] != "full") return "expected story or full";
    context.script.ShowStory(args[0] == "story");
    return "";
}

// True for messages whose id is listed in kEngineTrafficIds. Print leaves these out of the full
// view unless traffic is on; messages that were parsed as events or data are not affected.
bool IsEngineTraffic(const Received& received) {
    if (received.type != Received::Type::kOther) return false;
    for (uint32_t id : kEngineTrafficIds) {
        if (received.id == id) return true;
    }
    return false;
}

// The argument limits count the words after the name, both ends included, and SIZE_MAX means no
// upper limit. RunLine checks them before the call, so handlers read the required words by index
// without testing. A new handler with optional words must test for those itself.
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
    {"screens", 1, 1, DoScreens, false},  {"view", 1, 1, DoView, false},
    {"wait", 2, 2, DoWait, false},        {"clicktext", 1, 1, DoClickText, true},
};

// A script's text for the message panel as plain text: the mark-up of Write
// ("[f STYLE]", "[/f]", "[i NAME ]", "[b V V ]") dropped, the blanks Print puts
// after every word kept single and none at the ends.
std::string PlainText(const std::vector<std::string>& parts) {
    // The parts are joined before the search, because a mark may begin in one part and end in the
    // next.
    std::string joined;
    for (const std::string& part : parts)
        joined += part;
    std::string text;
    for (size_t i = 0; i < joined.size(); ++i) {
        const char ch = joined[i];
        if (ch == '[') {
            const size_t end = joined.find(']', i);
            // A "[" with no "]" after it is no mark and stays in the text.
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        const bool blank = ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r';
        if (blank) {
            // A blank is added only after a word: "  a [f X] b" becomes "a b", since the mark goes
            // and the blank after it meets the one already there.
            if (!text.empty() && text.back() != ' ') text += ' ';
            continue;
        }
        text += ch;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // Converted last, so that the steps above work on one byte per character.
    return Cp1252ToUtf8(text);
}

// A list of the shop's rows: "Wayfarer's blade 1 gold (worn), Fernwater 1 gold".
std::string ShopRowsText(const ShopList& list) {
    std::string text;
    for (const ShopRow& row : list.rows) {
        text += (text.empty() ? "" : ", ") + row.name + " " + std::to_string(row.price) + " gold";
        if (row.worn) text += " (worn)";
    }
    // left counts goods the list doesn't name, so the line doesn't pass for the whole stock.
    if (list.left > 0) text += ", " + std::to_string(list.left) + " more";
    if (!list.fault.empty()) text += " (" + list.fault + ")";
    return text.empty() ? "nothing" : text;
}

// The HUD's tags the story view reads: the hero's health, the date.
constexpr int32_t kStoryHealthTag = 0;
constexpr int32_t kStoryDateTag = 5;
// The game page's first row names the place before this.
constexpr char kPlaceEnd[] = ", in the year ";

}  // namespace

// Splits at blanks outside quotes. It returns false with *error set on a broken quote or escape,
// and words then holds just those read before it; a blank line or a comment is a success with no
// words.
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
        // A # starts a comment only in place of the first word, so "echo #1" still passes "#1" on.
        if (words->empty() && line[i] == '#') return true;
        std::string word;
        // A word that doesn't begin with a quote is taken as it stands: a quote or a backslash
        // inside it has no special meaning.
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
            // A backslash at the very end has nothing to escape. Leaving with closed still false
            // reports it as an unterminated quote.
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
                    // Exactly two digits are needed: \x41 gives 4 * 16 + 1 = 65, the letter A. A
                    // missing digit counts as -1, so nothing is read past the line's end.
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
        // "a"b is refused, since it could be meant as one word or as two.
        if (i < n && !blank(line[i])) {
            *error = "text right after a closing quote";
            return false;
        }
        // An empty pair of quotes arrives here as an empty word, which is how a script passes an
        // empty argument.
        words->push_back(std::move(word));
    }
}

void StoryView::NotePanelRequest(uint32_t id, const std::string& panel) {
    // A second request with the same id replaces the first, so the next reply with that tag is
    // read as the later panel.
    panels_[id] = panel;
}

// Only "dlgans" makes a line. Its index counts from 0 while TakePanel numbers the answers from 1,
// so "dlgans 1" picks the one shown as "answer 2".
std::string StoryView::NoteCommand(const std::string& name, const std::string& argument) {
    if (name != "dlgans") return "";
    int64_t index = 0;
    // An index that is no number or lies past the known answers is shown as it was sent, without
    // reading outside the list.
    if (!ParseInt(argument, 0, INT32_MAX, &index) ||
        static_cast<size_t>(index) >= dialog_.answers.size()) {
        return "you answer: (answer " + EscapeText(argument) + ")";
    }
    return "you answer: " + dialog_.answers[static_cast<size_t>(index)];
}

// Adds a line only when it differs from the last one of its kind, so a value sent again and again
// is shown once. Each kind needs its own *last; sharing one would let health and date undo each
// other's memory.
void StoryView::Changed(std::string* last, const std::string& line,
                        std::vector<std::string>* lines) {
    if (line == *last) return;
    *last = line;
    lines->push_back(line);
}

std::vector<std::string> StoryView::TakePanel(const std::string& panel, const Document& document) {
    std::vector<std::string> lines;
    if (panel == "UDialog") {
        std::string error;
        // The panel is kept in dialog_ because NoteCommand later looks up the chosen answer there.
        if (!ReadDialogPanel(document, &dialog_, &error)) {
            lines.push_back("the dialog's panel could not be read: " + error);
            return lines;
        }
        for (const DialogPanel::Line& line : dialog_.lines)
            lines.push_back((line.speaker.empty() ? "" : line.speaker + ": ") + line.text);
        for (size_t i = 0; i < dialog_.answers.size(); ++i)
            lines.push_back("answer " + std::to_string(i + 1) + ": " + dialog_.answers[i]);
    } else if (panel == "SShop") {
        ShopList goods;
        ReadShopGoods(document, &goods);
        ShopLine({&goods_, "the shop sells: ", std::move(goods)}, &lines);
    } else if (panel == "IInventory") {
        ShopList pack;
        std::optional<int32_t> cash;
        ReadShopPack(document, &pack, &cash);
        // The purse has no rows to name, but it goes through ShopLine too, so it keeps its place
        // before the pack when lines are held.
        if (cash) ShopLine({&cash_, "the purse: " + std::to_string(*cash) + " gold", {}}, &lines);
        ShopLine({&pack_, "the pack: ", std::move(pack)}, &lines);
    }
    return lines;
}

// Queues a shop line and asks for the card of each thing not asked for before. The line waits in
// held_ while any card is awaited, as its names may still change; ScriptClient fetches the
// requests with TakeCardRequests after each item.
void StoryView::ShopLine(HeldLine line, std::vector<std::string>* lines) {
    if (line.list) {
        for (const ShopRow& row : line.list->rows) {
            // asked_ is not cleared here or in Settle, so one reference gets one request even if
            // its card never comes; its row then keeps the name the list gave.
            if (!asked_.insert(row.reference).second) continue;
            lastCard_ = NextRequestId(lastCard_, kFirstShopRequest, kLastShopRequest);
            // The card's id is the key by which Take recognises the reply and finds the thing's
            // reference.
            cards_[static_cast<uint32_t>(lastCard_)] = row.reference;
            cardRequests_.push_back({static_cast<uint32_t>(lastCard_), row.reference});
        }
    }
    held_.push_back(std::move(line));
    if (cards_.empty()) Release(lines);
}

// Puts the names learnt from cards into the held rows and adds the lines in the order they were
// queued. The comparison in Changed comes after the naming, so a list is judged by the text a
// reader would see.
void StoryView::Release(std::vector<std::string>* lines) {
    for (HeldLine& line : held_) {
        std::string text = line.head;
        if (line.list) {
            for (ShopRow& row : line.list->rows) {
                if (const auto named = names_.find(row.reference); named != names_.end())
                    row.name = named->second;
            }
            text += ShopRowsText(*line.list);
        }
        Changed(line.last, text, lines);
    }
    held_.clear();
}

std::vector<StoryView::CardRequest> StoryView::TakeCardRequests() {
    std::vector<CardRequest> requests;
    // The swap leaves the queue empty, so no card is asked for twice.
    requests.swap(cardRequests_);
    return requests;
}

// Stops waiting for cards that have not come and releases the lines with the names known so far.
// Without it one missing card would hold back every later shop line.
std::vector<std::string> StoryView::Settle() {
    std::vector<std::string> lines;
    cards_.clear();
    Release(&lines);
    return lines;
}

// Turns one item into story lines, often none. A document's tag is tried as a card first, then as
// a panel the script asked for, and last as a HUD value. A blob that can't be decoded is shown in
// its full form rather than passed over.
std::vector<std::string> StoryView::Take(const Received& received) {
    std::vector<std::string> lines;
    if (received.type == Received::Type::kBadMessage ||
        received.type == Received::Type::kTooLarge) {
        lines.push_back(FormatReceived(received));
        return lines;
    }
    if (received.type != Received::Type::kBlob) return lines;
    const Blob& blob = received.blob;
    if (blob.kind == kKindCommand) {
        Command command;
        if (!DecodeCommand(blob.bytes, &command)) {
            lines.push_back(FormatReceived(received));
        } else if (command.atoms.size() >= 2 && command.atoms[0] == "Message" &&
                   (command.atoms[1] == "Print" || command.atoms[1] == "Write")) {
            const std::string text = PlainText(command.strings);
            // A text of nothing but marks and blanks leaves no empty line.
            if (!text.empty()) lines.push_back(text);
        }
    } else if (blob.kind == kKindTextMessage) {
        TextMessage message;
        if (!DecodeTextMessage(blob.bytes, &message)) {
            lines.push_back(FormatReceived(received));
        } else if (message.messageClass == "notice") {
            lines.push_back(Cp1252ToUtf8(message.text));
        }
    } else if (blob.kind == kKindDocument) {
        Document document;
        if (!DecodeDocument(blob.bytes, &document)) {
            lines.push_back(FormatReceived(received));
            return lines;
        }
        if (const auto card = cards_.find(static_cast<uint32_t>(document.tag));
            card != cards_.end()) {
            // A thing's card: its name, and the shop lines once no card is awaited.
            if (const std::string name = ItemCardName(document); !name.empty())
                names_[card->second] = name;
            cards_.erase(card);
            if (cards_.empty()) Release(&lines);
            return lines;
        }
        // A negative tag must not be cast: -1 would become 4294967295, an id the panel command
        // accepts.
        const auto panel =
            document.tag >= 0 ? panels_.find(static_cast<uint32_t>(document.tag)) : panels_.end();
        if (panel != panels_.end()) {
            // A reply: the panel's request is answered.
            const std::string name = panel->second;
            // The entry serves one reply. After that a document with the same tag, say 0, is read
            // as a HUD value again.
            panels_.erase(panel);
            return TakePanel(name, document);
        }
        // A document without the needed number makes no line. For the date the day is widened
        // before 1 is added, so the largest int32_t can't overflow.
        if (document.tag == kStoryHealthTag && document.FirstInt(0)) {
            Changed(&health_, "health " + std::to_string(*document.FirstInt(0)), &lines);
        } else if (document.tag == kStoryDateTag && document.FirstInt(2)) {
            // Year, Month, Date (from 0); the month's and the weekday's texts.
            Changed(&date_,
                    "the date: " + Cp1252ToUtf8(document.FirstString(1)) + " " +
                        std::to_string(int64_t{*document.FirstInt(2)} + 1) + " " +
                        Cp1252ToUtf8(document.FirstString(0)) + ", year " +
                        std::to_string(document.FirstInt(0).value_or(0)),
                    &lines);
        }
    } else if (blob.kind == kKindConsoleScreen) {
        Screen screen;
        std::string error;
        if (!DecodeScreen(blob.bytes, &screen, &error)) {
            lines.push_back("bad screen: " + error);
            return lines;
        }
        // The row is the one at index 1. From "Aster, in the year 3" the text before the marker
        // gives "the place: Aster"; a screen without the marker, or with nothing before it,
        // changes nothing.
        const std::string first = ScreenRowText(screen, 1);
        const size_t end = first.find(kPlaceEnd);
        if (end != std::string::npos && end > 0)
            Changed(&place_, "the place: " + first.substr(0, end), &lines);
    }
    return lines;
}

void ScriptClient::Say(const std::string& line) {
    // What is still held came earlier, so it must be printed before the line.
    Start();
    out_ << (story_ ? "#" : "echo") << (line.empty() ? "" : " ") << line << "\n";
    if (!awaited_.empty() && line.find(awaited_) != std::string::npos) arrived_ = true;
}

// Decodes on demand, since screens may come often and few are clicked. The flag is set before the
// attempt, so a refused blob is not tried again; an earlier good screen then stays.
const std::optional<Screen>& ScriptClient::LastScreen() const {
    if (!lastScreenDecoded_) {
        lastScreenDecoded_ = true;
        Screen decoded;
        if (DecodeScreen(lastScreenBytes_, &decoded)) lastScreen_ = std::move(decoded);
    }
    return lastScreen_;
}

void ScriptClient::Flush() {
    std::vector<Received> received = client_.Poll();
    for (const Received& r : received) {
        if (r.type == Received::Type::kEvent) {
            // Both states may come in one poll; the items are read in order, so the later one
            // decides.
            if (IsStateRequest(r.event, kLeavingState)) gameLeft_ = true;
            if (IsStateRequest(r.event, kRunningState)) gameLeft_ = false;
        }
        if (r.type != Received::Type::kBlob) continue;
        if (r.blob.kind == kKindConsoleScreen) {
            // The raw bytes are copied even when nothing is printed, because a click on a text
            // needs the newest screen in either view.
            lastScreenBytes_ = r.blob.bytes;
            lastScreenDecoded_ = false;
        }
        // Counted as they come, whether or not they are printed (what comes
        // before the first command is held, and a run without a script
        // prints nothing).
        TextMessage message;
        if (r.blob.kind != kKindTextMessage || !DecodeTextMessage(r.blob.bytes, &message)) continue;
        if (message.messageClass == "saveFailed") ++failedSaves_;
        if (message.messageClass == "loadFailed") ++failedLoads_;
    }
    if (!started_) {
        // Held until the script has chosen how to print (a long run before the
        // script is printed as it comes).
        for (Received& r : received)
            held_.push_back(std::move(r));
        // Past kMostHeld the wait ends and the items are printed with the settings as they are,
        // which keeps held_ from growing without limit.
        if (held_.size() > kMostHeld) Start();
        return;
    }
    Print(received);
}

void ScriptClient::Start() {
    if (started_) return;
    // Set before Print, because Print can poll again through Flush, which would otherwise put the
    // new items back into held_.
    started_ = true;
    std::vector<Received> held;
    held.swap(held_);
    Print(held);
}

void ScriptClient::Print(const std::vector<Received>& received) {
    // Collected over the whole batch, so several running states in it lead to one request for the
    // screen.
    bool running = false;
    for (const Received& r : received) {
        running =
            running || (r.type == Received::Type::kEvent && IsStateRequest(r.event, kRunningState));
        const bool screen = r.type == Received::Type::kBlob && r.blob.kind == kKindConsoleScreen;
        if (story_) {
            PrintLines(storyView_.Take(r));
        } else if (traffic_ || !IsEngineTraffic(r)) {
            PrintLines({FormatReceived(r)});
        }
        // In the story view a wait also matches an item's full form, so a script can wait for
        // something that view doesn't print. In the full view the printed lines are matched, so
        // engine traffic left out doesn't end a wait.
        if (story_ && !awaited_.empty() && !arrived_ &&
            FormatReceived(r).find(awaited_) != std::string::npos)
            arrived_ = true;
        if (!story_ && screens_ && screen) PrintScreenRows(out_, r.blob);
        // Done after each item, so the held shop lines appear before the next item's lines.
        if (story_) AskCards();
    }
    if (story_ && running) {
        // The place the game runs in now, from the game page's first row, as the
        // console client asks for it: the console on, and its screen at once.
        client_.SendCommand("vizzart_on", "", "");
        client_.SendCommand("sendblit", "", "");
        // This calls Print again; it comes to an end when a poll brings no further running state.
        Flush();
    }
    out_.flush();
}

void ScriptClient::PrintLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out_ << line << "\n";
        if (!awaited_.empty() && line.find(awaited_) != std::string::npos) arrived_ = true;
    }
}

// Sends the card requests the last item caused, polls once and then settles. The requests are
// taken out of the view first, so the Print inside Flush finds just new ones.
void ScriptClient::AskCards() {
    const std::vector<StoryView::CardRequest> cards = storyView_.TakeCardRequests();
    if (cards.empty()) return;
    for (const StoryView::CardRequest& card : cards)
        client_.SendPanelRequest(card.id, kItemCardPanel, "", card.reference, "");
    // The game answers a panel request at once: the cards come with the next poll,
    // and the shop's lines with the last of them.
    Flush();
    // A card that missed this poll is given up here, and the line goes out with the name the list
    // had.
    PrintLines(storyView_.Settle());
}

// Polls after each single frame, so what one frame sends is printed before the next one runs.
void ScriptClient::RunFrames(int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        host_.RunFrames(1);
        Flush();
    }
}

// Looks only at what arrives during the wait: a text printed earlier doesn't count, and a count of
// 0 gives false. PrintLines and Print set arrived_ while awaited_ is filled; the rest of that poll
// is still printed.
bool ScriptClient::RunFramesUntil(int64_t count, const std::string& text) {
    awaited_ = text;
    arrived_ = false;
    for (int64_t i = 0; i < count && !arrived_; ++i) {
        host_.RunFrames(1);
        Flush();
    }
    // Cleared so that later lines are not compared with an old text; arrived_ stays for the
    // return.
    awaited_.clear();
    return arrived_;
}

// Prints the error after what is held, to keep the order of events, and counts it for the result
// of Run. The script goes on.
void ScriptClient::Reject(int lineNumber, const std::string& message) {
    Start();
    ++rejected_;
    out_ << "error " << lineNumber << ": " << message << "\n";
}

// Returns false when the script has quit and true in every other case, a rejected line included.
bool ScriptClient::RunLine(const std::string& line, int lineNumber) {
    if (quit_) return false;
    std::vector<std::string> words;
    std::string error;
    if (!SplitCommandLine(line, &words, &error)) {
        Reject(lineNumber, error);
        return true;
    }
    // A blank or comment line does nothing and doesn't start the printing, so comments may stand
    // above the switches.
    if (words.empty()) return true;
    const std::string& name = words[0];
    if (name == "quit") {
        // "quit now" is an error and doesn't end the script.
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
        // The switches set how what arrives is printed: the first poll waits for
        // the first other command.
        const bool sw =
            row.handler == DoView || row.handler == DoTraffic || row.handler == DoScreens;
        if (!sw) Start();
        Context context{client_, host_, *this, out_};
        std::string problem = row.handler(context, args);
        if (!problem.empty()) Reject(lineNumber, problem);
        // Polled even when the handler refused its words, so the error line stands before whatever
        // came meanwhile.
        if (row.polls) Flush();
        return true;
    }
    Reject(lineNumber, "unknown command '" + EscapeText(name) + "'");
    return true;
}

int ScriptClient::Run(std::istream& in) {
    // Takes what the server sent before the first command; it is held until the script has chosen
    // its view.
    Flush();
    std::string line;
    int lineNumber = 0;
    while (!quit_ && std::getline(in, line)) {
        if (!RunLine(line, ++lineNumber)) break;
    }
    // A script that was empty or held only switches has not started the printing yet, so its held
    // items come out here.
    Start();
    out_.flush();
    // 0 means that no line was refused.
    return rejected_;
}

int RunScriptClient(std::istream& in, std::ostream& out, ClientHost& host) {
    ScriptClient script(host, out);
    return script.Run(in);
}

}  // namespace platform::client
