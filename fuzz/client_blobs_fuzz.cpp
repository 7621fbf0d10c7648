// The client's decoders of whole blobs: the first two bytes pick the data kind
// (little-endian: console screen 1, UI document 2, command 3, text message 4,
// visual instances 10 to 12, the editor's lists 1000 to 1005), the rest is the blob,
// decoded and printed as the script client prints it; a document is also read as
// the dialog panel and laid out as the console's dialog box, and read as a page of
// the tome and laid out as its box; and the console's view takes the blob.

#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/client/blob_decoders.h"
#include "platform/client/console_dialog.h"
#include "platform/client/console_tome.h"
#include "platform/client/console_view.h"
#include "platform/client/game_client.h"
#include "platform/client/received_format.h"
#include "platform/client/screen_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes || size < 2) return 0;
    platform::client::Received item;
    item.type = platform::client::Received::Type::kBlob;
    item.blob.kind = static_cast<uint32_t>(data[0] | (data[1] << 8));
    item.blob.bytes.assign(data + 2, data + size);
    (void)platform::client::FormatReceived(item);
    if (item.blob.kind == platform::client::kKindConsoleScreen) {
        platform::client::Screen screen;
        if (platform::client::DecodeScreen(item.blob.bytes, &screen))
            (void)platform::client::ScreenText(screen);
    }
    platform::client::Document document;
    platform::client::DialogPanel panel;
    std::string error;
    if (item.blob.kind == platform::client::kKindDocument &&
        platform::client::DecodeDocument(item.blob.bytes, &document) &&
        platform::client::ReadDialogPanel(document, &panel, &error)) {
        for (const bool closing : {false, true})
            (void)platform::client::DialogBoxRows(panel, closing, 120, 52);
        (void)platform::client::DialogBoxRows(panel, false, 24, 8);
    }
    if (item.blob.kind == platform::client::kKindDocument &&
        platform::client::DecodeDocument(item.blob.bytes, &document)) {
        const platform::client::TomePage page = platform::client::ReadTomePage(document);
        for (int scroll : {0, 3, 1 << 30})
            (void)platform::client::TomeBoxRows(page, "", &scroll, 120, 52);
        int scroll = 1;
        (void)platform::client::TomeBoxRows(page, "12", &scroll, 24, 8);
    }
    // The console's view takes every blob (the HUD's documents, the belt's among
    // them, as their tags say) and shows its status line, with the belt and without.
    platform::client::ConsoleView view;
    std::ostringstream errors;
    (void)view.Take(item, errors);
    (void)view.StatusLine(120);
    view.ShowBelt();
    (void)view.StatusLine(40);
    return 0;
}
