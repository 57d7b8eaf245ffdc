// The zavi program's profile: its own statements and what its frame shows.
#include "loglinear/module.h"

namespace loglinear {

const frame::ModuleProfile& LogLinearModule::profile() {
  // A new statement needs an entry here, pairing its name with the member function that runs it.
  // Static storage keeps the table alive as long as the profile built from it.
  static constexpr frame::StatementHandler kStatements[] = {
      {"ADD", frame::runMember<&LogLinearModule::add>},
      {"TAB", frame::runMember<&LogLinearModule::table>},
      {"DAT", frame::runMember<&LogLinearModule::data>},
      {"STA", frame::runMember<&LogLinearModule::start>},
      {"PRE", frame::runMember<&LogLinearModule::pre>},
      {"MOD", frame::runMember<&LogLinearModule::model>},
      {"DES", frame::runMember<&LogLinearModule::design>},
  };
  // Built on the first call; later calls return a reference to the same object.
  static const frame::ModuleProfile profile{
      .name = "ZAVI",
      .invocationLayout = "(1X,'PROG ZAVI analysis module invoked with outfile',:)",
      .statements = kStatements,
  };
  return profile;
}

}  // namespace loglinear
