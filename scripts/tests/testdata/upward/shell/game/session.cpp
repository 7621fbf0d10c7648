#include "shell/game/session.h"

#include "shell/message.h"
