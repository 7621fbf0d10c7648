#pragma once
// AGameInfo: the module's record of how the engine runs the game. The server shell
// fills it from the engine's game info before each world starts; the node proxies,
// the joint nodes and the scene classes read the server flag, and the shell skips the
// object data transfer while it is set.

#include <cstdint>

struct EngineGameInfo;

class AGameInfo {
public:
    // The game server runs the game (the engine's mode 2) and single player (mode 1).
    static constexpr int32_t kModeServer = 2;
    static constexpr int32_t kModeSinglePlayer = 1;

    constexpr AGameInfo() = default;
    virtual ~AGameInfo() = default;

    // Sets the mode only; the server flag stays as it was.
    virtual void SetMode(int32_t mode) { mode_ = mode; }
    virtual int32_t GetMode() const { return mode_; }
    virtual bool IsServer() const { return server_; }
    // Takes the mode from the engine's record; the server flag is (mode == 2).
    virtual void SetFromGameInfo(const EngineGameInfo& info);

    // Single player as the shell logs it: mode 1.
    bool IsSinglePlayer() const { return mode_ == kModeSinglePlayer; }

private:
    int32_t mode_ = kModeServer;
    bool server_ = true;
};

// The module's one game-info object; it starts in mode 2 with the server flag set.
AGameInfo& GlobalGameInfo();
