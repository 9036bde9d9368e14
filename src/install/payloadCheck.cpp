/*
 * Keeps its place as entry, offset and running CRC-32, so each step resumes where the last one's
 * byte budget ran out.
 */
#include "install/payloadCheck.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>

#include "payload/payload.h"

bool TPayloadCheck::step(size_t bytes) {
    while (intact_ && entry_ < count_ && bytes > 0) {
        const TPayloadEntry& e = entries_[entry_];
        if (offset_ == 0) {
            // Settled before any byte is read: the casts of size below need it non-negative.
            if (e.end - e.data != e.size || e.size < 0) {
                intact_ = false;
                break;
            }
            crc_ = crc32(0L, Z_NULL, 0);
        }
        // crc32 takes at most a uInt at a time; a piece is far smaller.
        const size_t piece = std::min({bytes, static_cast<size_t>(e.size) - offset_, size_t(1) << 30});
        crc_ = crc32(crc_, e.data + offset_, static_cast<uInt>(piece));
        offset_ += piece;
        // With steps of 65536, a stream of 100000 bytes takes 34464 from the second; the other
        // 31072 go to the next entry.
        bytes -= piece;
        // An empty stream gets here with a piece of 0, so the loop still advances.
        if (offset_ == static_cast<size_t>(e.size)) {
            if (crc_ != e.crc) intact_ = false;
            ++entry_;
            offset_ = 0;
        }
    }
    return !intact_ || entry_ == count_;
}

bool TPayloadCheck::finish() {
    while (!step(static_cast<size_t>(-1))) {
    }
    return intact_;
}

TPayloadCheck& payloadCheck() {
    static TPayloadCheck check(payloadEntries, std::size(payloadEntries));
    return check;
}
