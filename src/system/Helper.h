// Thin, stateless services over Windows: the trace sink, special folders,
// free disk space, registry default values and number formatting.
#pragma once
#include "vcl/System.hpp"

// The trace sink of the whole program. It keeps nothing: the line is dropped
// and the level ignored.
void traceLog(UnicodeString line, int level);

// Tests watch the trace through an observer; the shipped program installs
// none, so the sink stays silent there.
using TraceObserver = void (*)(const UnicodeString& line);
void setTraceObserver(TraceObserver observer);
