#pragma once
// The console's shop box: while the game has a shop open ("shop_on" to "shop_off")
// it shows the shop's goods with their prices ("SShop") and the hero's cash and
// things with what the shop would pay ("IInventory"), and its keys buy ("buy") and
// sell ("sell") by the item's reference. "tomeRefresh" and every purchase or sale
// ask for both panels again; a reply to an older request is passed over. The lists
// give references only: each thing shown is named by its item card ("IItem", asked
// for once per reference while the box is open), by its reference until it comes.
//
//   ConsoleShop shop;
//   shop.TakeEvent("shop_on");
//   for (const ShopSend& send : shop.TakeSends())
//       client.SendPanelRequest(send.request, send.panel, send.command, send.argument, "");
//   if (shop.Awaits(document.tag)) shop.TakePanel(document);
//   for (const std::string& row : shop.Rows()) ...

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/client/blob_decoders.h"

namespace platform::client {

struct ConsoleKey;
struct ConsoleKeyAction;

// The request ids of the shop's panels, apart from the HUD's slots (0 to 8), the
// dialog's (100 to 999) and the tome's (1000 to 1999).
inline constexpr int32_t kFirstShopRequest = 2000;
inline constexpr int32_t kLastShopRequest = 2999;
// The most rows a list keeps; a longer one says how many more there are.
inline constexpr size_t kMostShopRows = 10000;
// The rows a page of each list shows at most: the keys a to p and A to P.
inline constexpr size_t kShopKeyRows = 16;

// One good of the shop or one thing of the hero's.
struct ShopRow {
    std::string reference;  // as the server wrote it; sent back in "buy" and "sell"
    std::string name;       // UTF-8, as shown: its card's name, else the reference
    int32_t price = 0;      // the shop's asking price, or what it would pay
    bool worn = false;
};

// One of the box's two lists as the last reply gave it.
struct ShopList {
    bool here = false;  // a reply came
    std::vector<ShopRow> rows;
    size_t left = 0;    // entries past kMostShopRows, not kept
    std::string fault;  // what the reply got wrong, empty when nothing
};

struct ShopLists {
    ShopList goods;
    ShopList pack;
    std::optional<int32_t> cash;
};

// The item card's panel, and the name the card gives (UTF-8; empty when it names
// nothing).
inline constexpr char kItemCardPanel[] = "IItem";
std::string ItemCardName(const Document& card);

// The panels' lists into rows. "SShop": ints itmFlags, itmPrices; strings itmIcons,
// itmReferences. "IInventory": ints Cash, itmFlags, itmPrices; the same strings.
// Entries without a reference (no item) are left out; when the references and the
// prices differ in number only the entries both have are kept and the fault says so.
void ReadShopGoods(const Document& document, ShopList* goods);
void ReadShopPack(const Document& document, ShopList* pack, std::optional<int32_t>* cash);

// The box's rows, each of the same number of characters, for an area of width x
// height cells: the goods keyed a to p, the hero's cash and things keyed A to P,
// page (from 0, kept inside the lists) of the lists, the keys and the note. An area
// too small gets a one-row notice (none in no area). *perPage is the rows a page of
// each list shows (0 without a box).
std::vector<std::string> ShopBoxRows(const ShopLists& lists, size_t page, const std::string& note,
                                     int width, int height, size_t* perPage);

// The rows a page of each list shows in an area of width x height cells (0 when
// the box does not fit it).
size_t ShopRowsPerPage(int width, int height);

// The pages the lists take at perPage rows a page (at least 1).
size_t ShopPages(const ShopLists& lists, size_t perPage);

// What the box sends: a panel request (request and panel) or, with an empty panel
// and request 0, an interface command and its argument.
struct ShopSend {
    uint32_t request = 0;
    std::string panel;
    std::string command;
    std::string argument;
};

class ConsoleShop {
public:
    // "shop_on" opens the box and asks for both panels, "tomeRefresh" asks again while
    // it is open, "shop_off" closes it. True when the box opened or closed.
    bool TakeEvent(const std::string& event);
    // Whether a reply of that tag is awaited.
    bool Awaits(int32_t tag) const;
    // Takes an awaited reply (true: the box changed), or one that could not be read.
    bool TakePanel(const Document& document);
    bool TakeUnreadable(int32_t tag);
    // Closes the box and forgets the replies on their way; with tellServer, a box
    // that was open closes the game's shop too ("tomeoff"). True when one was open.
    bool Close(bool tellServer);

    bool Shown() const { return open_; }
    // The box's rows for the game's 120 x 52 cells (empty while none shows).
    const std::vector<std::string>& Rows() const;
    // The panel requests and commands to send, in order, once.
    std::vector<ShopSend> TakeSends();
    // The keys the box takes while it shows: a to p buy that good of the page, A to
    // P sell that thing, < and > turn the page, Esc leaves the shop ("tomeoff").
    // True when the box took the key; *action is then what to send.
    bool TakeKey(const ConsoleKey& key, ConsoleKeyAction* action);

    const ShopLists& Lists() const { return lists_; }
    const std::string& Note() const { return note_; }
    // The worn thing the last sale took off in place of selling it (the note says
    // so), until the next deal or the box closes.
    const std::optional<ShopRow>& TakenOff() const { return takenOff_; }
    // That thing is being put on again (the wear key): the note says so, and the
    // next list of the hero's tells whether it is worn.
    void Wearing();

private:
    // The purchase or sale sent, whose outcome the next list of the hero's tells.
    struct Deal {
        bool buying = false;
        ShopRow row;
        std::optional<int32_t> cash;
    };
    bool open_ = false;
    ShopLists lists_;
    size_t page_ = 0;
    size_t perPage_ = 0;
    std::string note_;
    std::optional<Deal> deal_;
    std::optional<ShopRow> takenOff_;
    std::optional<ShopRow> wearing_;
    int32_t goodsRequest_ = 0;  // awaited ids, 0 while none
    int32_t packRequest_ = 0;
    int32_t lastRequest_ = 0;
    // The names the items' cards gave, by reference; the references whose cards
    // were asked for; the cards awaited, by request id.
    std::map<std::string, std::string> names_;
    std::set<std::string> asked_;
    std::map<int32_t, std::string> cards_;
    std::vector<ShopSend> sends_;
    std::vector<std::string> rows_;
    void Ask();
    // Names the shown page's things by the cards come so far (Layout does).
    void NamePage();
    // Asks for the cards of the shown page's things not yet asked for.
    void AskCards();
    // The rows of the list that the shown page holds.
    std::span<ShopRow> PageOf(ShopList& list) const;
    int32_t NextRequest();
    void NoteDeal();
    void NoteWearing();
    void Layout();
};

}  // namespace platform::client
