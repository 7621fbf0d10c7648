#include "interface/record.h"

#include "shell/game/session.h"
#include "shell/message.h"
