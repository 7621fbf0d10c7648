// DbInterface: notifications, the action log and notices. Every game
// subsystem tells the player what happened through these three operations:
// a text message to the client (data kind 4) and a line in the console's
// notifications or action log window.

#include <cmath>
#include <cstdint>

#include "database/text_table.h"
#include "foundation/float_to_int.h"
#include "interface/db_interface.h"
#include "shell/channel/client_channel.h"

namespace {

// The colour of the notifications window's next print by the target word;
// -1 keeps the window's default attribute.
struct TargetColour {
    const char* target;
    int32_t colour;
};

const TargetColour kTargetColours[] = {
    {"bonus", 2},
    {"notice", 3},
    {"warning", 4},
    {"chat", 12},
};

int32_t ColourOf(Atom target) {
    for (const TargetColour& row : kTargetColours) {
        if (target.IsText(row.target)) return row.colour;
    }
    return -1;
}

}  // namespace

void DbInterface::Notify(Atom target, Atom event, Atom value) {
    const bool chat = target.IsText("chat");
    if (clientLink_) {
        if (target.IsText("interface")) {
            clientLink_->SendTextMessage(event, AtomTable::Text(value));
        } else {
            SharedString text(AtomTable::Text(event));
            text.Append(" ");
            text.Append(AtomTable::Text(value));
            clientLink_->SendTextMessage(target, text.CStr());
        }
    }

    TextWindow& window = windows_[kWinNotifications];
    const int32_t colour = ColourOf(target);
    if (colour >= 0) window.templateCell.attribute = colour;
    if (chat) {
        window.PrintKey(value, 0);
        window.NewLine();
        const SharedString line(TextTable::Global().Lookup(event, 0));
        // Each blank is a token of its own, so a wrapping window breaks the
        // line between words.
        const SharedStringArray tokens = SharedString::Tokenize(line, " ", nullptr);
        for (const SharedString& token : tokens)
            window.Print(token.CStr(), 0);
        window.NewLine();
        return;
    }
    window.PrintKey(event, 0);
    if (value.Value() != Atom::kNone) {
        window.Print(": ", 0);
        window.PrintKey(value, 0);
    }
    window.NewLine();
}

void DbInterface::LogAction(DbObject* record, Atom kind, Atom text, Atom value) {
    if (clientLink_ && kind.IsText("interface"))
        clientLink_->SendTextMessage(text, AtomTable::Text(value));
    if (kind.IsText("chat")) {
        Notify(AtomOf<"chat">(), text, record ? record->Id() : Atom());
        return;
    }
    TextWindow& window = windows_[kWinActionLog];
    window.templateCell.attribute = 3;
    window.SetHotRecord(AtomOf<"debfoc">(), record);
    window.PrintRecordName(record, 0);
    window.Print(" -> ", 0);
    if (kind.IsText("action")) window.templateCell.attribute = 11;
    window.PrintKey(text, 0);
    if (value.Value() != Atom::kNone) {
        window.Print(": ", 0);
        window.PrintKey(value, 0);
    }
    window.NewLine();
}

void DbInterface::SendNotice(Atom first, Atom second, Atom third, int32_t, float number) {
    if (!clientLink_) return;
    SharedString text(AtomTable::Text(first));
    text.Append(" ");
    if (second.Value() != Atom::kNone) {
        text.Append(AtomTable::Text(second));
        text.Append(" ");
    }
    if (third.Value() != Atom::kNone) {
        text.Append(AtomTable::Text(third));
        text.Append(" ");
    }
    // A NaN is no number to show.
    if (number != 0.0f && !std::isnan(number))
        text.Append(SharedString::FromInt(FloatToInt(number)).CStr());
    clientLink_->SendTextMessage(AtomOf<"notice">(), text.CStr());
}
