#include "support/process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "support/files.h"
#include "support/library.h"

namespace farimg_test {
namespace {

// Appends what the pipe holds now to `into`, without waiting for more.
void TakeAvailable(HANDLE pipe, std::string* into) {
    char buffer[4096];
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available) {
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || !got) return;
        into->append(buffer, got);
    }
}

// Our environment block with `extra` entries added (a later entry wins in the child).
std::string EnvironmentBlock(const std::vector<std::string>& extra) {
    std::string block;
    LPCH current = GetEnvironmentStringsA();
    for (LPCH p = current; *p; p += lstrlenA(p) + 1) {
        block += p;
        block += '\0';
    }
    FreeEnvironmentStringsA(current);
    for (const std::string& entry : extra) {
        block += entry;
        block += '\0';
    }
    block += '\0';
    return block;
}

}  // namespace

std::string Quoted(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
    std::string line;
    for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + Quoted(a);
    return RunCommandLine(program, line, options);
}

ProcessResult Farimg(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    ProcessOptions options;
    options.environment = environment;
    return Farimg(arguments, options);
}

ProcessResult Farimg(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    ProcessResult r = RunProgram("farimg.exe", arguments, options);
    EXPECT_TRUE(r.started) << "farimg.exe did not start";
    return r;
}

ProcessResult RunCommandLine(const std::string& program, const std::string& arguments,
                             const ProcessOptions& options) {
    ProcessResult result;
    std::string path = ExeFolder() + "\\" + program;
    std::string commandLine = Quoted(path) + " " + arguments;
    const std::vector<std::string>& environment = options.environment;
    const unsigned long timeoutMs = options.timeoutMs;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    // Room for a program's whole output, so it seldom waits for the polling below.
    constexpr DWORD kPipeBytes = 1 << 20;
    if (!CreatePipe(&outRead, &outWrite, &inherit, kPipeBytes)) return result;
    if (!CreatePipe(&errRead, &errWrite, &inherit, kPipeBytes)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return result;
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process = {};
    std::string env = EnvironmentBlock(environment);
    if (options.utf8) {
        // Every name as typed, whatever the ANSI code page holds.
        STARTUPINFOW wideStartup = {};
        wideStartup.cb = sizeof wideStartup;
        wideStartup.dwFlags = startup.dwFlags;
        wideStartup.hStdInput = startup.hStdInput;
        wideStartup.hStdOutput = startup.hStdOutput;
        wideStartup.hStdError = startup.hStdError;
        std::wstring widePath = WideOf(path), wideLine = WideOf(commandLine);
        std::wstring wideFolder = WideOf(options.workingFolder);
        result.started = CreateProcessW(widePath.c_str(), &wideLine[0], nullptr, nullptr, TRUE, 0,
                                        environment.empty() ? nullptr : &env[0],
                                        wideFolder.empty() ? nullptr : wideFolder.c_str(), &wideStartup, &process);
    } else {
        result.started = CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        environment.empty() ? nullptr : &env[0],
                                        options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(),
                                        &startup, &process);
    }
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (result.started) {
        // The pipes are read while the program runs and once more when it has
        // ended, never until their end: a process the program started may hold
        // their write ends for its own life (Wine starts its desktop process from
        // the first program that needs one, handing it that program's standard
        // handles), and the output is whole once the program has ended.
        // The calling thread goes on handling its messages while it waits, so the
        // test's own windows stay responsive to a program that looks at them.
        DWORD deadline = GetTickCount() + timeoutMs;
        while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 5, QS_ALLINPUT) != WAIT_OBJECT_0) {
            TakeAvailable(outRead, &result.out);
            TakeAvailable(errRead, &result.err);
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
                TerminateProcess(process.hProcess, 0xFFFFFFFF);
                WaitForSingleObject(process.hProcess, INFINITE);
                break;
            }
        }
        TakeAvailable(outRead, &result.out);
        TakeAvailable(errRead, &result.err);
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    if (!options.rawOutput)
        for (std::string* text : {&result.out, &result.err})
            text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    return result;
}

}  // namespace farimg_test
