// The console client's shop box: the replies to its panel requests after "shop_on"
// ("SShop", the shop's goods; "IInventory", the hero's cash and things; "IItem", an
// item's card), with the events and keys between them. The input is a run of steps,
// each a byte that picks it and what it takes:
//   0, 1, 2  a reply to the last "SShop", "IInventory" or (the next byte picks which)
//            "IItem" request: an int16 byte count (little-endian) and that many bytes
//            of a document blob (kind 2), its tag then set to the request's;
//   3        a reply to any request, with the blob's own tag, taken when awaited;
//   4        a reply that could not be read, to the request the next byte picks;
//   5        an event: "shop_on", "tomeRefresh", "shop_off" or another (next byte);
//   6        a key: its type and its value (two bytes);
//   7        the box closed, telling the server or not (next byte).
// The box's requests are taken after every step and its rows laid out; at the end
// the lists are laid out again in areas of several sizes.

#include <cstddef>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/client/blob_decoders.h"
#include "platform/client/console_shop.h"
#include "platform/client/console_view.h"

namespace {

using platform::client::ConsoleShop;
using platform::client::Document;

class Steps {
public:
    Steps(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::vector<uint8_t> Blob() {
        const size_t length = Byte() | (static_cast<size_t>(Byte()) << 8);
        const size_t taken = std::min(length, size_ - at_);
        std::vector<uint8_t> blob(data_ + at_, data_ + at_ + taken);
        at_ += taken;
        return blob;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The box's last request of each panel, and the cards asked for.
struct Requests {
    int32_t goods = 0;
    int32_t pack = 0;
    std::vector<int32_t> cards;

    void Take(ConsoleShop& shop) {
        for (const platform::client::ShopSend& send : shop.TakeSends()) {
            const auto id = static_cast<int32_t>(send.request);
            if (send.panel == "SShop") goods = id;
            if (send.panel == "IInventory") pack = id;
            if (send.panel == "IItem") cards.push_back(id);
        }
    }
    int32_t Pick(uint8_t which) const {
        if (which % 3 == 0) return goods;
        if (which % 3 == 1 || cards.empty()) return pack;
        return cards[which / 3 % cards.size()];
    }
};

void Reply(ConsoleShop& shop, const std::vector<uint8_t>& blob, bool keepTag, int32_t tag) {
    Document document;
    if (!platform::client::DecodeDocument(blob, &document)) return;
    if (!keepTag) document.tag = tag;
    if (shop.Awaits(document.tag)) shop.TakePanel(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    static const char* const kEvents[] = {"shop_on", "tomeRefresh", "shop_off", "tomeoff"};
    ConsoleShop shop;
    Requests requests;
    Steps steps(data, size);
    while (steps.More()) {
        switch (steps.Byte() % 8) {
            case 0:
                Reply(shop, steps.Blob(), false, requests.goods);
                break;
            case 1:
                Reply(shop, steps.Blob(), false, requests.pack);
                break;
            case 2: {
                const uint8_t which = steps.Byte();
                Reply(shop, steps.Blob(), false,
                      requests.cards.empty() ? 0 : requests.cards[which % requests.cards.size()]);
                break;
            }
            case 3:
                Reply(shop, steps.Blob(), true, 0);
                break;
            case 4:
                shop.TakeUnreadable(requests.Pick(steps.Byte()));
                break;
            case 5:
                shop.TakeEvent(kEvents[steps.Byte() % 4]);
                break;
            case 6: {
                platform::client::ConsoleKey key;
                key.type = static_cast<platform::client::ConsoleKey::Type>(steps.Byte() % 9);
                key.value = steps.Byte();
                platform::client::ConsoleKeyAction action;
                shop.TakeKey(key, &action);
                break;
            }
            default:
                shop.Close((steps.Byte() & 1) != 0);
                break;
        }
        requests.Take(shop);
        (void)shop.Rows();
    }
    for (const auto& [width, height] : {std::pair{120, 52}, {40, 12}, {8, 3}, {0, 0}}) {
        for (const size_t page : {size_t{0}, size_t{1}, size_t{1} << 40}) {
            size_t perPage = 0;
            (void)platform::client::ShopBoxRows(shop.Lists(), page, shop.Note(), width, height,
                                                &perPage);
        }
    }
    return 0;
}
