// Start-up cost of the commands against cp: `dropbasket --version` against `cp --version`, and
// `dropbasket drop --to DIR --text hi` against `cp` of a small file into DIR, each run into a
// fresh, empty folder. The runs take turns; prints the medians and the dropbasket / cp ratios.
//
// command_startup_bench [--binary PATH] [--other PATH] [--runs N]
//   --binary  the dropbasket executable (default $DROPBASKET_BINARY)
//   --other   another build's dropbasket, measured in the same turns, for a before and after
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Milliseconds from spawning argv until it has ended; -1 when it failed.
double RunMs(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Contender {
    std::string label;
    // The command line for a run into the given empty folder.
    std::vector<std::string> (*argv)(const std::string& program, const fs::path& folder, const fs::path& small);
    std::string program;
    std::vector<double> ms;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string binary = std::getenv("DROPBASKET_BINARY") ? std::getenv("DROPBASKET_BINARY") : "";
    std::string other;
    int runs = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string word = argv[i];
        if (word == "--binary")
            binary = argv[i + 1];
        else if (word == "--other")
            other = argv[i + 1];
        else if (word == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (binary.empty()) {
        std::fprintf(stderr, "command_startup_bench: --binary PATH or $DROPBASKET_BINARY is needed\n");
        return 2;
    }
    const fs::path work = fs::temp_directory_path() / ("command_startup_bench." + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path small = work / "hi";
    std::ofstream(small) << "hi";

    const auto version = [](const std::string& program, const fs::path&, const fs::path&) {
        return std::vector<std::string>{program, "--version"};
    };
    const auto copy = [](const std::string& program, const fs::path& folder, const fs::path& file) {
        return std::vector<std::string>{program, file.string(), folder.string()};
    };
    const auto drop = [](const std::string& program, const fs::path& folder, const fs::path&) {
        return std::vector<std::string>{program, "drop", "--to", folder.string(), "--text", "hi"};
    };
    std::vector<std::vector<Contender>> groups = {
        {{"cp --version", version, "cp", {}}, {"dropbasket --version", version, binary, {}}},
        {{"cp of a small file", copy, "cp", {}}, {"dropbasket drop --text hi", drop, binary, {}}},
    };
    if (!other.empty()) {
        groups[0].push_back({"other --version", version, other, {}});
        groups[1].push_back({"other drop --text hi", drop, other, {}});
    }
    int folders = 0;
    for (int i = 0; i < runs; ++i)
        for (auto& group : groups)
            for (Contender& c : group) {
                const fs::path folder = work / std::to_string(folders++);
                fs::create_directory(folder);
                const double ms = RunMs(c.argv(c.program, folder, small));
                if (ms < 0) {
                    std::fprintf(stderr, "command_startup_bench: %s failed\n", c.label.c_str());
                    fs::remove_all(work);
                    return 1;
                }
                c.ms.push_back(ms);
                fs::remove_all(folder);
            }
    fs::remove_all(work);

    std::printf("%d interleaved runs each, medians\n", runs);
    for (const auto& group : groups) {
        const double anchor = Median(group[0].ms);
        std::printf("%-28s %8.3f ms\n", group[0].label.c_str(), anchor);
        for (std::size_t i = 1; i < group.size(); ++i) {
            const double m = Median(group[i].ms);
            std::printf("%-28s %8.3f ms %7.2fx\n", group[i].label.c_str(), m, m / anchor);
        }
    }
    return 0;
}
