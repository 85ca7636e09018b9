#pragma once
// Start-up of the basket: the application object, the three forms in order, the message loop.
#include <string>

struct BasketCommandLine {
    std::string SettingsFile;   // --settings FILE; empty for the default place
    std::string UpdateUrl;      // --update-url URL; empty for the built-in update page
};

// Reads [--settings FILE] [--update-url URL] from the words after the program name;
// false for anything else.
bool ParseBasketCommandLine(int argc, char** argv, BasketCommandLine& options);

// Runs the basket until its window closes or the program is told to quit. Returns the exit
// code: 0 on every way out, also when a basket on the same settings file was told to come to
// notice instead; 1 when that basket does not answer. An exception that escapes is shown in the
// standard error box.
int RunBasket(int& argc, char** argv, const BasketCommandLine& options);
