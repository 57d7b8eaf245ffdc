// The quorva program's profile: its own statements and what its frame shows.
#include "association/module.h"

namespace association {

// Pairs each three-letter statement code with the member function that carries it out, and hands
// that table to the frame with the program's name and settings. Every call returns the same
// constant object.
const frame::ModuleProfile& AssociationModule::profile() {
  // Static storage lets the table outlive the call, as the profile below does.
  static constexpr frame::StatementHandler kStatements[] = {
      {"RES", frame::runMember<&AssociationModule::restrict>},
      {"WEI", frame::runMember<&AssociationModule::weights>},
      {"RWT", frame::runMember<&AssociationModule::rowWeights>},
      {"CWT", frame::runMember<&AssociationModule::columnWeights>},
      {"EXE", frame::runMember<&AssociationModule::execute>},
      {"TAB", frame::runMember<&AssociationModule::table>},
      {"DAT", frame::runMember<&AssociationModule::data>},
      {"MOD", frame::runMember<&AssociationModule::model>},
  };
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The last option digit matches AssociationOptions, whose ten elements are indexed by
  // digit, 9 being the highest.
  static const frame::ModuleProfile profile{
      .name = "QUORVA",
      .invocationLayout = "(1X,'PROG QUORVA analysis module invoked with outfile:')",
      .deviceNames = {"CON", "USER", "PRN", "COM1", "LPT1", "NUL", "AUX", "ERR", "LINE"},
      .tolerance64 = true,
      .lastOptionDigit = '9',
      .optionWarningText = "  DESIRED OUTPUT MAY NOT BE OBTAINED.",
      .statements = kStatements,
  };
  return profile;
}

}  // namespace association
