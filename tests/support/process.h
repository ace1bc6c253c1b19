// Runs a program of the build folder (farimg.exe) as a user would from a shell
// and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace farimg_test {

struct ProcessResult {
    bool started = false;
    unsigned long exitCode = 0;
    std::string out;  // standard output, line ends as \n (the program writes \r\n)
    std::string err;  // standard error, likewise
};

struct ProcessOptions {
    std::vector<std::string> environment;  // "NAME=value" entries added to ours
    unsigned long timeoutMs = 60000;       // then the program is ended, exit code 0xFFFFFFFF
    bool rawOutput = false;                // keep the bytes as written, \r\n included
    bool utf8 = false;                     // the arguments are UTF-8: started with CreateProcessW
    std::string workingFolder;             // the program's current folder (UTF-8 with utf8); empty: ours
};

// Runs <exe folder>\<program> with `arguments` as they stand on a command line
// (the caller quotes what needs quoting).
ProcessResult RunCommandLine(const std::string& program, const std::string& arguments,
                             const ProcessOptions& options = {});

// The same with each argument quoted.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// farimg.exe of the build folder with `arguments` (each quoted) and the
// `environment` entries added; a test failure when it does not start.
ProcessResult Farimg(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
// The same with `options` as they stand.
ProcessResult Farimg(const std::vector<std::string>& arguments, const ProcessOptions& options);

// Quotes one argument for a command line.
std::string Quoted(const std::string& argument);

}  // namespace farimg_test
