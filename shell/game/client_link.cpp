#include "shell/game/client_link.h"

#include "interface/db_interface.h"
#include "interface/ui_document.h"

namespace {

// Picks restart the hold countdown at this many location shows.
constexpr int32_t kHoldSteps = 2;

}  // namespace

// ---- the link: from the client ----

void ClientLink::OnKey(int32_t key, uint8_t pressed, int32_t extra) {
    if (interface_ != nullptr && pressed != 0) interface_->OnActionKey(key, extra);
}

void ClientLink::OnPanelRequest(ANetMessage& message) {
    PanelRequest request;
    if (ReadPanelRequest(message, &request)) OnPanelRequest(request);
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
