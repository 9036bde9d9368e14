#include "system/trace.h"

#include <cstdint>
#include <cwchar>

namespace {

TraceObserver traceObserver = nullptr;

}  // namespace

void setTraceObserver(TraceObserver observer) { traceObserver = observer; }

void traceLog(UnicodeString line, int level) {
    (void)level;
    if (traceObserver) traceObserver(line);
}

UnicodeString formatUnsigned(int value) {
    wchar_t text[16];
    // The C runtime's own formatter: the standard name would pull in MinGW's
    // replacement printf, about 25 KB.
    _snwprintf(text, 16, L"%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(value)));
    return text;
}
