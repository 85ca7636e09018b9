#pragma once
// A module's table of commands: the name on the command line, its usage, and what runs it.
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

struct Command {
    const char* name;
    const char* usage;
    // Gets the whole command line; the command's own words start at argv[2].
    int (*run)(int& argc, char** argv);
};

// Runs the command argv[1] names, or prints its usage for "NAME --help"; nothing when the table
// has no such command.
inline std::optional<int> RunListedCommand(std::span<const Command> commands, int& argc, char** argv)
{
    for (const Command& command : commands) {
        if (argc < 2 || std::strcmp(argv[1], command.name) != 0)
            continue;
        if (argc > 2 && std::strcmp(argv[2], "--help") == 0) {
            std::fputs(command.usage, stdout);
            return 0;
        }
        return command.run(argc, argv);
    }
    return std::nullopt;
}
