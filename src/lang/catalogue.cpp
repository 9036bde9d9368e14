#include "lang/catalogue.h"

TStringRes stringRes;
