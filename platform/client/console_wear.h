#pragma once
// The console's key that puts on or takes off a thing the hero carries (the
// interface command "equip" with the thing's reference). The console knows the
// thing by the name the focus line shows, or, in the shop, by the reference of the
// thing the shop took off: the hero's pack ("IInventory") and the cards of its
// things ("IItem") find the reference of the name; then the command is sent, and
// the pack asked for again tells what came of it: worn now, taken off, or nothing
// changed (the game changes nothing in a fight or for a dead hero).
//
//   ConsoleWear wear;
//   wear.ByName("Wayfarer's blade");
//   for (const ShopSend& send : wear.TakeSends())
//       client.SendPanelRequest(send.request, send.panel, send.command, send.argument, "");
//   if (wear.Awaits(document.tag)) wear.TakePanel(document);
//   if (std::optional<std::string> notice = wear.TakeNotice()) ...

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/client/blob_decoders.h"
#include "platform/client/console_shop.h"

namespace platform::client {

// The request ids of the wear key's panels, apart from the HUD's slots (0 to 8),
// the dialog's, the tome's and the shop's (100 to 2999).
inline constexpr int32_t kFirstWearRequest = 3000;
inline constexpr int32_t kLastWearRequest = 3999;

class ConsoleWear {
public:
    // Starts with the name of the thing (UTF-8, as the focus line shows it); a wear
    // still under way is dropped.
    void ByName(const std::string& name);
    // Starts with the thing's reference known, and whether it is worn now.
    void ByReference(const std::string& reference, const std::string& name, bool worn);
    bool Busy() const { return step_ != Step::kIdle; }
    // Whether a reply of that tag is awaited.
    bool Awaits(int32_t tag) const;
    void TakePanel(const Document& document);
    void TakeUnreadable(int32_t tag);
    // The panel requests and the command to send, in order, once.
    std::vector<ShopSend> TakeSends();
    // What came of it (UTF-8), once.
    std::optional<std::string> TakeNotice();

private:
    enum class Step { kIdle, kFinding, kNaming, kChecking };
    Step step_ = Step::kIdle;
    std::string name_;
    std::string reference_;
    bool wornBefore_ = false;
    int32_t packRequest_ = 0;
    int32_t lastRequest_ = 0;
    // The pack as the first reply gave it, the cards awaited (request to reference)
    // and the names they gave (reference to name).
    std::vector<ShopRow> pack_;
    std::map<int32_t, std::string> cards_;
    std::map<std::string, std::string> names_;
    std::vector<ShopSend> sends_;
    std::optional<std::string> notice_;
    void Reset();
    int32_t NextRequest();
    void AskPack();
    // The thing of the name among the pack's, once every card came.
    void Find();
    void Equip();
    void Check(const ShopList& pack);
    void End(std::string notice);
};

}  // namespace platform::client
