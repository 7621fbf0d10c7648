#pragma once
// The rules' formulas for skills, harvesting and the monsters held in the
// scythe's gems, each reading the rules constants by name.

#include <cstdint>

class DbCharacter;

// The game ticks a dead monster held in a gem waits before it comes back:
// trunc(LevelCostResurrection x the monster's Level), held within the int32
// range (0 for a NaN product).
int32_t GetResurrectionCost(const DbCharacter& monster);
