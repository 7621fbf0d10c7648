#include "interface/record.h"

#include "shell/message.h"
