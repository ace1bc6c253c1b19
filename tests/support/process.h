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

// Runs <exe folder>\<program> with `arguments` (each quoted), waiting at most
// `timeoutMs`; a program still running then is terminated and reported as exit
// code 0xFFFFFFFF. `environment` entries ("NAME=value") are added to ours.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}, unsigned long timeoutMs = 60000);

}  // namespace farimg_test
