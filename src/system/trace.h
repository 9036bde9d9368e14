// The trace sink of the whole program, and the number text its lines use.
#pragma once
#include "vcl/System.hpp"

// It keeps nothing: the line is dropped and the level ignored. Only the
// files built with their trace points (ARVEX_TRACE_POINTS) may write lines;
// where it is 0, nobody could watch them, so they are not even made.
#if defined(ARVEX_TRACE_POINTS) && ARVEX_TRACE_POINTS
void traceLog(UnicodeString line, int level);
#elif defined(ARVEX_TRACE_POINTS)
#define traceLog(line, level) ((void)0)
#endif
#ifdef ARVEX_TRACE_POINTS
// For code that only gathers what a trace line says.
constexpr bool tracePointsBuilt = ARVEX_TRACE_POINTS;
#endif

// Tests watch the trace through an observer; the shipped program installs
// none, so the sink stays silent there.
using TraceObserver = void (*)(const UnicodeString& line);
void setTraceObserver(TraceObserver observer);

// Decimal text of `value` taken as a 32-bit unsigned number ("%lu"), as used
// for Windows error codes: -1 gives 4294967295.
UnicodeString formatUnsigned(int value);
