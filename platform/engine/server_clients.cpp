/*
 * Keeps the state of each client, walks connected clients from world to world and queues a copy of
 * each sent message until it is taken. ConnectClient and DisconnectClient wrap the plain add and
 * remove with the shell's calls, inside a callback bracket. Moves wait in pendingMoves_, which
 * RunPendingClientMoves drains, taking a client out of its old world before it enters the new one.
 * Look-ups by id add no entry for an unknown client.
 */
#include "platform/engine/server.h"

#include <utility>
#include <vector>

// Clients and the messages queued for them.

namespace platform::engine {

EngineClient Server::AddClient() {
    // Ids count up from 1, which leaves 0 free to mean every client in SendToClient and no client
    // in GetClientID.
    EngineClient client = nextClient_++;
    clients_[client] = ClientState();
    return client;
}

void Server::RemoveClient(EngineClient client) {
    clients_.erase(client);
    // A round of moves under way holds its own list, which this does not reach;
    // RunPendingClientMoves looks each client up again for that case.
    std::erase(pendingMoves_, client);
}

EngineClient Server::ConnectClient() {
    EngineClient client = AddClient();
    // Set before the shell is told, since RunPendingClientMoves skips clients that are not
    // connected.
    clients_[client].connected = true;
    BeginCallbacks();
    if (IServerShell* shell = Shell()) shell->OnAddClient(client);
    EndCallbacks();
    return client;
}

void Server::DisconnectClient(EngineClient client) {
    auto it = clients_.find(client);
    if (it == clients_.end()) return;
    std::erase(pendingMoves_, client);
    BeginCallbacks();
    IServerShell* shell = Shell();
    if (it->second.inWorld) {
        // Cleared before the call, so IsClientInWorld already answers false inside
        // OnClientExitWorld.
        it->second.inWorld = false;
        if (shell != nullptr) shell->OnClientExitWorld(client);
    }
    if (it->second.connected && shell != nullptr) shell->OnRemoveClient(client);
    // The shell may have started a world meanwhile; this client no longer follows.
    RemoveClient(client);
    EndCallbacks();
}

bool Server::IsClientInWorld(EngineClient client) const {
    auto it = clients_.find(client);
    return it != clients_.end() && it->second.inWorld;
}

void Server::RunPendingClientMoves() {
    // A nested call returns at once; the loop already running picks up what was queued meanwhile.
    if (runningMoves_ || callbackDepth_ != 0) return;
    runningMoves_ = true;
    for (int round = 0; round < kMaxMoveRounds && !pendingMoves_.empty(); ++round) {
        // Emptying the list first sends moves queued by the callbacks to the next round. If every
        // entry starts another world, eight rounds run and the ninth list is dropped below.
        std::vector<EngineClient> moves = std::exchange(pendingMoves_, {});
        for (EngineClient client : moves) {
            IServerShell* shell = Shell();
            auto it = clients_.find(client);
            if (it == clients_.end() || !it->second.connected) continue;
            // The depth is raised directly, so removals the shell asks for wait for the explicit
            // FlushRemovals after the call.
            ++callbackDepth_;
            if (it->second.inWorld) {
                it->second.inWorld = false;
                if (shell != nullptr) shell->OnClientExitWorld(client);
            }
            --callbackDepth_;
            FlushRemovals();
            // The exit may have removed the client (it cannot, through the interface the
            // module has, but the engine's own state is looked up again to be safe).
            it = clients_.find(client);
            if (it == clients_.end()) continue;
            ++callbackDepth_;
            it->second.inWorld = true;
            if (shell != nullptr) shell->OnClientEnterWorld(client, nullptr, 0);
            --callbackDepth_;
            FlushRemovals();
            if (worldEntryListener_) worldEntryListener_(client);
        }
    }
    if (!pendingMoves_.empty()) {
        CPrint("RunWorld: clients keep moving between worlds; the moves stop here");
        pendingMoves_.clear();
    }
    runningMoves_ = false;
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
    // Size counts bits, so a partial byte is rounded up: 13 bits give (13 + 7) / 8 = 2 bytes.
    copy.bytes.resize((copy.bitCount + 7) / 8);
    // The whole message is copied from its start, then the caller's read position is put back.
    uint32_t position = message->Tell();
    message->Seek(0);
    message->ReadData(copy.bytes.data(), copy.bitCount);
    message->Seek(position);
    // Client 0 queues a copy for each client; with no clients that still answers kEngineOk.
    for (auto& [id, state] : clients_) {
        if (client != 0 && id != client) continue;
        copy.client = id;
        state.messages.push_back(copy);
    }
    return kEngineOk;
}

const std::vector<ClientMessage>& Server::ClientMessages(EngineClient client) const {
    // Static, so the reference returned for an unknown client stays valid.
    static const std::vector<ClientMessage> kNone;
    auto it = clients_.find(client);
    return it != clients_.end() ? it->second.messages : kNone;
}

std::vector<ClientMessage> Server::TakeClientMessages(EngineClient client) {
    auto it = clients_.find(client);
    if (it == clients_.end()) return {};
    // Leaves an empty queue behind, so a message is handed over once.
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
    auto it = clients_.find(client);
    if (it == clients_.end() || ping == nullptr) return kEngineNotFound;
    *ping = it->second.ping;
    return kEngineOk;
}

void Server::SetClientPing(EngineClient client, float ping) {
    auto it = clients_.find(client);
    if (it != clients_.end()) it->second.ping = ping;
}

EngineHandle Server::ClientViewObject(EngineClient client) const {
    auto it = clients_.find(client);
    return it != clients_.end() ? it->second.viewObject : 0;
}

uint32_t Server::SetClientViewObject(EngineClient client, EngineHandle object) {
    auto it = clients_.find(client);
    if (it == clients_.end()) return kEngineNotFound;
    it->second.viewObject = object;
    return kEngineOk;
}

}  // namespace platform::engine
