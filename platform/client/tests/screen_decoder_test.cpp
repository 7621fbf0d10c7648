/*
 * Checks that a console screen's bytes decode into 52 rows of 120 cells, and that malformed ones
 * are refused without touching the screen already held. The helpers build a blob run by run and
 * put its length in front; the refusal test then damages a good blob in one place per case. The
 * last test sends a larger screen through the chunk assembler first, so both steps are covered
 * together.
 */
#include "platform/client/screen_decoder.h"

#include <gtest/gtest.h>

#include "platform/client/chunk_assembler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::client::Blob;
using platform::client::ChunkAssembler;
using platform::client::DataChunk;
using platform::client::DecodeScreen;
using platform::client::Screen;
using platform::client::ScreenColours;
using platform::client::ScreenText;

// A run is four header bytes, its characters and a closing 0, so it takes 5 bytes more than its
// text: a full row in one run is 125 bytes. The count is a single byte, so a run must stay within
// 255 characters.
void AppendRun(std::vector<uint8_t>& rows, uint8_t background, uint8_t foreground, bool endOfRow,
               const std::string& characters) {
    rows.push_back(background);
    rows.push_back(foreground);
    rows.push_back(endOfRow ? 1 : 0);
    rows.push_back(static_cast<uint8_t>(characters.size()));
    rows.insert(rows.end(), characters.begin(), characters.end());
    rows.push_back(0);
}

std::vector<uint8_t> WithLength(const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> blob(4);
    // The prefix counts only the bytes after itself: 6505 for the rows of GoodRows, in a blob of
    // 6509.
    const int32_t length = static_cast<int32_t>(rows.size());
    std::memcpy(blob.data(), &length, 4);
    blob.insert(blob.end(), rows.begin(), rows.end());
    return blob;
}

// 52 rows; row 0 in two runs (60 "a" in 3/1, 60 "b" in 1/2), the rest blank.
std::vector<uint8_t> GoodRows() {
    std::vector<uint8_t> rows;
    AppendRun(rows, 3, 1, false, std::string(60, 'a'));
    AppendRun(rows, 1, 2, true, std::string(60, 'b'));
    for (int row = 1; row < 52; ++row)
        AppendRun(rows, 0, 0, true, std::string(120, ' '));
    return rows;
}

TEST(ScreenDecoder, DecodesRunsIntoCellsAndText) {
    Screen screen;
    std::string error;
    ASSERT_TRUE(DecodeScreen(WithLength(GoodRows()), &screen, &error)) << error;
    EXPECT_EQ(screen.cells[0][0].character, 'a');
    EXPECT_EQ(screen.cells[0][59].background, 3);
    EXPECT_EQ(screen.cells[0][60].foreground, 2);
    const std::string text = ScreenText(screen);
    // Each row is 120 characters and a line feed.
    EXPECT_EQ(text.size(), 52u * 121u);
    EXPECT_EQ(text.substr(0, 121), std::string(60, 'a') + std::string(60, 'b') + "\n");
    // Colours take two characters per cell, background then foreground, so offset 118 is cell 59
    // (3/1) and offset 120 is cell 60 (1/2), the border between the two runs.
    EXPECT_EQ(ScreenColours(screen).substr(118, 4), "3112");
}

TEST(ScreenDecoder, RefusesMalformedScreensAndKeepsTheLastGoodOne) {
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
    };
    std::vector<uint8_t> good = GoodRows();
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"length only", WithLength({})});
    {
        std::vector<uint8_t> blob = WithLength(good);
        blob.pop_back();  // L larger than the payload
        cases.push_back({"truncated payload", blob});
    }
    {
        std::vector<uint8_t> blob = WithLength(good);
        blob.push_back(0);  // a byte after the 52 rows
        // The old prefix is stripped and a new one computed, so the length agrees with the payload
        // and only the extra byte can cause the refusal.
        cases.push_back(
            {"trailing byte", WithLength(std::vector<uint8_t>(blob.begin() + 4, blob.end()))});
    }
    {
        std::vector<uint8_t> rows = good;
        rows.erase(rows.end() - 125, rows.end());  // 51 rows
        cases.push_back({"51 rows", WithLength(rows)});
    }
    {
        std::vector<uint8_t> rows = good;
        // Offset 3 is the first run's character count.
        rows[3] = 0;  // a run of no characters
        cases.push_back({"empty run", WithLength(rows)});
    }
    {
        std::vector<uint8_t> rows;
        AppendRun(rows, 0, 0, true, std::string(119, ' '));  // a row of 119 cells
        // Row 0 of the good screen is two runs of 65 bytes, so its row 1 starts at offset 130.
        rows.insert(rows.end(), good.begin() + 130, good.end());
        cases.push_back({"short row", WithLength(rows)});
    }
    {
        std::vector<uint8_t> rows = good;
        rows[2] = 1;  // the first run ends the row at 60 cells
        cases.push_back({"row ended early", WithLength(rows)});
    }
    {
        std::vector<uint8_t> rows = good;
        rows[0] = 16;
        cases.push_back({"colour above 15", WithLength(rows)});
    }
    {
        std::vector<uint8_t> rows = good;
        rows[4 + 60] = 7;  // the run's closing byte
        cases.push_back({"run not closed by 0", WithLength(rows)});
    }
    {
        std::vector<uint8_t> blob = WithLength(good);
        const int32_t negative = -1;
        std::memcpy(blob.data(), &negative, 4);
        cases.push_back({"negative length", blob});
    }

    // One screen serves all the cases: a decoder that wrote cells before finding the fault would
    // change the text or colours compared after each refusal.
    Screen screen;
    ASSERT_TRUE(DecodeScreen(WithLength(good), &screen));
    const std::string before = ScreenText(screen) + ScreenColours(screen);
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeScreen(c.blob, &screen, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(ScreenText(screen) + ScreenColours(screen), before) << c.what;
    }
}

// A screen of many runs (every row alternating colours, 6,000 bytes and more) cut
// into chunks of 512 bytes, as the data channel sends it, with a text message's
// chunks between them: the assembler gives back the screen's bytes whole and the
// decoder reads them as the one screen. A screen blob cut short at its last chunk is
// refused.
TEST(ScreenDecoder, JoinsAScreenFrom512ByteChunks) {
    std::vector<uint8_t> rows;
    for (int row = 0; row < 52; ++row) {
        for (int run = 0; run < 12; ++run) {
            const bool last = run == 11;
            // Background follows the run, foreground the row, and the letter both, so a misplaced
            // piece shows up in the cells checked below. Each run is 15 bytes, which makes 9360
            // for the rows and 9364 with the prefix: 18 full chunks and one of 148.
            AppendRun(rows, static_cast<uint8_t>(run % 16), static_cast<uint8_t>(row % 16), last,
                      std::string(10, static_cast<char>('A' + (row + run) % 26)));
        }
    }
    const std::vector<uint8_t> blob = WithLength(rows);
    ASSERT_GT(blob.size(), 6u * 512u);

    ChunkAssembler assembler;
    Blob complete;
    std::vector<Blob> done;
    for (size_t at = 0; at < blob.size(); at += 512) {
        const size_t end = std::min(blob.size(), at + 512);
        DataChunk chunk{1, end == blob.size(), {blob.begin() + at, blob.begin() + end}};
        if (assembler.Add(chunk, &complete) == ChunkAssembler::Result::kComplete) {
            done.push_back(complete);
        }
        // The notice comes after the screen's third chunk, with 1536 bytes of kind 1 waiting. It
        // must complete by itself and leave them in place.
        if (at == 1024) {
            DataChunk notice{4, true, {1, 2, 3}};
            ASSERT_EQ(assembler.Add(notice, &complete), ChunkAssembler::Result::kComplete);
            EXPECT_EQ(complete.kind, 4u);
        }
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].kind, 1u);
    ASSERT_EQ(done[0].bytes, blob);
    Screen screen;
    std::string error;
    ASSERT_TRUE(DecodeScreen(done[0].bytes, &screen, &error)) << error;
    // Row 51, run 11 gives 62 % 26 = 10, the letter K.
    EXPECT_EQ(screen.cells[51][119].character, 'A' + (51 + 11) % 26);
    EXPECT_EQ(screen.cells[51][119].background, 11);
    EXPECT_EQ(screen.cells[7][25].foreground, 7);

    // The prefix still says 9360 while only 9260 bytes follow, so the refusal must name the
    // length.
    std::vector<uint8_t> cut(done[0].bytes.begin(), done[0].bytes.end() - 100);
    EXPECT_FALSE(DecodeScreen(cut, &screen, &error));
    EXPECT_NE(error.find("length"), std::string::npos) << error;
}

}  // namespace
