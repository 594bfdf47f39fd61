/*
 * Turns the arguments into an Options in one pass, where a later style, settings, screenshot or
 * hover option replaces an earlier one and each --add appends.
 */
#include "CommandLine.h"

#include <cstdlib>
#include <cstring>

Options ParseCommandLine(int count, char** arguments) {
    Options options;
    for (int i = 1; i < count; ++i) {
        const std::string option = arguments[i];
        // False for the last argument, so a trailing --add falls through to the error branch.
        const bool hasValue = i + 1 < count;
        if (option == "--large" || option == "--small")
            options.large = option == "--large";
        else if (option == "--colour" || option == "--color" || option == "--monochrome")
            options.colour = option != "--monochrome";
        else if (option == "--add" && hasValue)
            options.add.push_back(arguments[++i]);
        else if (option == "--settings" && hasValue)
            options.settings = arguments[++i];
        else if (option == "--screenshot" && hasValue)
            options.screenshot = arguments[++i];
        else if (option == "--hover" && hasValue)
            options.hover = atoi(arguments[++i]);
        else {
            options.error = "unknown option or missing value: " + option;
            // Parsing stops at the first bad argument, with the options before it already set.
            break;
        }
    }
    return options;
}
