// The selvo program's profile: its own statements and what its frame shows.
#include "rates/statements.h"

namespace rates {

const frame::ModuleProfile& RateAdjustmentModule::profile() {
  // Each keyword is bound to its member function at compile time, through the template argument of
  // runMember.
  static constexpr frame::StatementHandler kStatements[] = {
      {"EXE", frame::runMember<&RateAdjustmentModule::execute>},
      {"TAB", frame::runMember<&RateAdjustmentModule::table>},
      {"DAT", frame::runMember<&RateAdjustmentModule::data>},
      {"CON", frame::runMember<&RateAdjustmentModule::contrasts>},
      {"RAT", frame::runMember<&RateAdjustmentModule::rates>},
  };
  // Static because the function returns a reference to it; every call hands out this same object.
  static const frame::ModuleProfile profile{
      .name = "SELVO",
      .invocationLayout = "(1X,'PROG SELVO analysis module invoked with outfile:')",
      .statements = kStatements,
  };
  return profile;
}

}  // namespace rates
