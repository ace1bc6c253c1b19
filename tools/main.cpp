// farimg.exe: a command-line host for farimg.dll. Like the real host it loads the
// library by path (farimg.dll beside this program, or the file named by the
// FARIMG_DLL environment variable) and calls its exports through GetProcAddress.
//
// Exit status: 0 done, 1 the operation failed, 2 bad arguments.
#include <cstdio>
#include <cstring>

#include "host.h"

namespace {

const host::Command* const kCommandTables[] = {host::kDibCommands, host::kPrintCommands};

int Usage() {
    std::fputs("usage:\n", stderr);
    for (const host::Command* table : kCommandTables)
        for (const host::Command* c = table; c->name; ++c) {
            char synopsis[96];
            std::snprintf(synopsis, sizeof synopsis, "%s %s", c->name, c->operands);
            std::fprintf(stderr, "  farimg %-34s %s\n", synopsis, c->summary);
        }
    return host::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        Usage();
        return host::kExitDone;
    }
    for (const host::Command* table : kCommandTables) {
        for (const host::Command* c = table; c->name; ++c) {
            if (std::strcmp(argv[1], c->name) != 0) continue;
            int operands = argc - 2;
            bool open = c->operandCount < 0;  // at least -operandCount
            if (open ? operands < -c->operandCount : operands != c->operandCount) {
                host::Fail("'%s' takes %s%d operand(s): %s", c->name, open ? "at least " : "",
                           open ? -c->operandCount : c->operandCount, c->operands);
                return Usage();
            }
            if (!host::Library()) return host::kExitFailed;
            return c->run(argv + 2);
        }
    }
    host::Fail("unknown command '%s'", argv[1]);
    return Usage();
}
