#include "interface/record.h"
#include "helper.h"
