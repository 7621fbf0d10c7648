#pragma once
// The CLIENT command family: a script drives the player's screen. Each command
// becomes one ClientCommand (code 1) that every connected client receives as
// client data kind 3.
//
//   CLIENT <sub-word> = <arguments...>
//
// The address goes in the command's atoms: the panel (the first item of the
// host's list "PANEL", "Message" without one), the sub-word, and for the
// sub-words from "Show" on the list's second item; the list's third and later
// items go in the ints. Sub-words, in the order they are tested:
//   "PLAY" movie [avi]     panel, "Invoke", "playMovieAVI" / "playMovie";
//                          strings = [movie]; nothing without arguments
//   "Invoke" / "Select" x  panel, sub-word, x when given
//   "Show" / "Hide" x      panel, sub-word, item 2, x when given; ints
//   "FLOAT", "INTEGER", "Orientation"
//                          floats = every argument as a float
//   "ICON"                 strings = the text of every argument
//   "STRING"               strings = the localised text of every argument
//   "Write" / "Print"      strings = [the composed text] (ComposeClientText)
// Any other sub-word sends nothing. A command whose address holds an atom text
// longer than 1024 characters cannot be written and is not sent.

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_string.h"
#include "script/script_value.h"
#include "shell/channel/client_command.h"

class ScriptHost;

// The command for one CLIENT sub-word; false when the sub-word sends nothing.
bool BuildClientCommand(Atom subWord, const TypedValueArray& arguments, ScriptHost& host,
                        ClientCommand& command);

// Builds the command and sends it to every client; nothing for a null host.
void RunClientCommand(Atom subWord, const TypedValueArray& arguments, ScriptHost* host);

// The text of "Write" (print clear) or "Print" (print set) from the values:
//  - a number gives its "%i" text, a FLOAT its "%f" text while the float flag
//    is set (from the start for "Print"; "Write" sets it with the keyword FLOAT
//    and clears it with INTEGER); "Print" follows every number and atom with a
//    blank, "Write" only inside an ICON or BAR element;
//  - "Print" writes an atom's own text;
//  - "Write" reads the mark-up keywords BEGIN (a line break), SPACE (a blank),
//    ICON ("[i "), BAR ("[b "), STYLE s ("[f s]") and END (closes the innermost
//    open element: "[/f]" for a style, "]" otherwise; nothing when none is
//    open); any other atom gives its localised text, or inside an icon or bar
//    its own text and a blank.
// Elements left open stay open; a value without a type adds nothing.
SharedString ComposeClientText(const ScriptValueList& values, bool print);
