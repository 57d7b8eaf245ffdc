/*
 * Compares the module's profile with the keywords it should handle itself and with its fixed
 * settings, so that a statement added, lost or left without a handler is noticed.
 */
#include "loglinear/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace loglinear {
namespace {

// The program's statements are its recognised keywords less the frame's
// common ones, each once.
TEST(Profile, StatementsAreTheRecognizedKeywords) {
  const frame::ModuleProfile& profile = LogLinearModule::profile();
  std::vector<std::string_view> recognized = {
      "TIT", "OPT", "TOL", "ITE", "TAB", "FOR", "DAT",
      "DES", "PRE", "MOD", "STA", "FIN", "ADD", "COM"};
  const std::vector<std::string_view> common = {"TIT", "COM", "FOR", "TOL", "ITE", "OPT", "FIN"};
  std::erase_if(recognized, [&](std::string_view k) { return std::ranges::count(common, k) > 0; });
  std::vector<std::string_view> statements;
  for (const frame::StatementHandler& s : profile.statements) {
    statements.push_back(s.keyword);
    EXPECT_NE(s.run, nullptr) << s.keyword;
  }
  // Sorting both lists makes the order of registration irrelevant, while a keyword registered
  // twice still fails because the lengths differ. Removing the seven common keywords from the
  // fourteen leaves seven to match.
  std::ranges::sort(recognized);
  std::ranges::sort(statements);
  EXPECT_EQ(statements, recognized);
  EXPECT_EQ(profile.name, "ZAVI");
  EXPECT_EQ(profile.lastOptionDigit, '5');
  EXPECT_EQ(profile.tolerance64, false);
  EXPECT_EQ(profile.optionWarningText, "  DESIRED OUTPUT/MODEL MAY NOT BE OBTAINED.");
}

}  // namespace
}  // namespace loglinear
