// The check of the payload's streams against the lengths and CRC-32s that the
// build recorded (see payloadIntact), done a piece at a time: the wizard does
// it while its user reads the licence, in the message loop's idle time, and
// the run finishes whatever is left before its first write.
#pragma once
#include <cstddef>

struct TPayloadEntry;

class TPayloadCheck {
public:
    TPayloadCheck(const TPayloadEntry* entries, size_t count) : entries_(entries), count_(count) {}
    // Checks up to `bytes` more of the streams. True once the answer is
    // known: every stream checked, or one found damaged (the rest is then
    // not read).
    bool step(size_t bytes);
    // Checks what is left; true when every stream is intact.
    bool finish();

private:
    const TPayloadEntry* entries_;
    size_t count_;
    size_t entry_ = 0;   // the stream being checked
    size_t offset_ = 0;  // how far into it
    unsigned long crc_ = 0;
    bool intact_ = true;
};

// What a piece of idle time checks: small enough for the window to answer
// its user at once, under emulation too.
constexpr size_t kPayloadCheckPiece = 64 * 1024;

// The check of the program's own payload, one for the process: payloadIntact
// answers from it, so the streams are read once, whoever asks first.
TPayloadCheck& payloadCheck();
