#pragma once
#include "foundation/name.h"
#include "interface/record.h"
