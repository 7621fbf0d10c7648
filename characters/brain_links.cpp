/*
 * Creates the one shared set of links on first use.
 */
#include "characters/brain_links.h"

#include "characters/combat_brain.h"

BrainLinks& GetBrainLinks() {
    static BrainLinks links;
    return links;
}
