#pragma once
#include "foundation/name.h"
