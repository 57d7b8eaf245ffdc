// Editing of numbers into report fields.
#pragma once

#include <cstdint>
#include <string>

namespace frame {

// Significant digits a stored real contributes to a field.
constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 16;

// Iw.m: appends w columns to `out`.
void editInteger(std::string& out, std::int32_t value, int w, int m = 1);

// Fw.d: appends w columns to `out`.  The exact decimal value of `value` is
// rounded half up at the d-th decimal, keeping at most `significant` digits;
// no zero before the point; asterisks when it does not fit or is not finite.
void editFixed(std::string& out, double value, int significant, int w, int d);

// The two ways editFixed works out a field, held to the same fields by a
// test.  By integer arithmetic on the value's bits scaled by 10^d, for a
// value of at most `significant` digits (up to 16) before the d-th decimal,
// d up to 18 (false, nothing appended, for any other value or field):
bool editFixedScaled(std::string& out, double value, int significant, int w, int d);
// From the leading digits of the exact decimal expansion, for every value:
void editFixedExpanded(std::string& out, double value, int significant, int w, int d);

// The 24-column form of a 64-bit real in a message line.
void editMessageReal(std::string& out, double value);

}  // namespace frame
