// bstset itself: src/solution.cpp compiled in without its main, so that
// bstset-shape reads the lines, extracts the operands and changes the tree
// by exactly the code that bstset runs, its index keeping the height too.
#pragma once

#ifndef BSTSET_NO_MAIN
#define BSTSET_NO_MAIN
#endif
// The trace reports the tree's height after every command.
#ifndef BSTSET_INDEX_KEEPS_HEIGHT
#define BSTSET_INDEX_KEEPS_HEIGHT 1
#endif

#include "../solution.cpp"  // NOLINT(bugprone-suspicious-include): bstset is one file
