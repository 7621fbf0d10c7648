#include "shell/game/client_link.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "interface/db_interface.h"
#include "interface/ui_document.h"
#include "shell/game/game_session.h"

namespace {

// Picks restart the hold countdown at this many location shows.
constexpr int32_t kHoldSteps = 2;

// Whether the string read holds a NUL before its end: what follows it would
// reach no one (a text is read up to its first NUL), so "s1" NUL "x" would
// act as "s1".
bool HoldsNul(const SharedString& text) {
    return text.Count() > 0 && text.Length() < text.Count() - 1;
}

// The string read with each NUL written as "\0", for the console and the
// client's notice.
std::string WithNulsShown(const SharedString& text) {
    std::string shown;
    for (int i = 0; i + 1 < text.Count(); ++i) {
        const char c = text.CStr()[i];
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    }
    return shown;
}

}  // namespace

// ---- the link: from the client ----

void ClientLink::OnKey(int32_t key, uint8_t pressed, int32_t extra) {
    if (interface_ != nullptr && pressed != 0) interface_->OnActionKey(key, extra);
}

void ClientLink::OnPanelRequest(ANetMessage& message) {
    PanelRequest request;
    if (!ReadPanelRequest(message, &request)) return;
    const SharedString* texts[] = {&request.panel, &request.args[0], &request.args[1],
                                   &request.args[2]};
    const SharedString* const* nul =
        std::find_if(std::begin(texts), std::end(texts),
                     [](const SharedString* text) { return HoldsNul(*text); });
    if (nul == std::end(texts)) {
        OnPanelRequest(request);
        return;
    }
    // Refused whole. A save or a load asked for is told as one that failed,
    // so that the client that asked learns it.
    const std::string shown = WithNulsShown(**nul);
    const std::string reason = "the text '" + shown + "' holds a NUL";
    const bool command = request.panel.IsEmpty();
    if (command && request.args[0].Equals("savegame")) {
        GameSession::Instance().TellSaveFailed(WithNulsShown(request.args[1]).c_str(),
                                               "the slot name is refused: " + reason);
    } else if (command && request.args[0].Equals("loadgame")) {
        GameSession::Instance().TellLoadFailed(
            WithNulsShown(request.args[1]).c_str(),
            "the slot name is refused: " + reason + "; nothing is loaded");
    } else {
        ConsoleLine(("ClientLink: a request is refused: " + reason).c_str());
    }
}

void ClientLink::OnPanelRequest(const PanelRequest& request) {
    if (request.panel.IsEmpty()) {
        if (interface_ != nullptr) {
            interface_->HandleCommand(request.args[0], request.args[1], request.args[2]);
        }
        return;
    }
    // The name is only looked up: a text no atom has names no schema (schemas are
    // registered under their names' atoms), and a client sending ever new names
    // must not grow the atom table.
    if (interface_ == nullptr) return;
    const Atom name = AtomTable::FindString(request.panel);
    if (!name.IsValid()) return;
    UiDocument document(name);
    document.Reset();
    if (!document.IsFilled()) return;
    if (!interface_->FillPanel(
            document, PanelRequestArgs{request.args[0], request.args[1], request.args[2]})) {
        return;
    }
    SendPanel(static_cast<int32_t>(request.requestId), document);
}

void ClientLink::MoveTo(float x, float y, float z) {
    if (hold_ != 0) return;
    if (interface_ != nullptr) interface_->MoveToPoint(x, y, z);
    holdCountdown_ = kHoldSteps;
}

void ClientLink::PickTarget(WorldProxy* object) {
    if (hold_ != 0) return;
    if (interface_ != nullptr) interface_->PickTarget(object);
    holdCountdown_ = kHoldSteps;
}

int32_t ClientLink::GoTo(float x, float y, float z) {
    return interface_ != nullptr ? interface_->OnGoTo(x, y, z) : -1;
}

int32_t ClientLink::Touch(WorldProxy* object) {
    return interface_ != nullptr ? interface_->Touch(object) : -1;
}

// ---- the link: hold state ----

void ClientLink::ClearHold() {
    hold_ = 0;
    holdCountdown_ = 0;
}

void ClientLink::StepHold() {
    if (interface_ == nullptr || holdCountdown_ == 0) return;
    if (--holdCountdown_ == 0) hold_ = 1;
}
