#include "system/Helper.h"

namespace {
TraceObserver traceObserver = nullptr;
}

void setTraceObserver(TraceObserver observer) { traceObserver = observer; }

void traceLog(UnicodeString line, int level) {
    (void)level;
    if (traceObserver) traceObserver(line);
}
