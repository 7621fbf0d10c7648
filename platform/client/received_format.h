#pragma once
// The one-line text form of what the client received, as the script client prints it
// (the forms are listed in platform/client/README.md). Texts are escaped so that a
// line never breaks: a backslash, a quote inside quotes, and bytes below 32 or from
// 127 up are written as \\, \", \n, \t, \r or \xNN.

#include <string>

#include "platform/client/game_client.h"

namespace platform::client {

std::string FormatReceived(const Received& received);
// A text in double quotes, escaped.
std::string QuoteText(const std::string& text);
// The text escaped, without quotes.
std::string EscapeText(const std::string& text);

}  // namespace platform::client
