// Runs a program on one case of a cases folder and compares what it wrote.
//
//   report_check PROGRAM CASES_DIR NAME
//
// The case folder is copied to a fresh temporary folder, which is the
// program's working directory.  NAME.cmd is the command file; NAME.report
// the expected report (LF line ends; the real one must use CR LF).  Optional:
// NAME.args (arguments, one a line, with {cmd} and {report}), NAME.stdin,
// NAME.before (the report file's content before the run), NAME.console
// (expected standard output, CR LF read as LF), NAME.stderr, NAME.exit,
// NAME.absent (files, one a line, that the run must not have created),
// NAME.timeout (the time limit in seconds, for a case that would hang).
// A run still going after its time limit (two minutes unless NAME.timeout
// gives one) is ended and the case fails.
// Digits of the banner's and the closing summary's date and time are masked,
// in the report, on the console and on the error output.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kDefaultTimeLimitSeconds = 120;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool readIfExists(const fs::path& p, std::string& out) {
  if (!fs::exists(p)) return false;
  out = readFile(p);
  return true;
}

std::string crlfToLf(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

// Masks the digits of date and time fields.
std::string maskClock(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  bool first = true;
  while (std::getline(in, line)) {
    if (!first) out += '\n';
    first = false;
    if (line.find("SYSTEM DATE AND TIME:") != std::string::npos ||
        line.find(" FINISHED ON ") != std::string::npos) {
      for (char& c : line) {
        if (c >= '0' && c <= '9') c = '#';
      }
    }
    out += line;
  }
  if (!text.empty() && text.back() == '\n') out += '\n';
  return out;
}

// The first differing line, for the failure message.
void showDifference(const std::string& what, const std::string& expected,
                    const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string le, la;
  int n = 0;
  for (;;) {
    ++n;
    bool he = static_cast<bool>(std::getline(e, le));
    bool ha = static_cast<bool>(std::getline(a, la));
    if (!he && !ha) break;
    if (!he || !ha || le != la) {
      std::cerr << what << " differs at line " << n
                << ":\n  expected: " << (he ? "[" + le + "]" : "<end>")
                << "\n  actual:   " << (ha ? "[" + la + "]" : "<end>") << "\n";
      break;
    }
  }
  std::cerr << "---- actual " << what << " ----\n" << actual << "---- end ----\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: report_check PROGRAM CASES_DIR NAME\n";
    return 2;
  }
  fs::path program = fs::absolute(argv[1]);
  fs::path cases = fs::absolute(argv[2]);
  std::string name = argv[3];

  char pattern[] = "/tmp/report_check.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  fs::path work = pattern;
  fs::copy(cases, work, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::path report = work / (name + ".out");
  std::string before;
  if (readIfExists(cases / (name + ".before"), before)) {
    std::ofstream(report, std::ios::binary) << before;
  }

  std::vector<std::string> args;
  std::string argText;
  if (readIfExists(cases / (name + ".args"), argText)) {
    std::istringstream in(argText);
    std::string a;
    while (std::getline(in, a)) {
      for (auto [key, value] : {std::pair<std::string, std::string>{"{cmd}", name + ".cmd"},
                                {"{report}", name + ".out"}}) {
        for (std::size_t p; (p = a.find(key)) != std::string::npos;)
          a.replace(p, key.size(), value);
      }
      args.push_back(a);
    }
  } else {
    args = {name + ".cmd", name + ".out"};
  }

  unsigned timeLimit = kDefaultTimeLimitSeconds;
  std::string timeText;
  if (readIfExists(cases / (name + ".timeout"), timeText)) timeLimit = std::stoul(timeText);

  fs::path stdinPath = cases / (name + ".stdin");
  fs::path outPath = work / ".stdout", errPath = work / ".stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(127);
    if (!freopen(fs::exists(stdinPath) ? stdinPath.c_str() : "/dev/null", "r", stdin)) _exit(127);
    if (!freopen(outPath.c_str(), "w", stdout)) _exit(127);
    if (!freopen(errPath.c_str(), "w", stderr)) _exit(127);
    std::vector<char*> argvChild{const_cast<char*>(program.c_str())};
    for (auto& a : args) argvChild.push_back(a.data());
    argvChild.push_back(nullptr);
    // A run that never ends fails the case instead of holding up the suite.
    alarm(timeLimit);
    execv(program.c_str(), argvChild.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    std::cerr << "the run did not end within " << timeLimit << " seconds\n";
  }

  bool ok = true;
  std::string expectedExit = "0";
  readIfExists(cases / (name + ".exit"), expectedExit);
  if (std::stoi(expectedExit) != exitCode) {
    std::cerr << "exit code " << exitCode << ", expected " << expectedExit << "\n";
    ok = false;
  }
  std::string expected;
  if (readIfExists(cases / (name + ".report"), expected)) {
    std::string actual = fs::exists(report) ? readFile(report) : std::string();
    std::string body = actual.substr(std::min(actual.size(), before.size()));
    if (actual.compare(0, before.size(), before) != 0) {
      std::cerr << "the report's earlier contents were changed\n";
      ok = false;
    }
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) {
        std::cerr << "a report record does not end with CR LF\n";
        ok = false;
        break;
      }
    }
    std::string lf = maskClock(crlfToLf(actual));
    std::string want = maskClock(crlfToLf(before) + expected);
    if (lf != want) {
      showDifference("report", want, lf);
      ok = false;
    }
  }
  if (readIfExists(cases / (name + ".console"), expected)) {
    std::string actual = maskClock(crlfToLf(readFile(outPath)));
    expected = maskClock(expected);
    if (actual != expected) {
      showDifference("console", expected, actual);
      ok = false;
    }
  }
  if (readIfExists(cases / (name + ".stderr"), expected)) {
    // Byte for byte (a report on ERR keeps its CR LF), the clock masked.
    std::string actual = maskClock(readFile(errPath));
    expected = maskClock(expected);
    if (actual != expected) {
      showDifference("error output", expected, actual);
      ok = false;
    }
  }
  std::string absent;
  if (readIfExists(cases / (name + ".absent"), absent)) {
    std::istringstream in(absent);
    for (std::string file; std::getline(in, file);) {
      if (!file.empty() && fs::exists(work / file)) {
        std::cerr << "the run created " << file << "\n";
        ok = false;
      }
    }
  }
  if (ok)
    fs::remove_all(work);
  else
    std::cerr << "work folder kept: " << work << "\n";
  return ok ? 0 : 1;
}
