/*
 * Ends a run that cannot go on: input/output and mathematical failures, trapped floating-point
 * exceptions and termination signals. All of these paths call endRecordsAtFailure first, then
 * report or re-raise, and no destructors or atexit functions run afterwards. Failures met in
 * ordinary code build their message in a string, while the signal handlers use fixed text. The
 * handlers act only once enableFloatingPointTraps and writeOutRecordsOnTermination have installed
 * them.
 */
#include "frame/runtime.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/records.h"

namespace frame {
namespace {

// A write may take only part of the text, so the loop resumes at the first unsent byte; a result
// of zero or below drops the rest.
void writeError(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

const char* statementName(IoStatement s) {
  switch (s) {
    case IoStatement::Read:
      return "READ";
    case IoStatement::Write:
      return "WRITE";
    case IoStatement::Open:
      return "OPEN";
  }
  return "READ";
}

const char* ioErrorText(IoError e) {
  switch (e) {
    case IoError::InvalidInteger:
      return "invalid INTEGER";
    case IoError::InvalidReal:
      return "invalid REAL";
    case IoError::FileNotFound:
      return "file not found";
    case IoError::EndOfFile:
      return "end of file encountered";
    case IoError::ReadFailure:
      return "record cannot be read";
    case IoError::WriteFailure:
      return "record cannot be written";
  }
  return "input/output error";
}

const char* mathErrorText(MathError e) {
  switch (e) {
    case MathError::Domain:
      return "DOMAIN";
    case MathError::Singularity:
      return "SING";
    case MathError::Overflow:
      return "OVERFLOW";
  }
  return "DOMAIN";
}

// Async-signal-safe: only write(2) and _exit(2).  The records made before
// the trap are written out first.
void onFloatingPointException(int, siginfo_t* info, void*) {
  const char* what = "floating-point error: invalid";
  const char* head = "run-time error M6101: MATH\n";
  int code = 129;
  // An invalid operation such as 0.0/0.0 takes the default branch and keeps the values set above,
  // with exit code 129; 1.0/0.0 arrives as FPE_FLTDIV and gives 130.
  switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
      head = "run-time error M6103: MATH\n";
      what = "floating-point error: divide by 0";
      code = 130;
      break;
    case FPE_FLTOVF:
      head = "run-time error M6104: MATH\n";
      what = "floating-point error: overflow";
      code = 131;
      break;
    default:
      break;
  }
  auto put = [](const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    ssize_t ignored = ::write(STDERR_FILENO, s, n);
    (void)ignored;
  };
  endRecordsAtFailure();
  // The handler must not return after its message: the faulting instruction would run again and
  // trap again.
  put(head);
  put("- ");
  put(what);
  put("\n");
  ::_exit(code);
}

// Async-signal-safe: a run stopped from outside (an interrupt, a hang-up or
// a termination request) writes out the records it made, then ends as the
// signal would have ended it.
void onTermination(int signal) {
  // The signal is blocked while its handler runs, so the raise below stays pending until the
  // handler returns; the default action then ends the process, and the parent sees a death by
  // signal.
  endRecordsAtFailure();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void ioFailure(IoError error, IoStatement statement, std::string_view unit) {
  ioFailure(error, statement, unit, ioErrorText(error));
}

void ioFailure(IoError error, IoStatement statement, std::string_view unit, std::string_view what) {
  std::string text = "run-time error F" + std::to_string(6000 + static_cast<int>(error)) + ": " +
                     statementName(statement) + "(" + std::string(unit) + ")\n- " +
                     std::string(what) + "\n";
  endRecordsAtFailure();
  writeError(text);
  std::_Exit(1);
}

std::string systemErrorText(int error) {
  std::string text = std::strerror(error);
  // Only a capital not followed by another capital is lowered: "Permission denied" becomes
  // "permission denied", while a text that opens with an acronym keeps its case.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      (text.size() < 2 || text[1] < 'A' || text[1] > 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

void mathFailure(MathError error, std::string_view function) {
  std::string text = "run-time error M620" + std::to_string(static_cast<int>(error)) +
                     ": MATH\n- " + std::string(function) + ": " + mathErrorText(error) +
                     " error\n";
  endRecordsAtFailure();
  writeError(text);
  std::_Exit(1);
}

void enableFloatingPointTraps() {
  struct sigaction action {};
  action.sa_sigaction = onFloatingPointException;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  // Flags left by earlier arithmetic are cleared first, since a pending one could trap once its
  // exception is unmasked. Underflow and inexact results stay untrapped.
  std::feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void writeOutRecordsOnTermination() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the run was started to ignore (nohup, a background job) stays
    // ignored.
    struct sigaction inherited {};
    sigaction(signal, nullptr, &inherited);
    if (inherited.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

TrapsOff::TrapsOff() { std::feholdexcept(&saved_); }

TrapsOff::~TrapsOff() {
  // fesetenv brings back the saved flags and trap settings without raising anything, so exceptions
  // met while the traps were off are forgotten.
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetenv(&saved_);
}

}  // namespace frame
