#pragma once
// The program's usage, shared by its entries.
inline constexpr char kUsage[] =
    "usage: dropbasket [--settings FILE] [--update-url URL]   start the basket\n"
    "       dropbasket check-update [--update-url URL]        ask the update page for a newer version\n"
    "       dropbasket drop [OPTIONS] [FILE...]               save a drop without a window (drop --help)\n"
    "       dropbasket paste [OPTIONS]                        save the clipboard without a window (paste --help)\n"
    "       dropbasket --version                              print the version\n"
    "       dropbasket --help                                 print this help\n";
