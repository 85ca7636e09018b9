// The window states merged into what a window already carries before it is mapped.
#include "platform/x11/WindowManagerState.h"

#include <gtest/gtest.h>

namespace {

using Atoms = std::vector<std::uint32_t>;

// Vectors compare element by element, so merged pins the order of the atoms as well as which ones
// remain.
struct Case {
    const char* what;
    Atoms existing, add, remove, merged;
};

TEST(WindowManagerState, MergedStatesAddsWhatIsMissingAndTakesOutWhatIsUnwanted)
{
    // Existing atoms keep their places and missing ones follow in add order: {2} with {1, 2, 3}
    // gives {2, 1, 3}.
    const Case cases[] = {
        {"nothing yet", {}, {1, 2, 3}, {}, {1, 2, 3}},
        {"present ones are not doubled", {2}, {1, 2, 3}, {}, {2, 1, 3}},
        {"others are kept in order", {9, 8}, {1}, {}, {9, 8, 1}},
        {"a removed one goes", {1, 2, 3}, {1}, {2, 3}, {1}},
        {"removing what is absent changes nothing", {1}, {1}, {2, 3}, {1}},
        {"doubles in the property collapse", {4, 4}, {}, {}, {4}},
    };
    // EXPECT_EQ does not end the test on a mismatch, so later rows still run and what tells which
    // one failed.
    for (const Case& c : cases)
        EXPECT_EQ(MergedStates(c.existing, c.add, c.remove), c.merged) << c.what;
}

}  // namespace
