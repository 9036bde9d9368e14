// The licence agreement texts, msgLicence of the English and German tables,
// in UTF-8.
#pragma once

extern const char licenceEnglish[];
extern const char licenceGerman[];
