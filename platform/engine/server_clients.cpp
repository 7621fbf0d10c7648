#include "platform/engine/server.h"

#include <utility>

// Clients and the messages queued for them.

namespace platform::engine {

EngineClient Server::AddClient() {
    EngineClient client = nextClient_++;
    clients_[client] = ClientState();
    return client;
}

void Server::RemoveClient(EngineClient client) {
    clients_.erase(client);
}

bool Server::HasClient(EngineClient client) const {
    return clients_.count(client) != 0;
}

uint32_t Server::SendToClient(ILTMessageRead* message, EngineClient client, uint32_t flags) {
    if (message == nullptr) return kEngineInvalidParams;
    if (client != 0 && !HasClient(client)) return kEngineNotFound;
    ClientMessage copy;
    copy.guaranteed = (flags & kMessageGuaranteed) != 0;
    copy.bitCount = message->Size();
    copy.bytes.resize((copy.bitCount + 7) / 8);
    uint32_t position = message->Tell();
    message->Seek(0);
    message->ReadData(copy.bytes.data(), copy.bitCount);
    message->Seek(position);
    for (auto& [id, state] : clients_) {
        if (client != 0 && id != client) continue;
        copy.client = id;
        state.messages.push_back(copy);
    }
    return kEngineOk;
}

const std::vector<ClientMessage>& Server::ClientMessages(EngineClient client) const {
    static const std::vector<ClientMessage> kNone;
    auto it = clients_.find(client);
    return it != clients_.end() ? it->second.messages : kNone;
}

std::vector<ClientMessage> Server::TakeClientMessages(EngineClient client) {
    auto it = clients_.find(client);
    if (it == clients_.end()) return {};
    return std::exchange(it->second.messages, {});
}

uint32_t Server::GetClientID(EngineClient client) {
    return HasClient(client) ? client : 0;
}

void Server::SetClientUserData(EngineClient client, void* data) {
    auto it = clients_.find(client);
    if (it != clients_.end()) it->second.userData = data;
}

void* Server::GetClientUserData(EngineClient client) {
    auto it = clients_.find(client);
    return it != clients_.end() ? it->second.userData : nullptr;
}

uint32_t Server::GetClientPing(EngineClient client, float* ping) {
    if (!HasClient(client) || ping == nullptr) return kEngineNotFound;
    *ping = 0.0f;
    return kEngineOk;
}

uint32_t Server::SetClientViewObject(EngineClient client, EngineHandle object) {
    auto it = clients_.find(client);
    if (it == clients_.end()) return kEngineNotFound;
    it->second.viewObject = object;
    return kEngineOk;
}

}  // namespace platform::engine
