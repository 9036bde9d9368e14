// The licence agreement texts, message 0 of the English and German tables,
// in UTF-8.
#pragma once

extern const char licenceEnglish[];
extern const char licenceGerman[];
