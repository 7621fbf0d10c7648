#include "platform/client/console_wear.h"

#include <algorithm>
#include <set>

#include "platform/client/console_view.h"

namespace platform::client {

namespace {

constexpr char kPackPanel[] = "IInventory";
constexpr char kEquipCommand[] = "equip";

const ShopRow* RowOf(const ShopList& list, const std::string& reference) {
    const auto row = std::find_if(list.rows.begin(), list.rows.end(),
                                  [&](const ShopRow& r) { return r.reference == reference; });
    return row == list.rows.end() ? nullptr : &*row;
}

}  // namespace

void ConsoleWear::ByName(const std::string& name) {
    Reset();
    name_ = name;
    step_ = Step::kFinding;
    AskPack();
}

void ConsoleWear::ByReference(const std::string& reference, const std::string& name, bool worn) {
    Reset();
    name_ = name;
    reference_ = reference;
    wornBefore_ = worn;
    Equip();
}

void ConsoleWear::Reset() {
    // The request ids go on from the last, so that a late reply to a wear dropped
    // is not taken for one of this.
    const int32_t last = lastRequest_;
    *this = ConsoleWear();
    lastRequest_ = last;
}

bool ConsoleWear::Awaits(int32_t tag) const {
    return tag != 0 && (tag == packRequest_ || cards_.count(tag) != 0);
}

void ConsoleWear::TakePanel(const Document& document) {
    if (const auto card = cards_.find(document.tag); card != cards_.end()) {
        const std::string name = ItemCardName(document);
        if (!name.empty()) names_[card->second] = name;
        cards_.erase(card);
        if (cards_.empty()) Find();
        return;
    }
    if (document.tag != packRequest_) return;
    packRequest_ = 0;
    ShopList pack;
    std::optional<int32_t> cash;
    ReadShopPack(document, &pack, &cash);
    if (step_ == Step::kChecking) {
        Check(pack);
        return;
    }
    // The names of the hero's things: a card each.
    pack_ = pack.rows;
    step_ = Step::kNaming;
    std::set<std::string> asked;
    for (const ShopRow& row : pack_) {
        if (!asked.insert(row.reference).second) continue;
        const int32_t request = NextRequest();
        cards_[request] = row.reference;
        sends_.push_back({static_cast<uint32_t>(request), kItemCardPanel, "", row.reference});
    }
    if (cards_.empty()) Find();
}

void ConsoleWear::TakeUnreadable(int32_t tag) {
    if (cards_.erase(tag) != 0) {
        // Its thing keeps the name of its reference.
        if (cards_.empty()) Find();
        return;
    }
    if (tag != packRequest_) return;
    packRequest_ = 0;
    End("the hero's pack could not be read: nothing is worn");
}

std::vector<ShopSend> ConsoleWear::TakeSends() {
    std::vector<ShopSend> sends;
    sends.swap(sends_);
    return sends;
}

std::optional<std::string> ConsoleWear::TakeNotice() {
    std::optional<std::string> notice;
    notice.swap(notice_);
    return notice;
}

int32_t ConsoleWear::NextRequest() {
    lastRequest_ = NextRequestId(lastRequest_, kFirstWearRequest, kLastWearRequest);
    return lastRequest_;
}

void ConsoleWear::AskPack() {
    packRequest_ = NextRequest();
    sends_.push_back({static_cast<uint32_t>(packRequest_), kPackPanel, "", ""});
}

void ConsoleWear::Find() {
    for (const ShopRow& row : pack_) {
        const auto named = names_.find(row.reference);
        const std::string name = named != names_.end() ? named->second : row.name;
        if (name != name_) continue;
        reference_ = row.reference;
        wornBefore_ = row.worn;
        Equip();
        return;
    }
    // Short enough to stand beside the health and the date.
    End(name_ + " is not a thing the hero carries");
}

void ConsoleWear::Equip() {
    sends_.push_back({0, "", kEquipCommand, reference_});
    // The game answers in the same frame; the pack asked for after the command
    // tells what it did.
    step_ = Step::kChecking;
    AskPack();
}

void ConsoleWear::Check(const ShopList& pack) {
    const ShopRow* row = RowOf(pack, reference_);
    if (row == nullptr) {
        End(name_ + " is no longer among the hero's things");
    } else if (row->worn != wornBefore_) {
        End(row->worn ? name_ + " is worn now" : name_ + " is taken off");
    } else {
        // The game changes nothing in a fight, or for a dead hero.
        End(name_ + " stays as it was: not in a fight");
    }
}

void ConsoleWear::End(std::string notice) {
    notice_ = std::move(notice);
    step_ = Step::kIdle;
    packRequest_ = 0;
    cards_.clear();
}

}  // namespace platform::client
