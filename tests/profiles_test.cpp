// The profiles of the three programs: their own statements are their
// recognised keywords less the frame's common ones, each once, and the rest
// of each profile is the program's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "association/module.h"
#include "loglinear/module.h"
#include "rates/statements.h"

namespace {

// What one program's profile must hold. The recognized list includes the common keywords, which
// the test strips before comparing, while the other fields are compared as they stand or after
// sorting.
struct ProfileCase {
  const frame::ModuleProfile& profile;
  std::string_view name;
  std::vector<std::string_view> recognized;
  std::vector<std::string_view> devices;
  char lastOptionDigit;
  bool tolerance64;
  std::string_view optionWarningText;
};

// Takes its list by value, so sorting leaves the caller's order alone. Duplicates stay in, so a
// keyword registered twice makes the comparison fail.
std::vector<std::string_view> sorted(std::vector<std::string_view> names) {
  std::ranges::sort(names);
  return names;
}

TEST(Profiles, StatementsAndDifferences) {
  const ProfileCase cases[] = {
      {loglinear::LogLinearModule::profile(),
       "ZAVI",
       {"TIT", "OPT", "TOL", "ITE", "TAB", "FOR", "DAT", "DES", "PRE", "MOD", "STA", "FIN", "ADD",
        "COM"},
       {"CON", "USER", "LINE", "LPT1", "PRN", "ERR"},
       '5',
       false,
       "  DESIRED OUTPUT/MODEL MAY NOT BE OBTAINED."},
      {association::AssociationModule::profile(),
       "QUORVA",
       {"TIT", "TOL", "ITE", "TAB", "FOR", "DAT", "EXE", "RWT", "CWT", "RES", "FIN", "MOD", "OPT",
        "WEI", "COM"},
       {"CON", "USER", "PRN", "COM1", "LPT1", "NUL", "AUX", "ERR", "LINE"},
       '9',
       true,
       "  DESIRED OUTPUT MAY NOT BE OBTAINED."},
      {rates::RateAdjustmentModule::profile(),
       "SELVO",
       {"TIT", "OPT", "RAT", "TAB", "FOR", "DAT", "EXE", "COM", "FIN", "CON", "TOL", "ITE"},
       {"CON", "USER", "LINE", "LPT1", "PRN", "ERR"},
       '5',
       false,
       "  DESIRED OUTPUT/MODEL MAY NOT BE OBTAINED."},
  };
  const std::vector<std::string_view> common = {"TIT", "COM", "FOR", "TOL", "ITE", "OPT", "FIN"};
  for (const ProfileCase& c : cases) {
    std::vector<std::string_view> own = c.recognized;
    // Leaves the keywords the program must handle itself. For SELVO, 12 recognised less the 7
    // common ones leaves RAT, TAB, DAT, EXE and CON.
    std::erase_if(own, [&](std::string_view k) { return std::ranges::count(common, k) > 0; });
    std::vector<std::string_view> statements;
    for (const frame::StatementHandler& s : c.profile.statements) {
      statements.push_back(s.keyword);
      // A matching keyword is not enough: an entry with a null handler would pass the list
      // comparison below, so it is checked here.
      EXPECT_NE(s.run, nullptr) << c.name << " " << s.keyword;
    }
    EXPECT_EQ(sorted(statements), sorted(own)) << c.name;
    EXPECT_EQ(c.profile.name, c.name);
    // The order of the device names is not part of the check. CON may be a device and also a SELVO
    // statement, since the two lists are compared apart.
    EXPECT_EQ(sorted(c.profile.deviceNames), sorted(c.devices)) << c.name;
    EXPECT_EQ(c.profile.lastOptionDigit, c.lastOptionDigit) << c.name;
    EXPECT_EQ(c.profile.tolerance64, c.tolerance64) << c.name;
    EXPECT_EQ(c.profile.optionWarningText, c.optionWarningText) << c.name;
  }
}

}  // namespace
