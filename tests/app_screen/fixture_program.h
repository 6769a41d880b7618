// The program on the in-memory kernel with the flows' fixture MIB
// (tests/support/fixture.mib), in the test's own process (screen_flow.h reads
// its screen), and the kernel's writes as the terminal tests' write log shows
// them.
#pragma once

#include <string>

#include "tests/app_screen/screen_flow.h"

namespace app_screen {

// Loads the fixture MIB and makes the screen `cols` wide and `lines` high.
void prepare_fixture(int cols = 100, int lines = 30);

// Every write that reached the kernel, accepted or refused, one line each:
// "<OID components joined by '.'> <bytes as hex>".
std::string write_log();

// After the first size probe of `name`, its value becomes three times as long
// (a string repeated, still ending in one NUL): the read that follows finds
// more than twice the probed size.
void grow_after_probe(const std::string &name);

} // namespace app_screen
