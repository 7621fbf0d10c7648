/*
 * Writes a received item as one line of text. FormatReceived chooses by the item's type and hands
 * blobs to FormatBlob, which chooses by data kind; each formatter decodes the bytes first and
 * falls back to Bad when the decoder refuses them. The small Number overloads let the list
 * templates print numbers and quoted texts with the same code. Nothing is kept between calls.
 */
#include "platform/client/received_format.h"

#include <cstdio>

#include "platform/client/blob_decoders.h"
#include "platform/client/screen_decoder.h"

namespace platform::client {

namespace {

// Works byte by byte, so a UTF-8 letter of two bytes becomes two \xNN groups. A quote is escaped
// only when quoted is set, since without surrounding quotes it can't end the text early.
std::string Escape(const std::string& text, bool quoted) {
    std::string out;
    // The bytes are read as unsigned: with a signed char, 0xe9 would be negative and print with
    // more than two hex digits.
    for (unsigned char ch : text) {
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += quoted ? "\\\"" : "\"";
                break;
            default:
                if (ch < 32 || ch >= 127) {
                    // Room for the backslash, the x, two digits and the closing 0.
                    char hex[5];
                    std::snprintf(hex, sizeof(hex), "\\x%02x", ch);
                    out += hex;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    return out;
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

std::string Number(int32_t value) {
    return std::to_string(value);
}

// Six significant digits at most, without trailing zeros: 0.5 prints as 0.5, and 1234567 as
// 1.23457e+06. Values that differ only beyond that print alike.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// This overload is what makes List put texts in quotes, so a blank inside a text can't be taken
// for the gap between two values.
std::string Number(const std::string& text) {
    return QuoteText(text);
}

// "[a b c]"
template <typename T>
std::string List(const std::vector<T>& values) {
    // An empty list prints as "[]", so its place in the line is kept.
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ' ';
        out += Number(values[i]);
    }
    return out + "]";
}

// As List, but without brackets; the caller adds them where a group needs marking.
template <typename T, size_t N>
std::string Values(const std::array<T, N>& values) {
    std::string out;
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) out += ' ';
        out += Number(values[i]);
    }
    return out;
}

// "[a b] [c]": one list per field of a document section.
template <typename T>
std::string Section(const std::vector<std::vector<T>>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ' ';
        out += List(fields[i]);
    }
    return out;
}

// The two integers are widened to int64_t so that the call fits one Number overload exactly.
std::string Record(const EditorRecord& r) {
    return Number(int64_t{r.first}) + " " + Number(int64_t{r.second}) + " " + Values(r.vectors[0]) +
           " " + Values(r.vectors[1]) + " " + Values(r.vectors[2]);
}

// Gives the kind and the byte count, which still help to tell which blob was refused when none of
// its fields can be read.
std::string Bad(const Blob& blob) {
    return "bad data " + Number(int64_t{blob.kind}) + " " + Number(int64_t(blob.bytes.size()));
}

std::string FormatDocument(const Blob& blob) {
    Document d;
    if (!DecodeDocument(blob.bytes, &d)) return Bad(blob);
    std::string out = "data 2 " + Number(d.tag) + " " + Number(int64_t(blob.bytes.size()));
    // The three sections always have their bars, so a reader can tell them apart by position: ints
    // 1 and 2 in one field, no floats and the text a give | [1 2] | | ["a"] after the head.
    for (const std::string& section : {Section(d.ints), Section(d.floats), Section(d.strings)}) {
        out += section.empty() ? " |" : " | " + section;
    }
    return out;
}

std::string FormatCommand(const Blob& blob) {
    Command c;
    if (!DecodeCommand(blob.bytes, &c)) return Bad(blob);
    // Each record has its own brackets inside the outer pair: two records of 1 2 and 3 4 would
    // read [[1 2] [3 4]], and none reads [].
    std::string records = "[";
    for (size_t i = 0; i < c.records.size(); ++i) {
        if (i > 0) records += ' ';
        records += "[" + Values(c.records[i]) + "]";
    }
    records += "]";
    return "command " + Number(int64_t{c.code}) + " strings " + List(c.strings) + " records " +
           records + " floats " + List(c.floats) + " atoms " + List(c.atoms) + " ints " +
           List(c.ints);
}

std::string FormatText(const Blob& blob) {
    TextMessage m;
    if (!DecodeTextMessage(blob.bytes, &m)) return Bad(blob);
    // Neither part is quoted here, so a quote in the text stands as it is, while line breaks are
    // still escaped.
    return "text " + EscapeText(m.messageClass) + " " + EscapeText(m.text);
}

std::string FormatVisual(const Blob& blob) {
    Visual v;
    if (!DecodeVisual(blob.bytes, &v)) return Bad(blob);
    // Created and changed visuals share one layout, so the blob's kind alone decides the word.
    return std::string("visual ") + (blob.kind == kKindVisualCreated ? "created " : "changed ") +
           Number(int64_t{v.id}) + " " + Number(int64_t{v.flags}) + " " + QuoteText(v.name) + " " +
           QuoteText(v.spot) + " position " + Values(v.position) + " axes " + Values(v.axisX) +
           " " + Values(v.axisY) + " " + Values(v.axisZ) + " scale " + Number(v.scale) +
           " duration " + Number(v.duration) + " intensity " + Number(v.intensity) + " density " +
           Number(v.density);
}

std::string FormatEditor(const Blob& blob) {
    switch (blob.kind) {
        case kKindEditorRecords: {
            std::vector<EditorRecord> records;
            if (!DecodeEditorRecords(blob.bytes, &records)) return Bad(blob);
            std::string out = "editor records " + Number(int64_t(records.size()));
            for (const EditorRecord& r : records)
                out += " [" + Record(r) + "]";
            return out;
        }
        case kKindEditorReset:
            // A reset carries no data; even one byte makes it bad.
            return blob.bytes.empty() ? "editor reset" : Bad(blob);
        case kKindEditorValue: {
            int32_t value = 0;
            if (!DecodeInt(blob.bytes, &value)) return Bad(blob);
            return "editor value " + Number(int64_t{value});
        }
        case kKindEditorValues: {
            std::vector<int32_t> values;
            if (!DecodeInts(blob.bytes, &values)) return Bad(blob);
            std::string out = "editor values";
            for (int32_t v : values)
                out += " " + Number(int64_t{v});
            return out;
        }
        // FormatBlob sends two more kinds here, the single record and the pick. Both hold one
        // EditorRecord and differ in the leading words.
        default: {
            EditorRecord r;
            if (!DecodeEditorRecord(blob.bytes, &r)) return Bad(blob);
            return std::string(blob.kind == kKindEditorPick ? "editor pick " : "editor record ") +
                   Record(r);
        }
    }
}

// Kinds without a form of their own get the plain line at the end, with kind and size, so an
// unknown kind is still seen.
std::string FormatBlob(const Blob& blob) {
    switch (blob.kind) {
        case kKindDocument:
            return FormatDocument(blob);
        case kKindCommand:
            return FormatCommand(blob);
        case kKindTextMessage:
            return FormatText(blob);
        case kKindVisualCreated:
        case kKindVisualChanged:
            return FormatVisual(blob);
        case kKindVisualReleased: {
            int32_t id = 0;
            if (!DecodeInt(blob.bytes, &id)) return Bad(blob);
            return "visual released " + Number(int64_t{id});
        }
        case kKindEditorRecords:
        case kKindEditorReset:
        case kKindEditorValue:
        case kKindEditorRecord:
        case kKindEditorValues:
        case kKindEditorPick:
            return FormatEditor(blob);
        // The screen is decoded only to check it. A good one leaves the switch for the plain line,
        // and its cells are not printed here.
        case kKindConsoleScreen: {
            Screen screen;
            if (!DecodeScreen(blob.bytes, &screen)) return Bad(blob);
            break;
        }
        default:
            break;
    }
    return "data " + Number(int64_t{blob.kind}) + " " + Number(int64_t(blob.bytes.size()));
}

}  // namespace

std::string QuoteText(const std::string& text) {
    return "\"" + Escape(text, true) + "\"";
}

std::string EscapeText(const std::string& text) {
    return Escape(text, false);
}

std::string FormatReceived(const Received& received) {
    switch (received.type) {
        case Received::Type::kEvent: {
            const Event& e = received.event;
            return "event " + Number(int64_t{e.type}) + " " + Number(int64_t{e.a}) + " " +
                   Number(int64_t{e.b}) + " " + Number(int64_t{e.c});
        }
        case Received::Type::kBlob:
            return FormatBlob(received.blob);
        case Received::Type::kOther:
            return "message " + Number(int64_t{received.id}) + " " + Number(int64_t(received.size));
        case Received::Type::kBadMessage:
            return "bad message " + Number(int64_t{received.id}) + " " +
                   Number(int64_t(received.size));
        case Received::Type::kTooLarge:
            // The dropped blob has no bytes to count, so the kind stands alone.
            return "bad data " + Number(int64_t{received.blob.kind}) + " too large";
    }
    // Reached only if type holds a value outside the enumeration.
    return std::string();
}

}  // namespace platform::client
