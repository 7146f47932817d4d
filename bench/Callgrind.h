// Callgrind's client requests where valgrind's headers are installed; where
// they are not, statements that do nothing, so `if (x) CALLGRIND_...;` still
// has a body.
#pragma once

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION do {} while (0)
#define CALLGRIND_STOP_INSTRUMENTATION do {} while (0)
#define CALLGRIND_TOGGLE_COLLECT do {} while (0)
#endif
