/*
 * Finds messages by binary search, relying on the sort order that operator[] keeps when it
 * inserts.
 */
#include "lang/catalogue.h"

#include <algorithm>

TStringRes stringRes;

namespace {

bool before(const TStringRes::Entry& entry, int number) { return entry.first < number; }

}  // namespace

UnicodeString& TStringRes::operator[](int number) {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), number, before);
    // Inserting 5 into {3, 9} puts it before 9; references returned earlier may then dangle.
    if (at == entries_.end() || at->first != number) at = entries_.emplace(at, number, UnicodeString());
    return at->second;
}

std::size_t TStringRes::count(int number) const {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), number, before);
    return at != entries_.end() && at->first == number ? 1 : 0;
}
