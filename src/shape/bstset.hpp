// bstset itself: src/solution.cpp compiled in without its main, so that
// bstset-shape reads the lines, extracts the operands and changes the tree
// by exactly the code that bstset runs.
#pragma once

#ifndef BSTSET_NO_MAIN
#define BSTSET_NO_MAIN
#endif

#include "../solution.cpp"  // NOLINT(bugprone-suspicious-include): bstset is one file
