/*
 * Turns one script command into a ClientCommand and broadcasts it. RunClientCommand has
 * BuildClientCommand fill the command and sends it only when that succeeds. The builder first
 * reads the address from the host's panel list, then picks a layout by sub-word: atoms carry the
 * address, while floats or strings carry the arguments. Composed text comes from
 * ComposeClientText, which walks the values once and shares its position, float flag and stack of
 * open elements with AppendWriteAtom, so a keyword can change how later values are written.
 */
#include "script/script_client_command.h"

#include <string>

#include "database/text_table.h"
#include "foundation/dynarray.h"
#include "foundation/float_to_int.h"
#include "script/script_host.h"
#include "shell/channel/client_channel.h"

namespace {

// What the panel list gives a command: the panel, the further name (item 2)
// and the extra integers (items 3 on).
struct PanelAddress {
    Atom panel;
    Atom name;
    bool hasName = false;
    IntArray ints;
};

// Splits the list by position. Items P, N, 7, 9 give the panel P, the name N and the ints {7, 9},
// with item i landing at ints[i - 2]. hasName records that a second item exists, whatever atom it
// reads as.
PanelAddress ReadPanelList(ScriptHost& host) {
    PanelAddress address;
    const TypedValueArray items = host.GetListValues(AtomOf<"PANEL">());
    const int32_t count = items.Count();
    address.panel = count > 0 ? items[0].ToAtom() : AtomOf<"Message">();
    if (count > 1) {
        address.name = items[1].ToAtom();
        address.hasName = true;
    }
    if (count > 2) {
        address.ints.ResetSize(count - 2);
        for (int32_t i = 2; i < count; ++i)
            address.ints[i - 2] = items[i].ToInt();
    }
    return address;
}

void AppendAtom(ClientCommand& command, Atom atom) {
    *command.atoms.AppendOne() = atom;
}

void AppendString(ClientCommand& command, const char* text) {
    *command.strings.AppendOne() = SharedString(text);
}

// The first argument as an atom, appended when there is one.
void AppendFirstArgument(ClientCommand& command, const TypedValueArray& arguments) {
    if (arguments.Count() > 0) AppendAtom(command, arguments[0].ToAtom());
}

// "PLAY" movie [avi]: the movie goes to the address's Invoke of the panel.
bool BuildPlay(const PanelAddress& address, const TypedValueArray& arguments,
               ClientCommand& command) {
    if (arguments.Count() == 0) return false;
    AppendAtom(command, address.panel);
    // "Invoke" stands here in place of the script's own sub-word "PLAY", which is not sent.
    AppendAtom(command, AtomOf<"Invoke">());
    const bool avi = arguments.Count() > 1 && arguments[1].ToAtom() == AtomOf<"avi">();
    AppendAtom(command, avi ? AtomOf<"playMovieAVI">() : AtomOf<"playMovie">());
    AppendString(command, arguments[0].ToAtom().Text());
    return true;
}

void AppendNumberText(std::string& text, int32_t value) {
    text += SharedString::FromInt(value).CStr();
}

// The text of one ATOM item of "Write", with the open-element stack; `next`
// is advanced past the style name that STYLE consumes.
void AppendWriteAtom(std::string& text, Atom atom, bool blank, bool& floatFlag,
                     DynArray<Atom>& stack, const ScriptValueList& values, int32_t& next) {
    if (atom == AtomOf<"BEGIN">()) {
        text += '\n';
    } else if (atom == AtomOf<"SPACE">()) {
        text += ' ';
    } else if (atom == AtomOf<"FLOAT">()) {
        floatFlag = true;
    } else if (atom == AtomOf<"INTEGER">()) {
        floatFlag = false;
    } else if (atom == AtomOf<"ICON">()) {
        // The open element is remembered for two readers: END picks the closing text by it, and
        // ComposeClientText puts blanks after values while an ICON or BAR is on top.
        stack.Add(atom);
        text += "[i ";
    } else if (atom == AtomOf<"STYLE">()) {
        stack.Add(atom);
        // A STYLE that is the last value has no name to take, so it writes nothing. Otherwise the
        // name is consumed here, and the caller's loop goes on after it.
        if (next < values.Count()) {
            ScriptValue style = values[next++];
            text += "[f ";
            text += style.View().ToAtom().Text();
            text += ']';
        }
    } else if (atom == AtomOf<"BAR">()) {
        stack.Add(atom);
        text += "[b ";
    } else if (atom == AtomOf<"END">()) {
        if (!stack.IsEmpty()) {
            // For "Write", the values BAR, 5, END give "[b 5 ]": the blank after 5 comes from the
            // open bar, and the bracket from this branch.
            const Atom closed = stack.Last();
            stack.Resize(stack.Count() - 1);
            text += closed == AtomOf<"STYLE">() ? "[/f]" : "]";
        }
    } else if (blank) {
        // Reached only inside an icon or bar, since "Print" atoms are written by the caller and do
        // not come through here.
        text += atom.Text();
        text += ' ';
    } else {
        text += TextTable::Global().Lookup(atom, 0);
    }
}

}  // namespace

SharedString ComposeClientText(const ScriptValueList& values, bool print) {
    std::string text;
    bool floatFlag = print;
    DynArray<Atom> stack;
    const int32_t count = values.Count();
    int32_t next = 0;
    while (next < count) {
        const ScriptValue& value = values[next++];
        bool blank = print;
        // Only the innermost element decides. A STYLE opened inside an ICON turns the blanks off
        // until its END brings the ICON back to the top.
        if (!blank && !stack.IsEmpty()) {
            const Atom top = stack.Last();
            blank = top == AtomOf<"ICON">() || top == AtomOf<"BAR">();
        }
        switch (value.type) {
            case kTypeInteger:
                AppendNumberText(text, value.integer);
                if (blank) text += ' ';
                break;
            case kTypeFloat:
                // With the flag clear the number goes through FloatToInt and is written as an
                // integer, so a "Write" list needs FLOAT ahead of the values that should keep
                // their fraction.
                if (floatFlag) {
                    text += SharedString::FromFloat(value.real).CStr();
                } else {
                    AppendNumberText(text, FloatToInt(value.real));
                }
                if (blank) text += ' ';
                break;
            case kTypeAtom:
                if (print) {
                    text += value.atom.Text();
                    text += ' ';
                } else {
                    AppendWriteAtom(text, value.atom, blank, floatFlag, stack, values, next);
                }
                break;
            default:
                break;
        }
    }
    return SharedString(text.c_str(), static_cast<int>(text.size()));
}

// The result decides whether the command may be used. On false it can already hold the code, the
// panel and the sub-word, so a caller must drop it and not send what was filled in.
bool BuildClientCommand(Atom subWord, const TypedValueArray& arguments, ScriptHost& host,
                        ClientCommand& command) {
    // Starting from an empty command keeps atoms, numbers or strings of an earlier use out of this
    // one, as the code below mostly appends.
    command = ClientCommand();
    command.code = 1;
    PanelAddress address = ReadPanelList(host);
    if (subWord == AtomOf<"PLAY">()) return BuildPlay(address, arguments, command);

    AppendAtom(command, address.panel);
    AppendAtom(command, subWord);
    // These two leave before the list's name and integers are added, so their argument directly
    // follows the sub-word.
    if (subWord == AtomOf<"Invoke">() || subWord == AtomOf<"Select">()) {
        AppendFirstArgument(command, arguments);
        return true;
    }

    // From "Show" on, the panel list's further name and integers join in.
    const bool show = subWord == AtomOf<"Show">() || subWord == AtomOf<"Hide">();
    const bool numbers = subWord == AtomOf<"FLOAT">() || subWord == AtomOf<"INTEGER">() ||
                         subWord == AtomOf<"Orientation">();
    const bool icons = subWord == AtomOf<"ICON">();
    const bool texts = subWord == AtomOf<"STRING">();
    const bool write = subWord == AtomOf<"Write">();
    const bool print = subWord == AtomOf<"Print">();
    if (!show && !numbers && !icons && !texts && !write && !print) return false;

    // The name is left out, not replaced by a filler, so later atoms shift. "Show" with x gives P,
    // Show, N, x for the list P, N but P, Show, x for the list P alone.
    if (address.hasName) AppendAtom(command, address.name);
    command.ints = address.ints;
    const int32_t count = arguments.Count();
    if (show) {
        AppendFirstArgument(command, arguments);
    } else if (numbers) {
        // Without arguments the array stays empty, yet the command still counts as built and is
        // sent with its address alone.
        if (count > 0) command.floats.ResetSize(count);
        for (int32_t i = 0; i < count; ++i)
            command.floats[i] = arguments[i].ToFloat();
    } else if (icons || texts) {
        if (count > 0) command.strings.ResetSize(count);
        for (int32_t i = 0; i < count; ++i) {
            const Atom atom = arguments[i].ToAtom();
            command.strings[i] = icons ? atom.Text() : TextTable::Global().Lookup(atom, 0);
        }
    } else {
        *command.strings.AppendOne() = ComposeClientText(host.BuildValueList(arguments, 0), print);
    }
    return true;
}

void RunClientCommand(Atom subWord, const TypedValueArray& arguments, ScriptHost* host) {
    if (host == nullptr) return;
    ClientCommand command;
    if (!BuildClientCommand(subWord, arguments, *host, command)) return;
    BroadcastClientCommand(command);
}
