#pragma once

#include "tests/scenarios/library_seed.h"

namespace scenario {

// Signs the seeded library in to the loopback account as at an earlier run, in step with the service's
// empty library: its sync set and sync options. The password goes in the keyring apart.
void seedSignedInToLoopbackAccount(LibrarySeed& seed);

}  // namespace scenario
