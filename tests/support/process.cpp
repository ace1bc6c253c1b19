#include "support/process.h"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "support/library.h"

namespace farimg_test {
namespace {

void Drain(HANDLE pipe, std::string* into) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got) into->append(buffer, got);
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

ProcessResult RunCommandLine(const std::string& program, const std::string& arguments,
                             const ProcessOptions& options) {
    ProcessResult result;
    std::string path = ExeFolder() + "\\" + program;
    std::string commandLine = Quoted(path) + " " + arguments;
    const std::vector<std::string>& environment = options.environment;
    const unsigned long timeoutMs = options.timeoutMs;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return result;
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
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
    result.started = CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                    environment.empty() ? nullptr : &env[0], nullptr, &startup, &process);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (result.started) {
        std::thread outReader(Drain, outRead, &result.out);
        std::thread errReader(Drain, errRead, &result.err);
        // The calling thread goes on handling its messages while it waits, so the
        // test's own windows stay responsive to a program that looks at them.
        DWORD deadline = GetTickCount() + timeoutMs;
        while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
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
        outReader.join();
        errReader.join();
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
