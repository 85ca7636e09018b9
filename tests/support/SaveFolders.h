#pragma once
// A test with a fresh temporary folder holding the two folders a save needs: sources/, to drop
// or copy from, and target/, to save into. Fixtures with a SetUp of their own call this one first.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempFolder.h"

class SaveFolders : public ::testing::Test {
protected:
    void SetUp() override;

    std::filesystem::path Sources() const { return dir_.Path() / "sources"; }
    std::filesystem::path Target() const { return dir_.Path() / "target"; }

    TempFolder dir_;
};
