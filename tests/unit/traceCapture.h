// Collects the program's trace lines for one scope.
#pragma once
#include <string>
#include <vector>

#include "system/trace.h"

// Sets a static trace observer for the object's lifetime; its store is shared by all instances, so
// a nested capture empties the outer one's lines and ends its collecting.
class TraceCapture {
public:
    TraceCapture() {
        // The static store outlives each capture, so lines left by an earlier one are dropped
        // first.
        lines().clear();
        setTraceObserver(&TraceCapture::append);
    }
    ~TraceCapture() { setTraceObserver(nullptr); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::wstring>& get() const { return lines(); }
    void clear() { lines().clear(); }

    // The lines joined with " | " for readable failure messages.
    std::wstring joined() const {
        std::wstring out;
        for (const auto& l : lines()) out += (out.empty() ? L"" : L" | ") + l;
        return out;
    }

private:
    static std::vector<std::wstring>& lines() {
        static std::vector<std::wstring> store;
        return store;
    }
    static void append(const UnicodeString& line) { lines().push_back(line); }
};
