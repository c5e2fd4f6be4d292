// The value forms as both directions of the codec know them: the universal
// tag of each QZcASN1UnivType form, and the checks of a time's fields.
#pragma once

#include <cstdint>
#include <string>

#include "qzcrecords.h"

namespace qzcmapi {

// The universal tag number of a QZcASN1UnivType form, -1 outside the table.
int univTag(int form);
// The form of a universal tag number, -1 when no form has it.
int univForm(uint32_t tag);
// True for the forms whose member is the string.
bool univIsString(int form);

// The time's text: UTCTime (utc true) or GeneralizedTime; false when a field
// is out of its range or the form cannot hold it.
bool timeText(const QZcGenTime& t, bool utcTime, std::string* out);
// The time of a text; false when it is not one of the form.
bool parseTime(const char* s, size_t n, bool utcTime, QZcGenTime* out);

// REAL contents (X.690 8.5): binary base 2 for finite non-zero values.
std::string realContent(double v);
bool parseReal(const uint8_t* c, size_t n, double* out);

}  // namespace qzcmapi
