#pragma once
// How far the saves in progress have come: the running drop and those queued behind it.
#include <chrono>
#include <cstdint>
#include <string>

struct SaveProgress {
    int filesDone = 0;       // dropped files whose copy has ended
    int filesTotal = 0;      // dropped files of every drop running or waiting, as far as counted
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::chrono::steady_clock::duration running{};  // since the first of these drops began
    // The running drop's files are written by their source program, which tells no total:
    // the done counts grow, the totals mean nothing.
    bool totalOpen = false;

    // 0 … 1: by bytes when their total is known, else by files; 0 while the total is open.
    double Fraction() const;
};

// "1.2 GB": one decimal from KB up, powers of 1024.
std::string ByteSizeText(std::uint64_t bytes);

// The tooltip and command-line line, UTF-8: "正在保存 3/10 个文件，1.2 GB / 4.0 GB", the
// first number being the file now copied; "正在保存，已保存 2 个文件，1.2 GB" while the total is
// open.
std::string SaveProgressText(const SaveProgress& progress);
