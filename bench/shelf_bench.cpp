// The shelf with 10,000 drops in the history: the time from asking for it until its window is on
// screen, against a bare window of the same size shown the same way, and the time a key in the
// filter takes, against the same key in a bare line edit. Run it under an X server
// (bash tests/e2e/with-xvfb.sh build/bench/shelf_bench); prints the medians and their ratios.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/history/DropHistory.h"
#include "app/shelf/ShelfWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 9;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from making the window until it is exposed, as its first showing takes.
template <typename Make>
double OnScreen(Make make)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> window = make();
    if (!QTest::qWaitForWindowExposed(window.get(), 5000))
        std::fputs("shelf_bench: a window was not exposed\n", stderr);
    QCoreApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    window.reset();
    QCoreApplication::processEvents();
    return ms;
}

// Milliseconds of each key typed into edit, the events it caused handled.
std::vector<double> Keys(QLineEdit* edit, const char* text)
{
    std::vector<double> times;
    edit->clear();
    QCoreApplication::processEvents();
    for (const char* key = text; *key; ++key) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(edit, *key);
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("shelf_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "notes");
    const std::string file = (dir / "h.history.sqlite3").string();
    {
        DropHistory history(file);
        for (int i = 0; i < DropHistory::kKeptDrops; ++i) {
            const fs::path saved = dir / "notes" / ("drop " + std::to_string(i) + (i % 3 ? ".txt" : ".png"));
            std::FILE* f = std::fopen(saved.c_str(), "w");
            if (f)
                std::fclose(f);
            DropRecord drop{0, NowMs() - i * 60'000, i % 2 ? "Notes" : "Pictures", (dir / "notes").string(),
                            {SavedPathOf(saved.string())}, i % 5 ? "" : "https://example.org/" + std::to_string(i), "",
                            false};
            history.Add(drop);
        }
    }

    std::vector<double> shelf, bare;
    for (int run = 0; run < kRuns; ++run) {
        shelf.push_back(OnScreen([&] {
            auto window = std::make_unique<ShelfWindow>(file);
            window->Open(true, QRect(200, 200, 54, 54));
            return window;
        }));
        bare.push_back(OnScreen([] {
            auto window = std::make_unique<QWidget>();
            window->resize(420, 360);
            window->show();
            return window;
        }));
    }

    ShelfWindow window(file);
    window.Open(true, QRect(200, 200, 54, 54));
    QTest::qWaitForWindowExposed(&window);
    QLineEdit edit;
    edit.show();
    QTest::qWaitForWindowExposed(&edit);
    std::vector<double> filtering, typing;
    for (int run = 0; run < 3; ++run) {
        const auto a = Keys(window.filter, "drop 12");
        const auto b = Keys(&edit, "drop 12");
        filtering.insert(filtering.end(), a.begin(), a.end());
        typing.insert(typing.end(), b.begin(), b.end());
    }
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::printf("shelf on screen with 10,000 drops: %.1f ms (target 100); a bare window of its size: %.1f ms; ratio %.2f\n",
                Median(shelf), Median(bare), Median(shelf) / Median(bare));
    std::printf("filter key: median %.2f ms, longest %.2f ms (target 16); a bare line edit's key: %.3f ms; ratio %.1f\n",
                Median(filtering), *std::max_element(filtering.begin(), filtering.end()), Median(typing),
                Median(filtering) / Median(typing));
    return 0;
}
