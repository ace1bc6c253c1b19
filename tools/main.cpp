// farimg.exe: a command-line host for farimg.dll. Like the real host it loads the
// library by path (farimg.dll beside this program, or the file named by the
// FARIMG_DLL environment variable) and calls its exports through GetProcAddress.
//
// Exit status: 0 done, 1 the operation failed, 2 bad arguments.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "interrupt.h"

namespace {

const host::Command* const kCommandTables[] = {
    host::kDibCommands,     host::kGdiCommands,     host::kCaptureHookCommands, host::kAniCommands,
    host::kAviCommands,     host::kFiltersCommands, host::kExtractCommands,     host::kPrintCommands,
    host::kHooksCommands,
};

// Options every command takes.
const host::Option kCommonOptions[] = {
    {"--interactive", nullptr, "shows the library's message boxes instead of answering them", false},
    {"-q", nullptr, "errors only: the \"farimg:\" failure lines, nothing of what went well", false},
    {"-v", nullptr, "says each step: the names handed to the library, each call and its result", false},
    {nullptr, nullptr, nullptr, false},
};

// The commands whose operands are all files they read: an operand with * or ?
// that names no file is taken as a pattern.
const char* const kPatternCommands[] = {"info", "xmp", "ani"};

bool TakesPatterns(const char* name) {
    for (const char* command : kPatternCommands)
        if (std::strcmp(command, name) == 0) return true;
    return false;
}

constexpr int kWidth = 80;
constexpr std::size_t kSynopsisColumn = 34;

// The rows of the command `name`, in table order.
std::vector<const host::Command*> Rows(const char* name) {
    std::vector<const host::Command*> rows;
    for (const host::Command* table : kCommandTables)
        for (const host::Command* c = table; c->name; ++c)
            if (std::strcmp(c->name, name) == 0) rows.push_back(c);
    return rows;
}

// "convert IN.bmp OUT.bmp --bits N [--rle]"
std::string Synopsis(const host::Command& c) {
    std::string text = std::string(c.name) + (*c.operands ? " " : "") + c.operands;
    for (const host::Option* o = c.options; o && o->name; ++o) {
        std::string option = std::string(o->name) + (o->value ? std::string(" ") + o->value : "");
        text += o->required ? " " + option : " [" + option + "]";
    }
    return text;
}

// `text` from column `column`, wrapped at word ends within kWidth columns, the
// following lines from column `indent`.
void PrintWrapped(std::size_t column, std::size_t indent, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t room = kWidth - column;
        std::size_t end = text.size();
        if (end - at > room) {
            end = text.rfind(' ', at + room);
            if (end == std::string::npos || end <= at) end = at + room;
        }
        host::Out("%s\n", text.substr(at, end - at).c_str());
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
        if (at < text.size()) host::Out("%*s", static_cast<int>(indent), "");
        column = indent;
    }
}

// "  SYNOPSIS   summary" with the summary on a line of its own when the
// synopsis leaves it no room.
void PrintEntry(const std::string& synopsis, const char* summary) {
    host::Out("  %s", synopsis.c_str());
    std::size_t column = 2 + synopsis.size();
    if (column + 2 > kSynopsisColumn) {
        host::Out("\n");
        column = 0;
    }
    host::Out("%*s", static_cast<int>(kSynopsisColumn - column), "");
    PrintWrapped(kSynopsisColumn, kSynopsisColumn, summary);
}

int Help() {
    host::Out("usage: farimg COMMAND OPERAND... [--OPTION[=VALUE]]...\n\ncommands:\n");
    for (const host::Command* table : kCommandTables)
        for (const host::Command* c = table; c->name; ++c) PrintEntry(Synopsis(*c), c->summary);
    host::Out("\noptions of every command:\n");
    for (const host::Option* o = kCommonOptions; o->name; ++o) PrintEntry(o->name, o->summary);
    PrintEntry("--help, -h", "this text; COMMAND --help: the command's own");
    host::Out("\n");
    PrintEntry("farimg --version", "the program's version");
    host::Out("\nOptions go anywhere, as --opt VALUE or --opt=VALUE; after -- everything is an\n"
              "operand. Exit status: 0 done, 1 the operation failed, 2 bad arguments.\n"
              "The files of info, xmp and ani may be patterns: \"*.bmp\", \"dir\\a?.ani\" (* and ?\n"
              "in the last part), the matching files in name order.\n");
    return host::kExitDone;
}

bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "/?") == 0;
}

const host::Option* FindOption(const host::Option* options, const std::string& name) {
    for (const host::Option* o = options; o && o->name; ++o)
        if (name == o->name) return o;
    return nullptr;
}

// The options of every form of a command, each once.
std::vector<const host::Option*> OptionsOf(const std::vector<const host::Command*>& rows) {
    std::vector<const host::Option*> all;
    for (const host::Command* c : rows)
        for (const host::Option* o = c->options; o && o->name; ++o) {
            bool seen = false;
            for (const host::Option* a : all) seen = seen || std::strcmp(a->name, o->name) == 0;
            if (!seen) all.push_back(o);
        }
    return all;
}

int CommandHelp(const std::vector<const host::Command*>& rows) {
    host::Out("usage:\n");
    for (const host::Command* c : rows) PrintEntry("farimg " + Synopsis(*c), c->summary);
    host::Out("\noptions:\n");
    for (const host::Option* o : OptionsOf(rows))
        PrintEntry(std::string(o->name) + (o->value ? std::string(" ") + o->value : ""), o->summary);
    for (const host::Option* o = kCommonOptions; o->name; ++o) PrintEntry(o->name, o->summary);
    if (TakesPatterns(rows.front()->name))
        host::Out("\nA file operand with * or ? that names no file is a pattern: the matching files\n"
                  "of its folder, in name order.\n");
    return host::kExitDone;
}

// The operand names of a usage text, brackets and repeat marks taken off:
// "CLIP.avi [FIRST END]" gives CLIP.avi, FIRST, END.
std::vector<std::string> OperandNames(const char* operands) {
    std::vector<std::string> names;
    std::string word;
    for (const char* p = operands;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty()) names.push_back(word);
            word.clear();
            if (!*p) break;
        } else if (*p != '[' && *p != ']' && *p != '.') {
            word += *p;
        } else if (*p == '.' && p[1] != '.' && p[1] != '\0' && p[-1] != '.') {
            word += *p;  // the dot of "FILE.bmp", not a repeat mark
        }
    }
    return names;
}

// Where to read more on a command: its one usage line, or its help.
std::string UsageHint(const std::vector<const host::Command*>& rows) {
    if (rows.size() == 1) return "usage: farimg " + Synopsis(*rows.front());
    return std::string("farimg ") + rows.front()->name + " --help shows its forms";
}

// The row whose operand count fits, or null after the message naming the
// operand missing or extra.
const host::Command* RowFor(const std::vector<const host::Command*>& rows, const host::Arguments& arguments) {
    int count = static_cast<int>(arguments.operands.size());
    const host::Command* fewer = nullptr;  // the form that wants the fewest more
    int most = 0;
    for (const host::Command* c : rows) {
        if (count >= c->leastOperands && (c->mostOperands == host::kAnyNumber || count <= c->mostOperands)) return c;
        if (count < c->leastOperands && (!fewer || c->leastOperands < fewer->leastOperands)) fewer = c;
        if (c->mostOperands > most) most = c->mostOperands;
    }
    const char* name = rows.front()->name;
    if (fewer) {
        std::vector<std::string> names = OperandNames(fewer->operands);
        std::string missing = static_cast<std::size_t>(count) < names.size() ? names[count] : "an operand";
        host::BadUsage(name, "%s missing (%s)", missing.c_str(), UsageHint(rows).c_str());
    } else {
        host::BadUsage(name, "extra operand '%s' (%s)", arguments.operands[most], UsageHint(rows).c_str());
    }
    return nullptr;
}

enum class Parsed { kReady, kHelpShown, kBadUsage };

// Operands and options of the command line after the command's name.
Parsed Parse(char** argv, const std::vector<const host::Command*>& rows, host::Arguments* arguments) {
    const char* name = rows.front()->name;
    std::vector<const host::Option*> options = OptionsOf(rows);
    bool operandsOnly = false;
    for (char** a = argv; *a; ++a) {
        char* arg = *a;
        if (!operandsOnly && arg[0] == '-' && arg[1] != '-' && FindOption(kCommonOptions, arg)) {
            arguments->options.push_back({FindOption(kCommonOptions, arg)->name, nullptr});
            continue;
        }
        if (operandsOnly || std::strncmp(arg, "--", 2) != 0 || arg[2] == '\0') {
            if (!operandsOnly && std::strcmp(arg, "--") == 0) {
                operandsOnly = true;
                continue;
            }
            if (!operandsOnly && IsHelp(arg)) {
                CommandHelp(rows);
                return Parsed::kHelpShown;
            }
            arguments->operands.push_back(arg);
            continue;
        }
        if (IsHelp(arg)) {
            CommandHelp(rows);
            return Parsed::kHelpShown;
        }
        char* equals = std::strchr(arg, '=');
        std::string optionName = equals ? std::string(arg, equals) : std::string(arg);
        const host::Option* option = nullptr;
        for (const host::Option* o : options)
            if (optionName == o->name) option = o;
        if (!option) option = FindOption(kCommonOptions, optionName);
        if (!option) {
            std::string known;
            for (const host::Option* o : options) known += std::string(known.empty() ? "" : ", ") + o->name;
            host::BadUsage(name, "unknown option '%s' (%s)", optionName.c_str(),
                           known.empty() ? "it takes none" : ("it takes " + known).c_str());
            return Parsed::kBadUsage;
        }
        const char* value = nullptr;
        if (option->value) {
            if (!equals && !a[1]) {
                host::BadUsage(name, "%s needs a value (%s %s)", option->name, option->name, option->value);
                return Parsed::kBadUsage;
            }
            value = equals ? equals + 1 : *++a;
        } else if (equals) {
            host::BadUsage(name, "%s takes no value, not '%s'", option->name, equals + 1);
            return Parsed::kBadUsage;
        }
        arguments->options.push_back({option->name, value});
    }
    for (const host::Option* o : options)
        if (o->required && !arguments->Has(o->name)) {
            host::BadUsage(name, "%s %s missing (%s)", o->name, o->value ? o->value : "", UsageHint(rows).c_str());
            return Parsed::kBadUsage;
        }
    return Parsed::kReady;
}

}  // namespace

int main() {
    host::CatchInterrupts();
    // The command line as typed, in UTF-8 (read as UTF-16: every name, whatever
    // the system's code page).
    static std::vector<std::string> given = host::CommandLineArguments();
    std::vector<char*> line;
    for (std::string& arg : given) line.push_back(&arg[0]);
    line.push_back(nullptr);
    const int argc = static_cast<int>(given.size());
    char** argv = line.data();

    // Options of every command may also come before it.
    host::Arguments arguments;
    int at = 1;
    for (; at < argc && FindOption(kCommonOptions, argv[at]); ++at) arguments.options.push_back({argv[at], nullptr});
    if (at >= argc) {
        host::Fail("no command (usage: farimg COMMAND OPERAND...; farimg --help lists the commands)");
        return host::kExitUsage;
    }
    if (std::strcmp(argv[at], "--version") == 0) {
        host::Out("farimg %s\n", FARIMG_VERSION_STRING);
        return host::kExitDone;
    }
    const char* first = argv[at];
    if (std::strcmp(first, "help") == 0 || IsHelp(first)) {
        if (at + 1 < argc) {
            std::vector<const host::Command*> rows = Rows(argv[at + 1]);
            if (!rows.empty()) return CommandHelp(rows);
        }
        return Help();
    }
    std::vector<const host::Command*> rows = Rows(first);
    if (rows.empty()) {
        host::Fail("unknown command '%s' (farimg --help lists the commands)", first);
        return host::kExitUsage;
    }
    switch (Parse(argv + at + 1, rows, &arguments)) {
        case Parsed::kHelpShown: return host::kExitDone;
        case Parsed::kBadUsage: return host::kExitUsage;
        case Parsed::kReady: break;
    }
    if (arguments.Has("-q") && arguments.Has("-v")) return host::BadUsage(first, "-q and -v exclude each other");
    host::SetLoudness(arguments.Has("-q")   ? host::Loudness::kQuiet
                      : arguments.Has("-v") ? host::Loudness::kVerbose
                                            : host::Loudness::kNormal);

    // Patterns become the files they match; one that matches none fails the
    // command, which goes on with the other files.
    bool allMatched = true;
    static std::vector<std::string> files;
    if (TakesPatterns(first)) {
        for (char* operand : arguments.operands) files.push_back(operand);
        allMatched = host::ExpandPatterns(&files);
        if (files.empty() && !arguments.operands.empty()) return host::kExitFailed;
        arguments.operands.clear();
        for (std::string& file : files) arguments.operands.push_back(&file[0]);
    }
    const host::Command* command = RowFor(rows, arguments);
    if (!command) return host::kExitUsage;

    // No box of the library waits for a click unless asked.
    if (!arguments.Has("--interactive")) host::AnswerMessageBoxes();
    if (!host::Library()) return host::kExitFailed;
    int status = command->run(arguments);
    if (status == host::kExitDone && host::MessageBoxReportedFailure()) status = host::kExitFailed;
    if (status == host::kExitDone && !allMatched) status = host::kExitFailed;
    // What the command made for names the library could not take, and did not fill.
    if (status != host::kExitDone) host::RemovePlaceholders();
    return status;
}
