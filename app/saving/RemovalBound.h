#pragma once
// A program that ends does not wait for a big tree to go: while a RemovalBound lives on a thread,
// the removals there whose leftovers the next start's sweep takes (a cancelled drop's staging
// folder, a cancelled copy's hidden folder) stop once its stop() says so.
#include <functional>

class RemovalBound {
public:
    explicit RemovalBound(std::function<bool()> stop);
    ~RemovalBound();
    RemovalBound(const RemovalBound&) = delete;
    RemovalBound& operator=(const RemovalBound&) = delete;

private:
    std::function<bool()> stop_;
    const std::function<bool()>* outer_;
};

// The stop of the bound living on this thread; one that never stops when none does.
const std::function<bool()>& CurrentRemovalBound();
