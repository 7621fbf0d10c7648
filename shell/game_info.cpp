/*
 * Keeps one shared game record and derives its server flag from the mode.
 */
#include "shell/game_info.h"

#include "platform/engine/api/engine_types.h"

void AGameInfo::SetFromGameInfo(const EngineGameInfo& info) {
    mode_ = info.mode;
    server_ = (mode_ == kModeServer);
}

AGameInfo& GlobalGameInfo() {
    static AGameInfo info;
    return info;
}
