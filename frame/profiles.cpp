// The profiles of the three programs: everything in which their frames differ.
#include "frame/run_frame.h"

namespace frame {

// Each function hands out one constant profile, built on its first call and kept until the program
// exits, so callers may hold the reference. The frame reads the program name, start-up layout,
// highest option digit and option warning from it, so shared code needs no branch per program.
// Values are matched to fields by position, so their order must follow ModuleProfile.
const ModuleProfile& logLinearProfile() {
  static const ModuleProfile profile{
      "ZAVI",
      "(1X,'PROG ZAVI analysis module invoked with outfile',:)",
      {"CON", "USER", "LINE", "LPT1", "PRN", "ERR"},
      false,
      '5',
      "  DESIRED OUTPUT/MODEL MAY NOT BE OBTAINED.",
      {"TIT", "COM", "ADD", "FIN", "TAB", "DAT", "STA", "FOR", "OPT", "TOL", "ITE", "PRE", "MOD",
       "DES"},
      {"TIT", "OPT", "TOL", "ITE", "TAB", "FOR", "DAT", "DES", "PRE", "MOD", "STA", "FIN", "ADD",
       "COM"},
  };
  return profile;
}

const ModuleProfile& associationProfile() {
  // With '9' here an OPT statement passes a 6 to setOption(6); under a profile with '5' the same
  // column gives the invalid-option warning instead.
  static const ModuleProfile profile{
      "QUORVA",
      "(1X,'PROG QUORVA analysis module invoked with outfile:')",
      {"CON", "USER", "PRN", "COM1", "LPT1", "NUL", "AUX", "ERR", "LINE"},
      true,
      '9',
      "  DESIRED OUTPUT MAY NOT BE OBTAINED.",
      {"RES", "WEI", "RWT", "CWT", "OPT", "FIN", "EXE", "TIT", "COM", "FOR", "TOL", "ITE", "TAB",
       "DAT", "MOD"},
      {"TIT", "TOL", "ITE", "TAB", "FOR", "DAT", "EXE", "RWT", "CWT", "RES", "FIN", "MOD", "OPT",
       "WEI", "COM"},
  };
  return profile;
}

const ModuleProfile& rateAdjustmentProfile() {
  // "CON" appears in the first list and again in both later ones, so a change to one entry must
  // not be carried over blindly.
  static const ModuleProfile profile{
      "SELVO",
      "(1X,'PROG SELVO analysis module invoked with outfile:')",
      {"CON", "USER", "LINE", "LPT1", "PRN", "ERR"},
      false,
      '5',
      "  DESIRED OUTPUT/MODEL MAY NOT BE OBTAINED.",
      {"FIN", "EXE", "TIT", "COM", "FOR", "TOL", "ITE", "TAB", "DAT", "CON", "OPT", "RAT"},
      {"TIT", "OPT", "RAT", "TAB", "FOR", "DAT", "EXE", "COM", "FIN", "CON", "TOL", "ITE"},
  };
  return profile;
}

}  // namespace frame
