/*
 * Hands each trace line to the one installed observer, or drops it when there is none, and formats
 * error codes as unsigned text.
 */
#include "system/trace.h"

#include <cstdint>

#include "vcl/SysUtils.hpp"

namespace {

TraceObserver traceObserver = nullptr;

}  // namespace

void setTraceObserver(TraceObserver observer) { traceObserver = observer; }

#if ARVEX_TRACE_POINTS
void traceLog(UnicodeString line, int level) {
    (void)level;
    if (traceObserver) traceObserver(line);
}
#endif

UnicodeString formatUnsigned(int value) { return UIntToStr(static_cast<std::uint32_t>(value)); }
