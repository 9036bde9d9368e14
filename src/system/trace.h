// The trace sink of the whole program, and the number text its lines use.
#pragma once
#include "vcl/System.hpp"

// It keeps nothing: the line is dropped and the level ignored.
void traceLog(UnicodeString line, int level);

// Tests watch the trace through an observer; the shipped program installs
// none, so the sink stays silent there.
using TraceObserver = void (*)(const UnicodeString& line);
void setTraceObserver(TraceObserver observer);

// Decimal text of `value` taken as a 32-bit unsigned number ("%lu"), as used
// for Windows error codes: -1 gives 4294967295.
UnicodeString formatUnsigned(int value);
