// Checks of what a user may not do mean nothing to root, who reads and
// writes anywhere: as root, the running test is run again in a process of
// its own as an ordinary user (nobody, through setpriv).
#pragma once

// True when it ran the current test so, its result recorded as this one's:
// the caller then returns. False for an ordinary user, who runs the test on.
bool RanAsOrdinaryUser();
