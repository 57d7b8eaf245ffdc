#include "frame/editing.h"

#include <gtest/gtest.h>

#include <limits>

namespace frame {
namespace {

struct IntegerCase {
  std::int32_t value;
  int w, m;
  const char* field;
};

TEST(IntegerEditing, Fields) {
  const IntegerCase cases[] = {
      {0, 6, 1, "     0"},
      {7, 2, 2, "07"},
      {-7, 4, 2, " -07"},
      {1234567, 6, 1, "******"},
      {-12345, 6, 1, "-12345"},
      {-123456, 6, 1, "******"},
      {42, 11, 1, "         42"},
      {1988, 4, 1, "1988"},
      {0, 3, 0, "   "},
      {std::numeric_limits<std::int32_t>::min(), 11, 1, "-2147483648"},
      // the field's length at each change in the number of digits
      {9, 1, 1, "9"},
      {10, 1, 1, "*"},
      {10, 2, 1, "10"},
      {99, 2, 1, "99"},
      {100, 2, 1, "**"},
      {-100, 4, 1, "-100"},
      {999999999, 9, 1, "999999999"},
      {1000000000, 9, 1, "*********"},
      {1000000000, 10, 1, "1000000000"},
      {-1000000000, 10, 1, "**********"},
      {std::numeric_limits<std::int32_t>::max(), 10, 1, "2147483647"},
  };
  for (const auto& c : cases) {
    std::string out;
    editInteger(out, c.value, c.w, c.m);
    EXPECT_EQ(out, c.field) << c.value << " I" << c.w << "." << c.m;
  }
}

// Wide fields: many zeros of m before the digits, a sign, and over 512
// characters, which are asterisks.
TEST(IntegerEditing, LongFields) {
  std::string out;
  editInteger(out, -42, 60, 55);
  EXPECT_EQ(out, std::string(4, ' ') + "-" + std::string(53, '0') + "42");
  out.clear();
  editInteger(out, 0, 49, 49);
  EXPECT_EQ(out, std::string(49, '0'));
  out.clear();
  editInteger(out, 7, 600, 512);
  EXPECT_EQ(out, std::string(88, ' ') + std::string(511, '0') + "7");
  out.clear();
  editInteger(out, -7, 600, 512);
  EXPECT_EQ(out, std::string(600, '*'));
  out.clear();
  editInteger(out, 123, 50, 1);
  EXPECT_EQ(out, std::string(47, ' ') + "123");
}

struct FixedCase {
  double value;
  int significant, w, d;
  const char* field;
};

TEST(FixedEditing, Fields) {
  const FixedCase cases[] = {
      {0.5, 7, 7, 5, " .50000"},
      {-0.25, 7, 10, 4, "    -.2500"},
      {0.0, 7, 10, 3, "      .000"},
      {0.000004, 16, 7, 5, " .00000"},
      {0.000006, 16, 7, 5, " .00001"},
      {123.456, 7, 5, 2, "*****"},
      // seven significant digits of a 32-bit real, then zeros
      {static_cast<double>(12.3456789f), 7, 14, 6, "     12.345680"},
      {static_cast<double>(12345678.0f), 7, 12, 1, "  12345680.0"},
      // the sign near zero
      {-0.0004, 16, 6, 3, " -.000"},
      {-0.00004, 16, 6, 3, "  .000"},
      {static_cast<double>(-0.0004f), 7, 6, 3, " -.000"},
      {-0.0, 7, 6, 3, "  .000"},
      // half-up ties on exact binary values
      {0.328125, 7, 7, 5, " .32813"},
      {0.125, 7, 5, 2, "  .13"},
      {2.5, 7, 4, 0, "  3."},
      {-0.125, 7, 5, 2, " -.13"},
      // a value just below a tie is rounded down
      {0.12499999999999999, 16, 5, 2, "  .12"},
      // 16 significant digits of a 64-bit real
      {1.0 / 3.0, 16, 22, 20, " .33333333333333330000"},
      {99.996, 16, 6, 2, "100.00"},
      {9.9999999, 7, 8, 5, "10.00000"},
      {9.9999999, 7, 7, 5, "*******"},
      {1e10, 7, 8, 1, "********"},
      // a wide field holds a long result: no asterisks while it fits
      {1.0, 16, 80, 70,
       "        1.0000000000000000000000000000000000000000000000000000000000000000000000"},
      {std::numeric_limits<double>::infinity(), 7, 6, 2, "******"},
      {std::numeric_limits<double>::quiet_NaN(), 16, 5, 1, "*****"},
  };
  for (const auto& c : cases) {
    std::string out;
    editFixed(out, c.value, c.significant, c.w, c.d);
    EXPECT_EQ(out, c.field) << c.value << " F" << c.w << "." << c.d;
  }
}

TEST(FixedEditing, WideFields) {
  // 16 significant digits of the 64-bit value nearest to 1E300, then zeros
  std::string out;
  editFixed(out, -1e300, kDoubleDigits, 310, 2);
  EXPECT_EQ(out, std::string(5, ' ') + "-1" + std::string(300, '0') + ".00");
  out.clear();
  editFixed(out, -1e300, kDoubleDigits, 304, 2);
  EXPECT_EQ(out, std::string(304, '*'));
}

TEST(MessageRealEditing, Forms) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "   0.000000000000000E+000"},
      {0.001, "   1.000000000000000E-003"},
      {1.0, "       1.000000000000000"},
      {-2.5, "      -2.500000000000000"},
      {1234567.25, "1234567.250000000000000"},
      {12345678.0, "   1.234567800000000E+007"},
      {static_cast<double>(0.001f), "   1.000000047497451E-003"},
      {-1e-10, "  -1.000000000000000E-010"},
  };
  for (const auto& [value, field] : cases) {
    std::string out;
    editMessageReal(out, value);
    std::string want(field);
    if (want.size() < 24) want.insert(0, 24 - want.size(), ' ');
    EXPECT_EQ(out, want.substr(want.size() - 24)) << value;
  }
}

}  // namespace
}  // namespace frame
