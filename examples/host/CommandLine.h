// What the host is told on its command line:
//   quenzel-host.exe [--settings FILE] [--add REFERENCE]... [--large | --small]
//                    [--colour | --monochrome] [--hover N] [--screenshot FILE.bmp]
// --add, the style options and the settings file are kept for the next run.
// --hover puts the mouse over toolbar button N (from 1); --screenshot writes
// the window to FILE.bmp once it is drawn (and hovered), then exits.
#pragma once

#include <string>
#include <vector>

struct Options {
    std::string settings;
    std::vector<std::string> add;
    int large = -1;  // -1: as the settings say
    int colour = -1;
    int hover = 0;  // from 1; 0: none
    std::string screenshot;
    std::string error;  // set when the command line is wrong
};

Options ParseCommandLine(int count, char** arguments);
