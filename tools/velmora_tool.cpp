// velmora-tool: one executable whose first word picks a command from the table below.

#include <cstdio>
#include <string>
#include <vector>

#include "mja_command.h"
#include "pack_commands.h"
#include "scenario_commands.h"

namespace {

// name is matched against the first argument, usage is one help line, and run receives the
// remaining words.
struct CToolCommand {
  const char* name;
  const char* usage;
  int (*run)(const std::vector<std::string>& args);
};

// Help lists commands in this order; names are unique, so the linear search finds at most one.
constexpr CToolCommand kCommands[] = {
    {"pack",
     "pack [-v VERSION] OUT.pfs DIR   archive every file below DIR (version 0-9, default 8)",
     velmora::tool::packCommand},
    {"ls", "ls ARCHIVE                      list entries: path, offset, size (and patch source)",
     velmora::tool::lsCommand},
    {"cat", "cat ARCHIVE ENTRY               write an entry's bytes to standard output",
     velmora::tool::catCommand},
    {"unpack", "unpack ARCHIVE DIR              write every entry below DIR",
     velmora::tool::unpackCommand},
    {"dump", "dump [-g GAMEDIR] NAME          print a scenario's labels and tags as loaded",
     velmora::tool::runDumpCommand},
    {"compile", "compile [-g GAMEDIR] NAME OUT   write the compiled form of a scenario",
     velmora::tool::runCompileCommand},
    {"lint", "lint [--json] GAMEDIR [NAME...] what would break the game; status 1 when any",
     velmora::tool::runLintCommand},
    {"mja", "mja [-r FPS] OUT.mja DIR        MJA video of DIR's JPEGs (NAME_a: alpha)",
     velmora::tool::mjaCommand},
};

void printUsage(std::FILE* out) {
  std::fprintf(out, "usage: velmora-tool COMMAND [ARGS...]\n\ncommands:\n");
  for (const CToolCommand& command : kCommands) std::fprintf(out, "  %s\n", command.usage);
}

}  // namespace

int main(int argc, char** argv) {
  // With no command, usage goes to standard error and the status is 1.
  if (argc < 2) {
    printUsage(stderr);
    return 1;
  }
  const std::string name = argv[1];
  // An explicit help request prints to standard output and succeeds.
  if (name == "--help" || name == "-h" || name == "help") {
    printUsage(stdout);
    return 0;
  }
  for (const CToolCommand& command : kCommands) {
    // The command receives argv from index 2 on, and its return value becomes the process exit
    // status.
    if (name == command.name) return command.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  // An unknown name prints an error and the usage, then returns 1.
  std::fprintf(stderr, "velmora-tool: unknown command '%s'\n\n", name.c_str());
  printUsage(stderr);
  return 1;
}
