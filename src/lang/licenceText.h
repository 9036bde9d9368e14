// The licence agreement texts, message 0 of the English and German tables.
#pragma once

extern const wchar_t licenceEnglish[];
extern const wchar_t licenceGerman[];
