/*
 * Reads the words in one pass, each option taking the word after it and everything else counting
 * as a file, then checks the combination once all are known. A repeated option replaces its
 * earlier value.
 */
#include "app/cli/DropOptions.h"

#include <algorithm>
#include <iterator>

DropOptions ParseDropOptions(int argc, char** argv)
{
    DropOptions o;
    bool optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            o.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // The name is checked before the value, so an unknown option is reported as such even as
        // the last word. A new option needs an entry here and a branch below, as the final else
        // takes whatever is left.
        static const char* const known[] = {"--text", "--text-file", "--url", "--html-file", "--html-format-file"};
        if (!TargetOptions::Names(arg) && std::find(std::begin(known), std::end(known), arg) == std::end(known))
            throw UsageError{"unknown option " + arg};
        if (i + 1 >= argc)
            throw UsageError{arg + " needs a value"};
        // The next word is the value whatever it looks like: "--text --url" drops the text
        // "--url".
        const std::string value = argv[++i];
        if (o.Take(arg, value))
            continue;
        if (arg == "--text") {
            o.text = value;
        } else if (arg == "--text-file") {
            o.textFile = value;
        } else if (arg == "--url") {
            o.url = value;
        } else if (arg == "--html-file") {
            o.htmlFile = value;
        } else {
            o.htmlFormatFile = value;
        }
    }
    o.Check();
    if (o.text && o.textFile)
        throw UsageError{"--text and --text-file exclude each other"};
    if (o.htmlFile && o.htmlFormatFile)
        throw UsageError{"--html-file and --html-format-file exclude each other"};
    if (!o.text && !o.textFile && !o.url && !o.htmlFile && !o.htmlFormatFile && o.files.empty())
        throw UsageError{"nothing to drop"};
    return o;
}
