// Subprocess: runs a program with an argument vector and waits for it; the
// stand-in for system() and popen() that never involves a shell, so no
// character of an argument is ever interpreted.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct SubprocessOptions {
  // Where the program's standard output goes: into `output` of RunProcess when
  // set, else to this process's standard output.
  bool captureOutput = false;
  // Send the program's error output to /dev/null instead of this process's.
  bool discardErrors = false;
};

// Runs argv[0] (looked up on PATH) with the arguments argv, standard input on
// /dev/null, and waits for it to end. Answers its exit status (0-255; 128 + the
// signal number when a signal ended it), or nothing when it could not be started
// (empty argv, no such program, no process or pipe). With captureOutput, `output`
// receives everything the program wrote to its standard output.
std::optional<int> RunProcess(const std::vector<std::string>& argv, const SubprocessOptions& options = {},
                              std::string* output = nullptr);

// Whether the program ran and exited with status 0.
bool RunCommand(const std::vector<std::string>& argv);

// Starts the program at `path` (no PATH look-up) with the argument vector
// `argv` (argv[0] included) and does not wait for it: the program runs in a
// session of its own with standard input, output and error on /dev/null and
// no other descriptor of this process, as a grandchild of this process, so
// no zombie is left for the caller to reap. True once the program has been
// executed, its process id then in `launched` (when given); false when
// `path` or `argv` is empty, or no process could be made or the program
// could not be executed.
bool LaunchDetached(const std::string& path, const std::vector<std::string>& argv, pid_t* launched = nullptr);

}  // namespace Platform
