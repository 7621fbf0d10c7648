/*
 * Keeps the trade box of the console: two lists, the shop's goods and the hero's pack, drawn as
 * text rows and worked with letter keys. An event opens the box and queues a request for both
 * lists; the replies are matched by tag, read into the lists and laid out, and then the item cards
 * of the visible page are asked for to get proper names. A buy or sell key hands its command back
 * to the caller and remembers the deal, which the next pack reply settles by comparing cash and
 * contents. The caller has to collect the queued sends with TakeSends. Layout must run after a
 * change of lists, page or note, since Rows returns only what it last built.
 */
#include "platform/client/console_shop.h"

#include <algorithm>

#include "platform/client/console_dialog.h"
#include "platform/client/console_view.h"

namespace platform::client {

namespace {

// The panels' int and string fields in schema order.
enum GoodsInts : size_t { kGoodsFlags, kGoodsPrices };
// The pack's int fields begin with the cash, so its flags and prices lie one place further on than
// the goods' do. ReadRows is therefore told the field numbers, while the references have the same
// place in both panels.
enum PackInts : size_t { kPackCash, kPackFlags, kPackPrices };
enum ItemStrings : size_t { kIcons, kReferences };

// The flag of a worn item.
constexpr int32_t kWornFlag = 1 << 3;

constexpr char kShopOn[] = "shop_on";
constexpr char kShopOff[] = "shop_off";
constexpr char kRefresh[] = "tomeRefresh";
constexpr char kGoodsPanel[] = "SShop";
constexpr char kPackPanel[] = "IInventory";

// The widest text inside the frame (wider than the other boxes', for the price
// column), the narrowest text the box takes, and the width of the price column.
constexpr int kMostTextWidth = 76;
// At 36 cells the name column still gets 36 - 2 - 1 - 18 = 15 cells.
constexpr int kLeastTextWidth = 36;
constexpr int kPriceWidth = 18;
// The rows besides the lists: the frame, the title, the two headings, three gaps,
// the page, the keys and the note (a long note takes a second row where there is
// room).
constexpr int kFixedRows = 11;
// The frame's rows above and below the text.
constexpr int kBoxFrameRows = 2;

// The rows of a list's reference, flag and price entries.
void ReadRows(const Document& document, size_t flagsField, size_t pricesField, ShopList* list) {
    *list = ShopList();
    // Set even for an empty list: it tells "nothing" from "still asking" when the list is drawn.
    list->here = true;
    const std::vector<std::string>& references = document.Strings(kReferences);
    const std::vector<int32_t>& flags = document.Ints(flagsField);
    const std::vector<int32_t>& prices = document.Ints(pricesField);
    // A mismatch is reported but not fatal: the rows both lists have are still read.
    if (references.size() != prices.size()) {
        list->fault = "its lists differ in length (" + std::to_string(references.size()) +
                      " items, " + std::to_string(prices.size()) + " prices)";
    }
    const size_t n = std::min(references.size(), prices.size());
    for (size_t i = 0; i < n; ++i) {
        // Empty references are passed over before the count, so they neither take up a row nor add
        // to the number left out.
        if (references[i].empty()) continue;
        if (list->rows.size() == kMostShopRows) {
            ++list->left;
            continue;
        }
        ShopRow row;
        row.reference = references[i];
        // The reference stands in as the name until the item card brings the real one (NamePage).
        row.name = Cp1252ToUtf8(references[i]);
        row.price = prices[i];
        // A flags list shorter than the others just leaves the remaining things not worn. Flags of
        // 9 (8 + 1) count as worn, flags of 7 do not.
        row.worn = i < flags.size() && (flags[i] & kWornFlag) != 0;
        list->rows.push_back(std::move(row));
    }
    // This fault takes the place of one about differing lengths, as a list holds a single fault.
    if (list->left > 0)
        list->fault = "only the first " + std::to_string(kMostShopRows) + " of " +
                      std::to_string(kMostShopRows + list->left) + " show";
}

// Takes 64 bits so that the difference of two 32-bit cash amounts cannot overflow on its way here.
std::string Gold(int64_t price) {
    return std::to_string(price) + " gold";
}

std::string CashText(const std::optional<int32_t>& cash) {
    return cash ? Gold(*cash) : "? gold";
}

// What the shop would pay for a thing of the hero's: nothing for a thing it may not
// take (a story item), 1 for one it does not want (it takes it all the same).
std::string OfferText(int32_t price) {
    if (price <= 0) return "not for sale";
    if (price == 1) return "1 gold, unwanted";
    return Gold(price);
}

// The page's rows of a list, each key and name before the price column.
void AddListRows(const ShopList& list, bool goods, size_t page, size_t perPage, int textWidth,
                 std::vector<std::string>* text) {
    if (!list.here) {
        text->push_back("  (asking\u2026)");
        return;
    }
    if (list.rows.empty()) {
        text->push_back(goods ? "  (nothing for sale)" : "  (nothing)");
        return;
    }
    const size_t first = page * perPage;
    // Both lists turn together and the longer one sets the number of pages, so the shorter one can
    // run out before the last page.
    if (first >= list.rows.size()) {
        text->push_back("  (no more)");
        return;
    }
    const size_t end = std::min(list.rows.size(), first + perPage);
    // The key and its space take 2 cells and the space before the price 1, so a text 76 cells wide
    // leaves 55 for the name.
    const int nameWidth = textWidth - 2 - 1 - kPriceWidth;
    for (size_t i = first; i < end; ++i) {
        const ShopRow& row = list.rows[i];
        // Keys start again at the first letter on each page; TakeKey adds the page's offset back.
        // Small letters buy and capitals sell, so the two lists never share a key.
        const char key = static_cast<char>((goods ? 'a' : 'A') + (i - first));
        const std::string name = row.worn ? row.name + " (worn)" : row.name;
        text->push_back(std::string(1, key) + " " + PadUtf8(name, nameWidth) + " " +
                        PadUtf8(goods ? Gold(row.price) : OfferText(row.price), kPriceWidth, true));
    }
}

bool InList(const ShopList& list, const std::string& reference) {
    return std::any_of(list.rows.begin(), list.rows.end(),
                       [&](const ShopRow& row) { return row.reference == reference; });
}

}  // namespace

std::string ItemCardName(const Document& card) {
    // The name is the second of the card's string fields.
    return Cp1252ToUtf8(card.FirstString(1));
}

void ReadShopGoods(const Document& document, ShopList* goods) {
    ReadRows(document, kGoodsFlags, kGoodsPrices, goods);
}

void ReadShopPack(const Document& document, ShopList* pack, std::optional<int32_t>* cash) {
    ReadRows(document, kPackFlags, kPackPrices, pack);
    *cash = document.FirstInt(kPackCash);
}

// Rounds up over the longer list: 17 rows at 8 a page give (17 + 7) / 8 = 3 pages. The result is
// never below 1, so callers may subtract 1 from it, even with empty lists or no room for rows.
size_t ShopPages(const ShopLists& lists, size_t perPage) {
    if (perPage == 0) return 1;
    const size_t most = std::max(lists.goods.rows.size(), lists.pack.rows.size());
    return std::max<size_t>(1, (most + perPage - 1) / perPage);
}

// Gives the rows each list gets, or 0 when the box does not fit. A terminal 24 rows high leaves
// (24 - 11) / 2 = 6 for each list, and the cap keeps every row reachable by a letter.
size_t ShopRowsPerPage(int width, int height) {
    const int textWidth = std::min(kMostTextWidth, width - kBoxFrameWidth);
    if (textWidth < kLeastTextWidth || height < kFixedRows + 2) return 0;
    return std::min(kShopKeyRows, static_cast<size_t>((height - kFixedRows) / 2));
}

std::vector<std::string> ShopBoxRows(const ShopLists& lists, size_t page, const std::string& note,
                                     int width, int height, size_t* perPage) {
    const size_t per = ShopRowsPerPage(width, height);
    *perPage = per;
    if (per == 0)
        return NoRoomRows("The shop does not fit this terminal; Esc leaves it.", width, height);
    const int textWidth = std::min(kMostTextWidth, width - kBoxFrameWidth);
    const size_t pages = ShopPages(lists, per);
    page = std::min(page, pages - 1);
    std::vector<std::string> text;
    text.push_back("Trade");
    text.emplace_back();
    text.push_back(PadUtf8("For sale", textWidth - kPriceWidth) +
                   PadUtf8("price", kPriceWidth, true));
    AddListRows(lists.goods, true, page, per, textWidth, &text);
    text.emplace_back();
    text.push_back(PadUtf8("Your pack: " + CashText(lists.cash), textWidth - kPriceWidth) +
                   PadUtf8("the shop pays", kPriceWidth, true));
    AddListRows(lists.pack, false, page, per, textWidth, &text);
    text.emplace_back();
    text.push_back(pages > 1 ? "page " + std::to_string(page + 1) + " of " + std::to_string(pages) +
                                   ": < and > turn it"
                             : "");
    text.push_back("a to p buy  A to P sell  Esc leaves the shop");
    // A long note (a thing of a long name) takes a second row where there is room.
    std::vector<std::string> noteRows = WrapUtf8(note, textWidth);
    if (noteRows.empty()) noteRows.emplace_back();
    // Cannot go below zero: the rows per page were chosen so that the frame, both full lists and
    // one note row fit the height. Lists shorter than the page leave more room for the note.
    const size_t room = static_cast<size_t>(height - kBoxFrameRows) - text.size();
    if (noteRows.size() > room) noteRows.resize(std::max<size_t>(room, 1));
    text.insert(text.end(), noteRows.begin(), noteRows.end());
    return FramedRows(text, textWidth);
}

// Returns true only when the box opens or closes. A repeated opening event keeps the page, the
// note and a pending deal and just asks for the lists again, and a refresh counts only while the
// box is open.
bool ConsoleShop::TakeEvent(const std::string& event) {
    if (event == kShopOn) {
        const bool opened = !open_;
        if (opened) {
            lists_ = ShopLists();
            page_ = 0;
            note_.clear();
            deal_.reset();
        }
        open_ = true;
        Ask();
        Layout();
        return opened;
    }
    if (event == kShopOff) return Close(false);
    if (event == kRefresh && open_) Ask();
    return false;
}

// Tag 0 is refused first because a request field of 0 means nothing is awaited; without that an
// untagged panel would match.
bool ConsoleShop::Awaits(int32_t tag) const {
    return tag != 0 && (tag == goodsRequest_ || tag == packRequest_ || cards_.count(tag) != 0);
}

bool ConsoleShop::TakePanel(const Document& document) {
    if (!Awaits(document.tag)) return false;
    if (const auto card = cards_.find(document.tag); card != cards_.end()) {
        const std::string name = ItemCardName(document);
        // A card without a name leaves the thing shown by its reference.
        if (!name.empty()) names_[card->second] = name;
        cards_.erase(card);
        Layout();
        return true;
    }
    if (document.tag == goodsRequest_) {
        goodsRequest_ = 0;
        ReadShopGoods(document, &lists_.goods);
    } else {
        packRequest_ = 0;
        ReadShopPack(document, &lists_.pack, &lists_.cash);
        // The deal is judged here and not on the goods' reply, because the pack's reply carries
        // both the cash and what the hero holds. NoteWearing follows, so its note wins if both
        // have something to say.
        NoteDeal();
        NoteWearing();
    }
    // Runs after the deal's note, so a fault in a list replaces it; the pack's fault replaces that
    // of the goods.
    for (const ShopList* list : {&lists_.goods, &lists_.pack}) {
        if (!list->fault.empty()) {
            note_ = (list == &lists_.goods ? "the shop's goods: " : "your pack: ") + list->fault;
        }
    }
    // Has to come before AskCards: Layout settles the page and the rows per page that decide which
    // cards are asked for.
    Layout();
    AskCards();
    return true;
}

bool ConsoleShop::TakeUnreadable(int32_t tag) {
    if (!Awaits(tag)) return false;
    // A card that cannot be read leaves its thing named by its reference.
    if (cards_.erase(tag) != 0) return true;
    const bool goods = tag == goodsRequest_;
    (goods ? goodsRequest_ : packRequest_) = 0;
    ShopList& list = goods ? lists_.goods : lists_.pack;
    list = ShopList();
    // Marks the failed list as answered, so the box stops showing it as being asked for.
    list.here = true;
    note_ = goods ? "the shop's goods could not be read" : "your pack could not be read";
    Layout();
    return true;
}

// Forgets the lists, names and awaited tags, so replies still under way are no longer accepted.
// The queued sends are kept, which lets a "tomeoff" queued here still go out.
bool ConsoleShop::Close(bool tellServer) {
    const bool wasOpen = open_;
    if (wasOpen && tellServer) sends_.push_back({0, "", "tomeoff", ""});
    open_ = false;
    goodsRequest_ = 0;
    packRequest_ = 0;
    names_.clear();
    asked_.clear();
    cards_.clear();
    lists_ = ShopLists();
    deal_.reset();
    takenOff_.reset();
    wearing_.reset();
    note_.clear();
    rows_.clear();
    return wasOpen;
}

const std::vector<std::string>& ConsoleShop::Rows() const {
    return rows_;
}

// Swapping empties the queue, so a send is handed over once.
std::vector<ShopSend> ConsoleShop::TakeSends() {
    std::vector<ShopSend> sends;
    sends.swap(sends_);
    return sends;
}

int32_t ConsoleShop::NextRequest() {
    lastRequest_ = NextRequestId(lastRequest_, kFirstShopRequest, kLastShopRequest);
    // An id come round again no longer awaits the card it was asked for (one the
    // server never answered): the reply to this request must not go to it.
    cards_.erase(lastRequest_);
    return lastRequest_;
}

// New ids replace the awaited ones, so a late reply to an earlier asking no longer matches and
// cannot overwrite newer lists.
void ConsoleShop::Ask() {
    goodsRequest_ = NextRequest();
    packRequest_ = NextRequest();
    sends_.push_back({static_cast<uint32_t>(goodsRequest_), kGoodsPanel, "", ""});
    sends_.push_back({static_cast<uint32_t>(packRequest_), kPackPanel, "", ""});
}

// Freshly read rows carry only references, so the names learned from cards are put back at every
// layout, for the visible page alone.
void ConsoleShop::NamePage() {
    for (ShopList* list : {&lists_.goods, &lists_.pack}) {
        for (ShopRow& row : PageOf(*list)) {
            if (const auto named = names_.find(row.reference); named != names_.end())
                row.name = named->second;
        }
    }
}

void ConsoleShop::AskCards() {
    for (ShopList* list : {&lists_.goods, &lists_.pack}) {
        // Only the visible page is asked for, which spares the server a request for every row.
        // Both lists share the set of asked references, so a thing found in both costs one
        // request.
        for (const ShopRow& row : PageOf(*list)) {
            // A reference asked for once is not asked for again, answered or not.
            if (!asked_.insert(row.reference).second) continue;
            const int32_t request = NextRequest();
            cards_[request] = row.reference;
            sends_.push_back({static_cast<uint32_t>(request), kItemCardPanel, "", row.reference});
        }
    }
}

// Both ends are clamped, so a page past the end gives an empty span. With 20 rows, 6 a page and
// page 3, it starts at 18 and holds 2. The span points into the list and ends with its rows.
std::span<ShopRow> ConsoleShop::PageOf(ShopList& list) const {
    const size_t first = std::min(page_ * perPage_, list.rows.size());
    return std::span<ShopRow>(list.rows).subspan(first,
                                                 std::min(perPage_, list.rows.size() - first));
}

// Works out how the last deal went, as no direct answer is read. Cash falling from 500 to 380
// after a purchase reads as "bought" for 120 gold. If the cash beforehand was unknown, finding the
// thing in the pack counts instead.
void ConsoleShop::NoteDeal() {
    if (!deal_) return;
    const Deal deal = *deal_;
    deal_.reset();
    takenOff_.reset();
    const std::string& name = deal.row.name;
    const bool cashDown = lists_.cash && deal.cash && *lists_.cash < *deal.cash;
    const bool cashUp = lists_.cash && deal.cash && *lists_.cash > *deal.cash;
    if (deal.buying) {
        if (cashDown || (!deal.cash && InList(lists_.pack, deal.row.reference))) {
            note_ = "bought " + name +
                    (cashDown ? " for " + Gold(int64_t{*deal.cash} - *lists_.cash) : "");
        } else {
            note_ = "not bought: " + name + " costs " + Gold(deal.row.price) + ", you have " +
                    CashText(lists_.cash);
        }
        return;
    }
    // A sale is told by the thing being gone from the pack; the amount is added only when the cash
    // is known to have risen.
    if (!InList(lists_.pack, deal.row.reference)) {
        note_ = "sold " + name + (cashUp ? " for " + Gold(int64_t{*lists_.cash} - *deal.cash) : "");
    } else if (deal.row.worn) {
        note_ = name + " is taken off first; choose it again to sell it, or " +
                std::string(1, kWearKey) + " to wear it again";
        // Kept so that Wearing can put this very thing back on; the next deal settled clears it.
        takenOff_ = deal.row;
    } else {
        note_ = "not sold: " + name;
    }
}

// Only moves the thing from taken off to being put on and says so; nothing is queued here. The
// next pack reply tells through NoteWearing whether it worked. With nothing taken off it does
// nothing.
void ConsoleShop::Wearing() {
    if (!takenOff_) return;
    wearing_ = takenOff_;
    takenOff_.reset();
    note_ = "putting " + wearing_->name + " on again\u2026";
    Layout();
}

void ConsoleShop::NoteWearing() {
    if (!wearing_) return;
    const std::string& reference = wearing_->reference;
    const auto row = std::find_if(lists_.pack.rows.begin(), lists_.pack.rows.end(),
                                  [&](const ShopRow& r) { return r.reference == reference; });
    // In a fight the game puts nothing on.
    note_ = row != lists_.pack.rows.end() && row->worn
                ? wearing_->name + " is worn again"
                : wearing_->name + " is not worn: nothing is put on in a fight";
    // Must stay last, since the reference and name used above live inside wearing_.
    wearing_.reset();
}

void ConsoleShop::Layout() {
    if (!open_) {
        rows_.clear();
        return;
    }
    // The rows per page come first because the page count depends on them. The page is then
    // clamped, as a refreshed list may have become shorter, and only then are the names of that
    // page filled in.
    perPage_ = ShopRowsPerPage(kScreenColumns, kScreenRows);
    page_ = std::min(page_, ShopPages(lists_, perPage_) - 1);
    NamePage();
    rows_ = ShopBoxRows(lists_, page_, note_, kScreenColumns, kScreenRows, &perPage_);
}

// Returns true when the box used the key, even if nothing came of it, and false to leave it to
// others. A command, if any, goes out through action.
bool ConsoleShop::TakeKey(const ConsoleKey& key, ConsoleKeyAction* action) {
    *action = ConsoleKeyAction();
    if (!open_) return false;
    if (key.type == ConsoleKey::Type::kEscape) {
        action->type = ConsoleKeyAction::Type::kCommand;
        action->command = "tomeoff";
        // Closes without queuing "tomeoff", because the action already carries it and it would
        // otherwise go out twice.
        Close(false);
        return true;
    }
    if (key.type != ConsoleKey::Type::kCharacter) return false;
    const int c = key.value;
    if (c == '<' || c == '>') {
        const size_t pages = ShopPages(lists_, perPage_);
        page_ = c == '<' ? (page_ == 0 ? 0 : page_ - 1) : std::min(page_ + 1, pages - 1);
        Layout();
        // The turned page may show things whose cards were not asked for yet.
        AskCards();
        return true;
    }
    const bool goods = c >= 'a' && c < 'a' + static_cast<int>(kShopKeyRows);
    const bool pack = c >= 'A' && c < 'A' + static_cast<int>(kShopKeyRows);
    if (!goods && !pack) return false;
    // A key past the page's rows does nothing.
    const size_t offset = static_cast<size_t>(c - (goods ? 'a' : 'A'));
    const ShopList& list = goods ? lists_.goods : lists_.pack;
    // With 6 rows a page, "c" on the second page (page_ 1) means index 1 * 6 + 2 = 8.
    const size_t index = page_ * perPage_ + offset;
    // The first test matters on its own: with 6 rows a page, "h" would otherwise deal in a thing
    // of the next page that is not on screen.
    if (offset >= perPage_ || index >= list.rows.size()) return true;
    const ShopRow& row = list.rows[index];
    // Stops only things the shop cannot take; a price of 1, shown as unwanted, still goes through.
    if (!goods && row.price <= 0) {
        note_ = "the shop cannot take " + row.name;
        Layout();
        return true;
    }
    action->type = ConsoleKeyAction::Type::kCommand;
    action->command = goods ? "buy" : "sell";
    action->argument = row.reference;
    // The cash is noted before the command takes effect, so that NoteDeal can compare it with the
    // next pack's. A further choice before that reply replaces this deal, and the first one's
    // outcome is then not told.
    deal_ = Deal{goods, row, lists_.cash};
    note_ = (goods ? "buying " : "selling ") + row.name + "\u2026";
    // A worn thing is only taken off, without a refresh from the server: the box
    // asks for both lists itself.
    Ask();
    Layout();
    return true;
}

}  // namespace platform::client
