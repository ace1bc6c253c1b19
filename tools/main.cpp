// farimg.exe: a command-line host for farimg.dll. Like the real host it loads the
// library by path (farimg.dll beside this program, or the file named by the
// FARIMG_DLL environment variable) and calls its exports through GetProcAddress.
//
// Exit status: 0 done, 1 the operation failed, 2 bad arguments.
#include <cstdio>
#include <cstring>

#include "host.h"

namespace {

const host::Command* const kCommandTables[] = {
    host::kDibCommands,     host::kGdiCommands,     host::kCaptureHookCommands, host::kAniCommands,
    host::kAviCommands,     host::kFiltersCommands, host::kExtractCommands,     host::kPrintCommands,
    host::kHooksCommands,
};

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
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("farimg %s\n", FARIMG_VERSION);
        return host::kExitDone;
    }
    if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        Usage();
        return host::kExitDone;
    }
    // A command may have several entries, one per form of its operands.
    const host::Command* named = nullptr;
    for (const host::Command* table : kCommandTables) {
        for (const host::Command* c = table; c->name; ++c) {
            if (std::strcmp(argv[1], c->name) != 0) continue;
            int operands = argc - 2;
            if (operands < c->leastOperands || (c->mostOperands != host::kAnyNumber && operands > c->mostOperands)) {
                if (!named) named = c;
                continue;
            }
            if (!host::Library()) return host::kExitFailed;
            return c->run(argv + 2);
        }
    }
    if (named) {
        if (named->mostOperands == host::kAnyNumber)
            host::Fail("'%s' takes at least %d operand(s): %s", named->name, named->leastOperands, named->operands);
        else if (named->mostOperands == named->leastOperands)
            host::Fail("'%s' takes %d operand(s): %s", named->name, named->leastOperands, named->operands);
        else
            host::Fail("'%s' takes %d to %d operands: %s", named->name, named->leastOperands, named->mostOperands,
                       named->operands);
        return Usage();
    }
    host::Fail("unknown command '%s'", argv[1]);
    return Usage();
}
