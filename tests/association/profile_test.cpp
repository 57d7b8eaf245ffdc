/*
 * Checks the association module's profile against a hand-written keyword list, and pins its name
 * and option settings.
 */
#include "association/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace association {
namespace {

// The program's statements are its recognised keywords less the frame's
// common ones, each once.
TEST(Profile, StatementsAreTheRecognizedKeywords) {
  const frame::ModuleProfile& profile = AssociationModule::profile();
  std::vector<std::string_view> recognized = {
      "TIT", "TOL", "ITE", "TAB", "FOR", "DAT", "EXE", "RWT",
      "CWT", "RES", "FIN", "MOD", "OPT", "WEI", "COM"};
  const std::vector<std::string_view> common = {"TIT", "COM", "FOR", "TOL", "ITE", "OPT", "FIN"};
  // Removing the 7 common keywords from the 15 leaves 8 that the module has to handle itself.
  std::erase_if(recognized, [&](std::string_view k) { return std::ranges::count(common, k) > 0; });
  std::vector<std::string_view> statements;
  for (const frame::StatementHandler& s : profile.statements) {
    statements.push_back(s.keyword);
    EXPECT_NE(s.run, nullptr) << s.keyword;
  }
  // Sorting both lists makes the order of the handlers irrelevant, while a keyword listed twice
  // still fails the comparison.
  std::ranges::sort(recognized);
  std::ranges::sort(statements);
  EXPECT_EQ(statements, recognized);
  EXPECT_EQ(profile.name, "QUORVA");
  EXPECT_EQ(profile.lastOptionDigit, '9');
  EXPECT_EQ(profile.tolerance64, true);
  EXPECT_EQ(profile.optionWarningText, "  DESIRED OUTPUT MAY NOT BE OBTAINED.");
}

}  // namespace
}  // namespace association
