#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

// The built dropbasket program, as the tests' environment names it.
QString BasketBinary();

struct BasketRunResult {
    int exitCode = -1;  // -1: it crashed or did not end within 30 s
    std::string out;
    std::string err;
};

struct BasketRunOptions {
    std::string input;
    std::filesystem::path cwd;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// Runs dropbasket with ARGS, INPUT on its standard input, and waits for its end.
BasketRunResult RunBasket(const std::vector<std::string>& args, const BasketRunOptions& options = {});
