#include "platform/client/console_view.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string_view>

#include "platform/client/blob_decoders.h"
#include "platform/client/byte_reader.h"
#include "platform/client/received_format.h"

namespace platform::client {

namespace {

// The console's palette index (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6
// brown, 7 grey and their light forms from 8) as a terminal colour of 0 to 7.
constexpr int kHue[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The terminal colours that are light (green, yellow, cyan and white): as a
// background they take dark text, as text they need a dark background.
constexpr bool kLight[8] = {false, false, true, true, false, false, true, true};

// The relative luminance of the terminal colours 0 to 15 in xterm's default palette
// (the window the host opens): #000000, #cd0000, #00cd00, #cdcd00, #0000ee, #cd00cd,
// #00cdcd, #e5e5e5, then #7f7f7f, #ff0000, #00ff00, #ffff00, #5c5cff, #ff00ff,
// #00ffff, #ffffff.
constexpr double kLuminance[16] = {0.0,    0.1298, 0.4366, 0.5664, 0.0617, 0.1739, 0.4807, 0.7835,
                                   0.2122, 0.2126, 0.7152, 0.9278, 0.1715, 0.2848, 0.7874, 1.0};

// Windows-1252's bytes 0x80 to 0x9f; 0 for the five it leaves out.
constexpr char16_t kCp1252High[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

// HUD slots the status line reads.
constexpr int32_t kHealthTag = 0;
constexpr int32_t kActionTag = 4;
constexpr int32_t kDateTag = 5;
constexpr int32_t kTimepassTag = 6;
// The belt's and the scythe's gems' documents, and their string fields of the
// slot's reference, name and state text.
constexpr int32_t kBeltTag = 2;
constexpr int32_t kGemsTag = 3;
constexpr size_t kSlotReferenceField = 2;
constexpr size_t kSlotNameField = 3;
constexpr size_t kSlotStateField = 4;
// The belt's slots the digits 1 to 9 use.
constexpr size_t kBeltKeySlots = 9;

// The action bar's slots that the keys 1 to 4 use, and the state of a disabled slot.
constexpr size_t kActionKeySlots = 4;
constexpr int32_t kSlotDisabled = 2048;

// The class of the text messages the status line shows.
constexpr char kNoticeClass[] = "notice";

// The interface's events that open and close the dialog, and its panel.
constexpr char kDialogOn[] = "dialog_on";
constexpr char kDialogOff[] = "dialog_off";
// The request ids of the dialog panel, apart from the HUD's slots (0 to 8).
constexpr int32_t kFirstDialogRequest = 100;
constexpr int32_t kLastDialogRequest = 999;

// The interface's events of the tome, its panel's request ids (apart from the
// dialog's) and the page the menu key opens.
constexpr char kTomeGame[] = "tomeGame";
constexpr char kTomeHide[] = "tomeHide";
constexpr char kTomeRefresh[] = "tomeRefresh";
constexpr int32_t kFirstTomeRequest = 1000;
constexpr int32_t kLastTomeRequest = 1999;
constexpr char kMenuPage[] = "M";

// The menu bar's first entry.
constexpr const char kMenuFirst[] = "examine";
// The first row of the pages' windows, and the equipment window's first label on
// the inventory page.
constexpr int kPageTopRow = 4;
constexpr char kWeaponLabel[] = "Weapon:";
constexpr int kWeaponLabelRow = 6;
constexpr size_t kWeaponLabelColumn = 63;
// The menu bar's entries the page keys click.
constexpr char kGameEntry[] = "game";
constexpr char kInventoryEntry[] = "inventory";
// The menu key.
constexpr int32_t kMenuKeyCode = 9;
// The interface's event of a save that failed.
constexpr char kSaveFailed[] = "saveFailed";
constexpr char kLoadFailed[] = "loadFailed";
// The game page's ways window: its rows and width, and the colours of its ways (an
// open exit, a closed one, the enclosing place).
constexpr int kWaysFirstRow = 34;
constexpr int kWaysLastRow = 47;
constexpr int kWaysColumns = 60;
constexpr uint8_t kWayColours[] = {5, 7, 1};
// The action bar's actions the console knows by name: the one that goes through an
// exit (and so leaves the place) and the shop's, the one action a shop lets act.
constexpr char kGotoAction[] = "Goto";
constexpr char kTradeAction[] = "Trade";
constexpr int32_t kFirstSlotCode = 10;
// The rows of the game's lists, where a click on a name focuses it or acts on the
// focus (the header's and the bars' rows apart).
constexpr int kListFirstRow = 4;
constexpr int kListLastRow = 47;

// The field's first int plus add, as text; "?" when there is none.
std::string DocumentInt(const Document& document, size_t field, int64_t add = 0) {
    const std::optional<int32_t> value = document.FirstInt(field);
    return value ? std::to_string(int64_t{*value} + add) : "?";
}

std::string DocumentString(const Document& document, size_t field) {
    return Cp1252ToUtf8(document.FirstString(field));
}

}  // namespace

TerminalColours MapColours(uint8_t foreground, uint8_t background) {
    TerminalColours colours;
    colours.background = kHue[background & 7];
    const int hue = kHue[foreground & 7];
    const bool light = kLight[colours.background];
    if (light) {
        // Light text, and text of the background's hue, is black on a light background.
        colours.foreground = (kLight[hue] || hue == colours.background) ? 0 : hue;
    } else {
        // Black and grey text, and text of the background's hue, is white on a dark one.
        colours.foreground = (hue == 0 || hue == 7 || hue == colours.background) ? 15 : hue + 8;
    }
    // A hue that does not stand out enough (red or magenta on blue, magenta on cyan)
    // gives way to black or white.
    if (ContrastRatio(colours.foreground, colours.background) < kLeastContrast)
        colours.foreground = light ? 0 : 15;
    return colours;
}

double ContrastRatio(int first, int second) {
    const double a = kLuminance[first & 15];
    const double b = kLuminance[second & 15];
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

char32_t Cp1252Char(uint8_t byte) {
    if (byte < 32 || byte == 127) return U' ';
    if (byte < 128 || byte >= 0xa0) return byte;
    const char16_t high = kCp1252High[byte - 0x80];
    return high != 0 ? high : U' ';
}

void AppendUtf8(char32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xc0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out->push_back(static_cast<char>(0xe0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text)
        AppendUtf8(byte == '\n' ? U'\n' : Cp1252Char(byte), &out);
    return out;
}

std::string CutUtf8(const std::string& text, int width) {
    int characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
        if (characters == width) return text.substr(0, i);
        ++characters;
    }
    return text;
}

int Utf8Length(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
    }));
}

std::string PadUtf8(const std::string& text, int width, bool right) {
    const std::string cut = CutUtf8(text, std::max(width, 0));
    const std::string blanks(static_cast<size_t>(std::max(0, width - Utf8Length(cut))), ' ');
    return right ? blanks + cut : cut + blanks;
}

std::string ScreenRowText(const Screen& screen, size_t row) {
    std::string text;
    if (row >= screen.cells.size()) return text;
    for (const ScreenCell& cell : screen.cells[row])
        AppendUtf8(Cp1252Char(cell.character), &text);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::optional<int> MenuColumn(const Screen& screen, const std::string& word) {
    if (word.empty()) return std::nullopt;
    const std::string row = ScreenRowText(screen, kMenuBarRow);
    for (size_t at = row.find(word); at != std::string::npos; at = row.find(word, at + 1)) {
        // A word of its own: the bar's entries stand between blanks.
        const size_t end = at + word.size();
        if ((at == 0 || row[at - 1] == ' ') && (end == row.size() || row[end] == ' '))
            return Utf8Length(row.substr(0, at));
    }
    return std::nullopt;
}

int32_t NextRequestId(int32_t last, int32_t first, int32_t most) {
    return last < first || last >= most ? first : last + 1;
}

std::vector<std::string> TooSmallRows(int columns, int lines, const std::string& question) {
    const std::string text =
        "The console needs a terminal of at least " + std::to_string(kScreenColumns) + " x " +
        std::to_string(kConsoleTerminalRows) + " cells; this one is " + std::to_string(columns) +
        " x " + std::to_string(lines) + ". Make it larger; the game waits. q quits.";
    const int width = std::max(columns, 1);
    std::vector<std::string> rows;
    if (!question.empty()) {
        rows = WrapUtf8(question, width);
        rows.emplace_back();
    }
    for (std::string& row : WrapUtf8(text, width))
        rows.push_back(std::move(row));
    if (rows.size() > static_cast<size_t>(std::max(lines, 0)))
        rows.resize(static_cast<size_t>(std::max(lines, 0)));
    return rows;
}

ConsolePage PageOf(const Screen& screen) {
    const auto& menu = screen.cells[kMenuBarRow];
    for (size_t i = 0; kMenuFirst[i] != '\0'; ++i) {
        if (menu[i].character != static_cast<uint8_t>(kMenuFirst[i])) return ConsolePage::kEditor;
    }
    const uint8_t left = screen.cells[kPageTopRow][0].background;
    const uint8_t right = screen.cells[kPageTopRow][kScreenColumns / 2].background;
    switch (left) {
        case 0:
            if (right == 0) return ConsolePage::kGame;
            if (right != 2) return ConsolePage::kUnknown;
            for (size_t i = 0; kWeaponLabel[i] != '\0'; ++i) {
                if (screen.cells[kWeaponLabelRow][kWeaponLabelColumn + i].character !=
                    static_cast<uint8_t>(kWeaponLabel[i])) {
                    return ConsolePage::kSheet;
                }
            }
            return ConsolePage::kInventory;
        case 1:
            return ConsolePage::kBrowse;
        case 2:
            return ConsolePage::kItem;
        case 3:
            return ConsolePage::kJournal;
        default:
            return ConsolePage::kUnknown;
    }
}

bool ConsoleView::Take(const Received& received, std::ostream& errors) {
    if (received.type == Received::Type::kBadMessage ||
        received.type == Received::Type::kTooLarge) {
        errors << "dropped: " << FormatReceived(received) << "\n";
        return false;
    }
    if (received.type == Received::Type::kEvent && received.event.type == 0)
        return TakeStateRequest();
    if (received.type != Received::Type::kBlob) return false;
    const Blob& blob = received.blob;
    if (std::find(std::begin(kDataKinds), std::end(kDataKinds), blob.kind) ==
        std::end(kDataKinds)) {
        errors << "dropped: data " << blob.kind << " " << blob.bytes.size()
               << " (an unknown kind)\n";
        return false;
    }
    switch (blob.kind) {
        case kKindConsoleScreen:
            return TakeScreen(blob, errors);
        case kKindTextMessage:
            return TakeTextMessage(blob, errors);
        case kKindCommand:
            return TakePrintCommand(blob);
        case kKindDocument:
            return TakeDocument(blob, errors);
        default:
            return false;
    }
}

bool ConsoleView::TakeStateRequest() {
    // The session asks for a state: a new location or a load; no dialog goes on, and
    // the tome's page is of the game left.
    const bool open = dialogBox_ != DialogBox::kNone || tomeShown_;
    CloseDialog();
    CloseTome();
    // Entering a location ends the stance.
    EndStance();
    leaveHeld_.reset();
    // The lines of the game a load left are not told in the loaded one.
    if (loadSent_) waiting_.clear();
    loadSent_ = false;
    // The game's shop closes with the box: it stays open across a journey.
    return shop_.Close(true) || open;
}

bool ConsoleView::TakeScreen(const Blob& blob, std::ostream& errors) {
    std::string error;
    Screen screen;
    if (!DecodeScreen(blob.bytes, &screen, &error)) {
        errors << error << "\n";
        return false;
    }
    ++screens_;
    // The client asks for the screen twice a second; an unchanged one is not redrawn.
    if (hasScreen_ && screen == screen_) return false;
    screen_ = screen;
    hasScreen_ = true;
    if (Page() == ConsolePage::kGame) ReadWays();
    return true;
}

void ConsoleView::ReadWays() {
    ways_.clear();
    for (int row = kWaysFirstRow; row <= kWaysLastRow; ++row) {
        const auto& cells = screen_.cells[row];
        if (std::find(std::begin(kWayColours), std::end(kWayColours), cells[0].foreground) ==
                std::end(kWayColours) ||
            cells[0].character == ' ') {
            continue;
        }
        std::string text;
        for (int column = 0; column < kWaysColumns; ++column)
            AppendUtf8(Cp1252Char(cells[column].character), &text);
        text = text.substr(0, text.find(": "));
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) ways_.push_back(std::move(text));
    }
}

bool ConsoleView::TakeTextMessage(const Blob& blob, std::ostream& errors) {
    TextMessage message;
    if (!DecodeTextMessage(blob.bytes, &message)) {
        errors << "text message refused: " << blob.bytes.size() << " bytes\n";
        return false;
    }
    if (shop_.TakeEvent(message.messageClass)) {
        // The shop takes the place of the tome.
        if (shop_.Shown()) CloseTome();
        return true;
    }
    if (message.messageClass == kDialogOn) {
        // The dialog takes the place of the tome.
        const bool shown = tomeShown_;
        CloseTome();
        dialogAsk_ = true;
        dialogReplyLast_ = false;
        // A dialog's start closes the game's shop.
        return shop_.Close(false) || shown;
    }
    if (message.messageClass == kTomeGame) {
        // A dialog on the way or on screen, or the shop, goes first.
        if (!DialogShown() && !dialogAsk_ && !dialogAwaited_ && !shop_.Shown()) OpenTome(kMenuPage);
        return false;
    }
    if (message.messageClass == kTomeHide) {
        const bool shown = tomeShown_;
        CloseTome();
        return shown;
    }
    if (message.messageClass == kTomeRefresh) {
        // The page on its way, or else the one shown, asked for again.
        if (tomeShown_ && !tomeAsk_) OpenTome(tomeAwaited_ ? tomeRequestAddress_ : tomeAddress_);
        return false;
    }
    if (message.messageClass == kLoadFailed) loadSent_ = false;
    if (message.messageClass == kSaveFailed) {
        // The game's notice of it came first and stays.
        savingSlot_.clear();
        return false;
    }
    if (message.messageClass == kDialogOff) {
        // The panel's reply on the way holds the last lines: they show until a key.
        if (dialogAsk_ || dialogAwaited_) {
            dialogReplyLast_ = true;
            return false;
        }
        const bool shown = dialogBox_ != DialogBox::kNone;
        CloseDialog();
        return shown;
    }
    // The interface's other events (dialog_next, playMovie...) share the kind; the
    // status line shows the notices.
    if (message.messageClass != kNoticeClass) return false;
    QueueNotice(Cp1252ToUtf8(message.text));
    return true;
}

bool ConsoleView::TakePrintCommand(const Blob& blob) {
    // A script's CLIENT Print to the message panel, which this client has not: the
    // story's lines show on the status line.
    Command command;
    if (!DecodeCommand(blob.bytes, &command) || command.atoms.size() < 2 ||
        command.atoms[0] != "Message" || command.atoms[1] != "Print" || command.strings.empty()) {
        return false;
    }
    std::string text;
    for (const std::string& part : command.strings)
        text += part;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    QueueNotice(Cp1252ToUtf8(text));
    return true;
}

bool ConsoleView::TakeDocument(const Blob& blob, std::ostream& errors) {
    Document document;
    if (!DecodeDocument(blob.bytes, &document)) {
        errors << "document refused: " << blob.bytes.size() << " bytes\n";
        return TakeUnreadableDocument(blob);
    }
    if (dialogAwaited_ && document.tag == dialogRequest_) return TakeDialogPanel(document);
    if (tomeAwaited_ && document.tag == tomeRequest_) return TakeTomePanel(document);
    if (shop_.Awaits(document.tag)) return shop_.TakePanel(document);
    if (wear_.Awaits(document.tag)) {
        wear_.TakePanel(document);
        if (std::optional<std::string> notice = wear_.TakeNotice()) QueueNotice(*notice);
        return true;
    }
    return TakeHudDocument(document);
}

bool ConsoleView::TakeUnreadableDocument(const Blob& blob) {
    // The tag leads the blob; a reply to the dialog's request that cannot be read
    // shows nothing.
    int32_t tag = 0;
    if (!ByteReader(blob.bytes.data(), blob.bytes.size()).ReadI32(&tag)) return false;
    if (dialogAwaited_ && tag == dialogRequest_) {
        QueueNotice("dialog: its panel could not be read");
        CloseDialog();
        return true;
    }
    if (tomeAwaited_ && tag == tomeRequest_) {
        QueueNotice("tome: its page could not be read");
        CloseTome();
        return true;
    }
    if (wear_.Awaits(tag)) {
        wear_.TakeUnreadable(tag);
        if (std::optional<std::string> notice = wear_.TakeNotice()) QueueNotice(*notice);
        return true;
    }
    return shop_.TakeUnreadable(tag);
}

bool ConsoleView::TakeHudDocument(const Document& document) {
    switch (document.tag) {
        case kHealthTag:
            health_ = document.FirstInt(0);
            stamina_ = document.FirstInt(1);
            staminaLimit_ = document.FirstInt(2);
            // The death is told once the lines before it have shown; risen, the hero's
            // notice of it goes.
            if (HeroDead() && !deathTold_) {
                deathTold_ = true;
                QueueNotice(DeathNotice());
            } else if (!HeroDead() && deathTold_) {
                deathTold_ = false;
                waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), DeathNotice()),
                               waiting_.end());
                if (notice_ == DeathNotice()) SetNotice("", false);
            }
            return true;
        case kActionTag:
            // actState; actNames, actIcons, actDesc.
            actionStates_ = document.Ints(0);
            actionNames_.clear();
            for (const std::string& name : document.Strings(0))
                actionNames_.push_back(Cp1252ToUtf8(name));
            return true;
        case kBeltTag:
        case kGemsTag:
            TakeBeltDocument(document);
            // The status line shows the belt only while it waits for its key.
            return beltShown_;
        case kDateTag:
            // Year, Month, Date, Day; the texts of the month and the weekday. Date is
            // the day of the month from 0.
            date_ = DocumentString(document, 1) + " " + DocumentInt(document, 2, 1) + " " +
                    DocumentString(document, 0) + ", year " + DocumentInt(document, 0);
            return true;
        case kTimepassTag:
            // Transition, Year, Month, Date; the weekday's text. The clock sends the
            // day and the month from 1. The date document, once it came, says it
            // more fully.
            if (date_.find(", year") == std::string::npos) {
                date_ = DocumentString(document, 0) + " " + DocumentInt(document, 3) + "." +
                        DocumentInt(document, 2) + "." + DocumentInt(document, 1);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void ConsoleView::TakeBeltDocument(const Document& document) {
    std::vector<BeltSlot> slots;
    const std::vector<std::string>& names = document.Strings(kSlotNameField);
    const std::vector<std::string>& states = document.Strings(kSlotStateField);
    const std::vector<std::string>& references = document.Strings(kSlotReferenceField);
    for (size_t i = 0; i < references.size(); ++i) {
        slots.push_back({references[i], i < names.size() ? Cp1252ToUtf8(names[i]) : "",
                         i < states.size() ? Cp1252ToUtf8(states[i]) : ""});
    }
    // The document's part of the list takes the new slots.
    const bool own = document.tag == kBeltTag;
    const auto first = belt_.begin() + static_cast<ptrdiff_t>(own ? 0 : beltOwnSlots_);
    const auto last = own ? first + static_cast<ptrdiff_t>(beltOwnSlots_) : belt_.end();
    belt_.insert(belt_.erase(first, last), slots.begin(), slots.end());
    if (own) beltOwnSlots_ = slots.size();
}

bool ConsoleView::EditorPageShown() const {
    return Page() == ConsolePage::kEditor;
}

ConsolePage ConsoleView::Page() const {
    return hasScreen_ ? PageOf(screen_) : ConsolePage::kUnknown;
}

std::string ConsoleView::ActionSlots() const {
    std::string text;
    if (!DigitsReachSlots()) return text;
    for (size_t i = 0; i < std::min(actionNames_.size(), kActionKeySlots); ++i) {
        if (actionNames_[i].empty()) continue;
        const bool disabled = i < actionStates_.size() && (actionStates_[i] & kSlotDisabled) != 0;
        text += (text.empty() ? "" : "  ") + std::to_string(i + 1) + " " +
                (disabled ? "(" + actionNames_[i] + ")" : actionNames_[i]);
    }
    return text;
}

std::string ConsoleView::BeltLine() const {
    std::string text;
    for (size_t i = 0; i < std::min(belt_.size(), kBeltKeySlots); ++i) {
        const BeltSlot& slot = belt_[i];
        if (slot.reference.empty()) continue;
        text +=
            "  " + std::to_string(i + 1) + " " + (slot.name.empty() ? slot.reference : slot.name);
        if (!slot.state.empty()) text += ": " + slot.state;
    }
    // What a digit does first: a long belt is cut at the line's end.
    return text.empty() ? "belt: nothing on it" : "belt, a digit uses:" + text;
}

bool ConsoleView::TakeBeltKey(const ConsoleKey& key, ConsoleKeyAction* action) {
    *action = ConsoleKeyAction();
    if (!beltShown_) return false;
    beltShown_ = false;
    if (key.type != ConsoleKey::Type::kCharacter || key.value < '1' || key.value > '9') return true;
    const size_t index = static_cast<size_t>(key.value - '1');
    if (index < belt_.size() && !belt_[index].reference.empty()) {
        action->type = ConsoleKeyAction::Type::kCommand;
        action->command = "belt";
        action->argument = belt_[index].reference;
    }
    return true;
}

std::string ConsoleView::StatusLine(int width) const {
    if (helpShown_) {
        return PadUtf8(HelpRows(width)[0], width);
    }
    std::string facts;
    auto value = [](const std::optional<int>& v) { return v ? std::to_string(*v) : "?"; };
    if (health_) facts += "health " + value(health_);
    if (stamina_) {
        facts += (facts.empty() ? "" : "  ") + std::string("stamina ") + value(stamina_) + "/" +
                 value(staminaLimit_);
    }
    if (!date_.empty()) facts += (facts.empty() ? "" : "  ") + date_;
    if (width <= 0) return std::string();
    // A held line is read whole: the facts give way while it would not fit beside
    // them.
    if (held_ && Utf8Length(notice_) + 2 + Utf8Length(facts) > width)
        return PadUtf8(notice_, width);
    const int factsWidth = std::min(Utf8Length(facts), width);
    const int noticeWidth = std::max(0, width - factsWidth - 2);
    std::string line = CutUtf8(beltShown_ ? BeltLine() : notice_, noticeWidth);
    const int gap = width - Utf8Length(line) - factsWidth;
    line += std::string(std::max(gap, 0), ' ');
    line += CutUtf8(facts, factsWidth);
    return line;
}

std::optional<int32_t> ConsoleView::TakeDialogRequest() {
    if (!dialogAsk_) return std::nullopt;
    dialogAsk_ = false;
    dialogAwaited_ = true;
    dialogRequest_ = NextRequestId(dialogRequest_, kFirstDialogRequest, kLastDialogRequest);
    return dialogRequest_;
}

bool ConsoleView::TakeDialogPanel(const Document& document) {
    dialogAwaited_ = false;
    if (dialogAsk_) return false;  // a newer request is on its way
    const bool closing = dialogReplyLast_;
    dialogReplyLast_ = false;
    std::string error;
    DialogPanel panel;
    if (!ReadDialogPanel(document, &panel, &error)) {
        QueueNotice("dialog: " + error);
        CloseDialog();
        return true;
    }
    if (panel.lines.empty() && panel.answers.empty()) {
        // After "dialog_off" an empty panel is the dialog's quiet end.
        if (!closing) QueueNotice("dialog: its panel holds no lines and no answers");
        const bool shown = dialogBox_ != DialogBox::kNone;
        CloseDialog();
        return shown || !closing;
    }
    dialog_ = std::move(panel);
    dialogBox_ = DialogBox::kShown;
    CloseTome();
    dialogClosing_ = closing || dialog_.answers.empty();
    // Laid out once per panel: the console draws up to 20 frames a second.
    dialogRows_ = DialogBoxRows(dialog_, dialogClosing_, kScreenColumns, kScreenRows);
    return true;
}

void ConsoleView::CloseDialog() {
    dialogAwaited_ = false;
    dialogAsk_ = false;
    dialogReplyLast_ = false;
    CloseDialogBox();
}

void ConsoleView::CloseDialogBox() {
    dialog_ = DialogPanel();
    dialogBox_ = DialogBox::kNone;
    dialogClosing_ = false;
    dialogRows_.clear();
}

const std::vector<std::string>& ConsoleView::DialogRows() const {
    static const std::vector<std::string> kNone;
    return DialogShown() ? dialogRows_ : kNone;
}

bool ConsoleView::TakeDialogKey(const ConsoleKey& key, ConsoleKeyAction* action) {
    *action = ConsoleKeyAction();
    if (DialogHidden() && key.type == ConsoleKey::Type::kFunction && key.value == 2) {
        dialogBox_ = DialogBox::kShown;
        CloseTome();
        return true;
    }
    if (!DialogShown()) return false;
    const bool digit =
        key.type == ConsoleKey::Type::kCharacter && key.value >= '1' && key.value <= '9';
    if (dialogClosing_) {
        if (digit || key.type == ConsoleKey::Type::kEnter ||
            key.type == ConsoleKey::Type::kEscape ||
            (key.type == ConsoleKey::Type::kCharacter && key.value == ' ')) {
            // A request on its way (a new "dialog_on") still shows its reply.
            CloseDialogBox();
            return true;
        }
        return false;
    }
    if (key.type == ConsoleKey::Type::kEscape) {
        dialogBox_ = DialogBox::kHidden;
        return true;
    }
    if (!digit) return false;
    // The digits answer; one with no answer of its number does nothing.
    const size_t index = static_cast<size_t>(key.value - '1');
    if (index < dialog_.answers.size()) {
        action->type = ConsoleKeyAction::Type::kCommand;
        action->command = "dlgans";
        action->argument = std::to_string(index);
        // The server opens the dialog it leads to with "dialog_on" again; an answer
        // closes its shop.
        CloseDialogBox();
        shop_.Close(false);
    }
    return true;
}

void ConsoleView::OpenTome(const std::string& address) {
    tomeAsk_ = address;
}

std::optional<ConsoleView::TomeRequest> ConsoleView::TakeTomeRequest() {
    if (!tomeAsk_) return std::nullopt;
    tomeRequestAddress_ = std::move(*tomeAsk_);
    tomeAsk_.reset();
    tomeAwaited_ = true;
    tomeRequest_ = NextRequestId(tomeRequest_, kFirstTomeRequest, kLastTomeRequest);
    return TomeRequest{tomeRequest_, tomeRequestAddress_};
}

bool ConsoleView::TakeTomePanel(const Document& document) {
    tomeAwaited_ = false;
    if (tomeAsk_ || DialogShown()) return false;  // a newer request; the dialog goes first
    tomePage_ = ReadTomePage(document);
    tomeAddress_ = tomeRequestAddress_;
    tomeShown_ = true;
    tomeTyped_.clear();
    tomeScroll_ = 0;
    LayOutTome();
    return true;
}

void ConsoleView::LayOutTome() {
    // Laid out once per page, key and scroll: the console draws up to 20 frames a second.
    tomeRows_ = TomeBoxRows(tomePage_, tomeTyped_, &tomeScroll_, kScreenColumns, kScreenRows,
                            tomeAddress_.find('#') != std::string::npos);
}

void ConsoleView::CloseTome() {
    tomeShown_ = false;
    tomeAsk_.reset();
    tomeAwaited_ = false;
    tomeAddress_.clear();
    tomePage_ = TomePage();
    tomeTyped_.clear();
    tomeScroll_ = 0;
    tomeRows_.clear();
}

const std::vector<std::string>& ConsoleView::TomeRows() const {
    static const std::vector<std::string> kNone;
    return tomeShown_ ? tomeRows_ : kNone;
}

const std::vector<std::string>& ConsoleView::BoxRows() const {
    if (helpShown_) return helpRows_;
    if (logShown_) return logRows_;
    if (DialogShown()) return DialogRows();
    return shop_.Shown() ? shop_.Rows() : TomeRows();
}

void ConsoleView::ChooseTome(size_t number, ConsoleKeyAction* action) {
    const TomeChoice& choice = tomePage_.body.choices[number - 1];
    switch (choice.kind) {
        case TomeChoice::Kind::kPage:
            // The page shows until the next one comes.
            OpenTome(choice.address);
            return;
        case TomeChoice::Kind::kCommand:
            action->type = ConsoleKeyAction::Type::kCommand;
            action->command = choice.address;
            action->argument = choice.argument;
            break;
        case TomeChoice::Kind::kQuit:
            action->type = ConsoleKeyAction::Type::kQuit;
            break;
    }
    CloseTome();
}

bool ConsoleView::TakeTomeKey(const ConsoleKey& key, ConsoleKeyAction* action) {
    *action = ConsoleKeyAction();
    if (!tomeShown_) return false;
    const size_t choices = tomePage_.body.choices.size();
    const bool digit =
        key.type == ConsoleKey::Type::kCharacter && key.value >= '0' && key.value <= '9';
    if (digit) {
        // The number typed so far and this digit; one no choice has is let go, one
        // that no further digit could make a choice of chooses at once.
        const std::string typed = tomeTyped_ + static_cast<char>(key.value);
        const size_t number = std::stoul(typed);
        if (number == 0 || number > choices) {
            if (!tomeTyped_.empty()) {
                tomeTyped_.clear();
                LayOutTome();
            }
        } else if (number * 10 > choices) {
            ChooseTome(number, action);
        } else {
            tomeTyped_ = typed;
            LayOutTome();
        }
        return true;
    }
    switch (key.type) {
        case ConsoleKey::Type::kEnter:
            if (!tomeTyped_.empty()) ChooseTome(std::stoul(tomeTyped_), action);
            return true;
        case ConsoleKey::Type::kEscape:
            if (tomeTyped_.empty()) {
                CloseTome();
            } else {
                tomeTyped_.clear();
                LayOutTome();
            }
            return true;
        case ConsoleKey::Type::kBackspace: {
            // A page within a part of the tome goes back to the part's first page.
            const size_t mark = tomeAddress_.find('#');
            if (mark == std::string::npos) return false;
            OpenTome(tomeAddress_.substr(0, mark));
            return true;
        }
        case ConsoleKey::Type::kUp:
        case ConsoleKey::Type::kDown:
            tomeScroll_ += key.type == ConsoleKey::Type::kUp ? -1 : 1;
            tomeScroll_ = std::max(tomeScroll_, 0);
            LayOutTome();
            return true;
        default:
            return false;
    }
}

const std::array<std::string, 2>& ConsoleView::HelpRows(int width) const {
    if (width != keyRowsWidth_) {
        keyRows_ = keys_.HelpRows(width);
        keyRowsWidth_ = width;
    }
    return keyRows_;
}

const std::string& ConsoleView::KeysHint() const {
    if (keysHint_.empty()) {
        using K = ConsoleKey::Type;
        keysHint_ = "arrows+" + keys_.FixedLabel({K::kEnter, 0}) + " click  " +
                    keys_.FixedLabel({K::kCharacter, '?'}) + " keys  " +
                    keys_.FixedLabel({K::kCharacter, 'q'}) + " quit";
    }
    return keysHint_;
}

void ConsoleView::SetKeys(ConsoleKeys keys) {
    keys_ = std::move(keys);
    keyRowsWidth_ = -1;
    keysHint_.clear();
}

void ConsoleView::ShowHelp(bool on) {
    helpShown_ = on;
    helpRows_.clear();
    if (!on) return;
    const int width = BoxTextWidth(kScreenColumns);
    std::vector<std::string> text = {"Keys"};
    for (const std::string& paragraph : keys_.HelpText()) {
        text.emplace_back();
        for (std::string& row : WrapUtf8(paragraph, width))
            text.push_back(std::move(row));
    }
    text.emplace_back();
    text.emplace_back("Esc closes this; any other key closes it and does what it does");
    helpRows_ = FramedRows(text, width);
}

ConsoleKeyAction ConsoleView::KeyAction(const ConsoleKey& key) {
    ConsoleKeyAction action;
    // A key held back as it leaves the place goes when it comes again at once.
    const std::optional<std::pair<int, int>> held = leaveHeld_;
    leaveHeld_.reset();
    held_ = false;
    if (TakeLogKey(key) || TakeBeltKey(key, &action) || TakeDialogKey(key, &action) ||
        TakeTomeKey(key, &action) || (!DialogShown() && shop_.TakeKey(key, &action))) {
        return action;
    }
    const ConsolePage page = Page();
    action = keys_.Action(key, page == ConsolePage::kEditor);
    using A = ConsoleKeyAction::Type;
    switch (action.type) {
        case A::kActionKey:
            if (action.code >= kFirstSlotCode &&
                action.code < kFirstSlotCode + static_cast<int32_t>(kActionKeySlots)) {
                const size_t slot = static_cast<size_t>(action.code - kFirstSlotCode);
                const std::string name = slot < actionNames_.size() ? actionNames_[slot] : "";
                // Going through an exit ends the dialog that runs: said first, and the
                // same key again goes.
                const std::pair<int, int> id{-1, action.code};
                if (name == kGotoAction && DialogRuns() && held != id) {
                    leaveHeld_ = id;
                    action = ConsoleKeyAction();
                    action.type = A::kNotice;
                    action.argument = LeaveNotice(KeyLabel(key) + " again");
                    return action;
                }
                // While a shop is open the game lets only its Trade act: the shop is
                // closed first, then the key goes.
                if (shop_.Shown() && name != kTradeAction) shop_.Close(true);
            }
            // The stances that step (150 to 153) cancel the hero's walks and pick-ups
            // while they hold; defend (156) and none (157) end them.
            if (action.code >= 150 && action.code <= 153) stanceHeld_ = true;
            if (action.code == 156 || action.code == 157) EndStance();
            // The menu key on a page the menu bar opened goes back to the game page.
            if (action.code == kMenuKeyCode &&
                (page == ConsolePage::kInventory || page == ConsolePage::kSheet ||
                 page == ConsolePage::kJournal || page == ConsolePage::kItem ||
                 page == ConsolePage::kBrowse)) {
                action = ConsoleKeyAction();
                action.type = A::kMenuClick;
                action.argument = kGameEntry;
            }
            break;
        case A::kMenuClick:
            if (action.argument == kInventoryEntry && page == ConsolePage::kInventory)
                action.argument = kGameEntry;
            break;
        case A::kTome:
            // The key of the part of the tome shown closes it.
            if (tomeShown_ && tomeAddress_.substr(0, tomeAddress_.find('#')) == action.argument) {
                CloseTome();
                action = ConsoleKeyAction();
            }
            break;
        case A::kWear: {
            const std::string said = Wear();
            action = ConsoleKeyAction();
            if (!said.empty()) {
                action.type = A::kNotice;
                action.argument = said;
            }
            break;
        }
        case A::kLog:
            ShowLog(true);
            action = ConsoleKeyAction();
            break;
        case A::kClickCursor:
            // The click at the cursor judges a click held back (ClickAt).
            leaveHeld_ = held;
            break;
        default:
            break;
    }
    return action;
}

std::string ConsoleView::Wear() {
    if (shop_.Shown()) {
        if (const std::optional<ShopRow>& off = shop_.TakenOff()) {
            wear_.ByReference(off->reference, off->name, false);
            shop_.Wearing();
            return std::string();
        }
    }
    const std::string name = FocusName();
    if (name.empty()) {
        return keys_.FixedLabel({ConsoleKey::Type::kCharacter, kWearKey}) +
               ": click a thing the hero carries first (the inventory page)";
    }
    wear_.ByName(name);
    return std::string();
}

bool ConsoleView::DialogRuns() const {
    return dialogBox_ != DialogBox::kNone || dialogAsk_ || dialogAwaited_;
}

std::string ConsoleView::LeaveNotice(const std::string& again) const {
    // Short enough to stand whole beside the health and the date at 120 columns.
    return "leaving ends the dialog: " + again + " goes, " +
           (DialogHidden() ? "F2 shows it" : "a digit answers");
}

std::string ConsoleView::FocusName() const {
    if (!hasScreen_) return std::string();
    const std::string line = ScreenRowText(screen_, kFocusLineRow);
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) return line.substr(0, colon);
    if (!line.empty() && line.back() == ':') return line.substr(0, line.size() - 1);
    return line;
}

std::string ConsoleView::FocusLineAddition() const {
    if (!hasScreen_) return std::string();
    const std::string line = ScreenRowText(screen_, kFocusLineRow);
    if (line.empty() || line.back() != ':') return std::string();
    const std::string name = line.substr(0, line.size() - 1);
    if (std::find(ways_.begin(), ways_.end(), name) == ways_.end()) return std::string();
    const bool slot = !actionNames_.empty() && actionNames_[0] == kGotoAction && DigitsReachSlots();
    return std::string("a way out of here: a second click") + (slot ? " or 1 Goto" : "") +
           " takes the hero through it";
}

ConsoleView::Click ConsoleView::ClickAt(int column, int row) {
    Click click;
    click.notice = ClickNotice(row);
    const std::optional<std::pair<int, int>> held = leaveHeld_;
    leaveHeld_.reset();
    held_ = false;
    const std::string focus = FocusName();
    if (focus.empty() || row < kListFirstRow || row > kListLastRow) return click;
    // On the focus's name: a second click, which acts on the focus.
    const std::string text = ScreenRowText(screen_, static_cast<size_t>(row));
    bool onFocus = false;
    for (size_t at = text.find(focus); at != std::string::npos && !onFocus;
         at = text.find(focus, at + 1)) {
        const int first = Utf8Length(text.substr(0, at));
        onFocus = column >= first && column < first + Utf8Length(focus);
    }
    if (!onFocus) return click;
    const ConsolePage page = Page();
    if (page == ConsolePage::kInventory) {
        click.notice = focus + ": chosen; " +
                       keys_.FixedLabel({ConsoleKey::Type::kCharacter, kWearKey}) +
                       " puts it on or takes it off";
        return click;
    }
    if (page != ConsolePage::kGame) return click;
    const bool hasSlot = !actionNames_.empty() && !actionNames_[0].empty();
    const bool disabled = !actionStates_.empty() && (actionStates_[0] & kSlotDisabled) != 0;
    if (hasSlot && actionNames_[0] == kGotoAction && DialogRuns()) {
        const std::pair<int, int> id{column, row};
        if (held != id) {
            leaveHeld_ = id;
            click.send = false;
            click.notice = LeaveNotice("a second click");
        }
        return click;
    }
    if (!hasSlot || disabled) {
        click.notice = focus + ": a second click does nothing here";
    } else if (actionNames_[0] == kTradeAction) {
        click.notice = focus + ": a second click does not trade; 1 " + kTradeAction + " does";
    }
    return click;
}

void ConsoleView::EndStance() {
    if (stanceHeld_ && notice_ == StanceNotice()) notice_.clear();
    stanceHeld_ = false;
}

std::string ConsoleView::StanceNotice() const {
    // Short enough to stand beside the health and the date.
    const std::string stop = keys_.KeyOf("Stop");
    return "a stance holds until " + (stop.empty() ? std::string("it ends") : stop) +
           ": the hero neither walks nor takes";
}

std::string ConsoleView::ClickNotice(int row) const {
    if (!stanceHeld_ || row >= kMenuBarRow) return std::string();
    return StanceNotice();
}

void ConsoleView::LoadSent(const std::string& slot) {
    SetNotice("loading the slot " + slot);
    waiting_.clear();
    loadSent_ = true;
}

void ConsoleView::SaveSent(const std::string& slot) {
    savingSlot_ = slot;
    saveChecks_ = 0;
    SetNotice("saving to the slot " + slot);
}

void ConsoleView::CheckSave(bool written, const std::string& when) {
    if (savingSlot_.empty()) return;
    if (written) {
        QueueNotice("the game is saved in the slot " + savingSlot_ +
                    (when.empty() ? "" : " at " + when));
    } else if (++saveChecks_ >= kMostSaveChecks) {
        QueueNotice("no word from the game of the save to the slot " + savingSlot_);
    } else {
        return;
    }
    savingSlot_.clear();
}

void ConsoleView::QueueNotice(const std::string& text) {
    if (text.empty()) return;
    AddToLog(text);
    if (waiting_.empty() && !held_ && (notice_.empty() || noticeShown_ >= NoticeFrames())) {
        notice_ = text;
        noticeShown_ = 0;
    } else {
        waiting_.push_back(text);
    }
}

void ConsoleView::SetNotice(const std::string& text, bool log) {
    notice_ = text;
    noticeShown_ = 0;
    held_ = false;
    if (log && !text.empty()) AddToLog(text);
}

void ConsoleView::HoldNotice(const std::string& text) {
    SetNotice(text);
    held_ = !text.empty();
}

int ConsoleView::NoticeFrames() const {
    const size_t waiting = waiting_.size();
    if (waiting <= 1) return kNoticeFrames;
    if (waiting <= 3) return kNoticeFrames * 2 / 3;
    if (waiting <= 6) return kNoticeFrames * 2 / 5;
    return kLeastNoticeFrames;
}

bool ConsoleView::Tick() {
    if (noticeShown_ < std::numeric_limits<int>::max()) ++noticeShown_;
    if (held_) return false;
    const bool due = notice_.empty() || noticeShown_ >= NoticeFrames();
    if (!waiting_.empty()) {
        if (!due) return false;
        notice_ = std::move(waiting_.front());
        waiting_.pop_front();
        noticeShown_ = 0;
        return true;
    }
    // The lines told, the death stays on the status line while it lasts.
    if (HeroDead() && due && notice_ != DeathNotice()) {
        notice_ = DeathNotice();
        noticeShown_ = 0;
        return true;
    }
    return false;
}

std::string ConsoleView::DeathNotice() const {
    return "the hero is dead: " + keys_.FixedLabel({ConsoleKey::Type::kEscape, 0}) +
           " opens the menu, whose choices raise him";
}

void ConsoleView::AddToLog(const std::string& text) {
    log_.push_back(text);
    if (log_.size() > kMostLogLines) log_.pop_front();
    if (logShown_) LayOutLog();
}

void ConsoleView::ShowLog(bool on) {
    logShown_ = on;
    logScroll_ = 0;
    logRows_.clear();
    if (on) LayOutLog();
}

void ConsoleView::LayOutLog() {
    const int width = BoxTextWidth(kScreenColumns);
    // The frame, the title, a gap, a gap and the keys: the rest of the game's rows,
    // a few left to the page above and below, take the lines.
    const int room = kScreenRows - 4 - 6;
    std::vector<std::string> lines;
    for (const std::string& line : log_) {
        for (std::string& row : WrapUtf8(line, width, 2))
            lines.push_back(std::move(row));
    }
    const int most = std::max(0, static_cast<int>(lines.size()) - room);
    logScroll_ = std::clamp(logScroll_, 0, most);
    const int end = static_cast<int>(lines.size()) - logScroll_;
    const int first = std::max(0, end - room);
    std::vector<std::string> text = {"The last lines, the newest last"};
    text.emplace_back();
    if (lines.empty()) text.emplace_back("(none yet)");
    for (int i = first; i < end; ++i)
        text.push_back(std::move(lines[static_cast<size_t>(i)]));
    text.emplace_back();
    text.emplace_back(most > 0 ? "Up and Down scroll; any other key closes this"
                               : "any key closes this");
    logRows_ = FramedRows(text, width);
}

bool ConsoleView::TakeLogKey(const ConsoleKey& key) {
    if (!logShown_) return false;
    using K = ConsoleKey::Type;
    const int step = key.type == K::kUp         ? 1
                     : key.type == K::kDown     ? -1
                     : key.type == K::kPageUp   ? kPageRows
                     : key.type == K::kPageDown ? -kPageRows
                                                : 0;
    if (step != 0) {
        logScroll_ += step;
        LayOutLog();
        return true;
    }
    ShowLog(false);
    // Esc and the log's own key only close it; any other key goes on to act.
    return key.type == K::kEscape ||
           ConsoleKeys::FixedAction(key).type == ConsoleKeyAction::Type::kLog;
}

std::optional<int> ConsoleView::MenuColumn(const std::string& word) const {
    if (!hasScreen_) return std::nullopt;
    return client::MenuColumn(screen_, word);
}

void ConsoleView::MoveCursor(int dx, int dy) {
    SetCursor(cursorX_ + dx, cursorY_ + dy);
}

void ConsoleView::SetCursor(int column, int row) {
    cursorX_ = std::clamp(column, 0, kScreenColumns - 1);
    cursorY_ = std::clamp(row, 0, kScreenRows - 1);
}

}  // namespace platform::client
