/*
 * Replaces the whole global catalogue with one that holds message 9 alone, dropping earlier
 * entries.
 */
#include "lang/Stringressrc.h"

void fillStringRes() { fillStringResFor(GetSystemDefaultLCID()); }

void fillStringResFor(LCID lcid) {
    TStringRes english, german;
    english[9] = L"I agree";
    german[9] = L"Ich stimme der Lizenzvereinbarung zu";
    stringRes = (lcid == 0x0407) ? german : english;
}
