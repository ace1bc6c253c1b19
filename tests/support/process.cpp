#include "support/process.h"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "support/library.h"

namespace farimg_test {
namespace {

std::string Quote(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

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

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, unsigned long timeoutMs) {
    ProcessResult result;
    std::string path = ExeFolder() + "\\" + program;
    std::string commandLine = Quote(path);
    for (const std::string& a : arguments) commandLine += " " + Quote(a);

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
        std::thread errReader(Drain, errRead, &result.err);
        Drain(outRead, &result.out);
        if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 0xFFFFFFFF);
        errReader.join();
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    for (std::string* text : {&result.out, &result.err}) text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    return result;
}

}  // namespace farimg_test
