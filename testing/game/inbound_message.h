#pragma once
// A message received over the bytes of a sent one, for the tests that read what
// was sent as its receiver reads it.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/bit_message.h"
#include "shell/net_message.h"

namespace test_support {

class Inbound {
public:
    explicit Inbound(const std::vector<uint8_t>& bytes,
                     platform::engine::ObjectResolver objects = {})
        : read_(platform::engine::ReadMessage::Create(
              bytes, static_cast<uint32_t>(bytes.size() * 8), std::move(objects))),
          message(read_) {}
    ~Inbound() { read_->Release(); }
    Inbound(const Inbound&) = delete;
    Inbound& operator=(const Inbound&) = delete;

private:
    platform::engine::ReadMessage* read_;

public:
    ANetMessage message;
};

}  // namespace test_support
