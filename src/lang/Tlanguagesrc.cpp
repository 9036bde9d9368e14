/*
 * Defines the global catalogue, which is empty until a table is assigned.
 */
#include "lang/Tlanguagesrc.h"

TStringRes stringRes;
