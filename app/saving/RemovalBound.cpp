/*
 * Keeps a per-thread chain of stop functions, linked through outer_, with the innermost in force.
 */
#include "app/saving/RemovalBound.h"

namespace {

thread_local const std::function<bool()>* current = nullptr;

}  // namespace

RemovalBound::RemovalBound(std::function<bool()> stop) : stop_(std::move(stop)), outer_(current) { current = &stop_; }

// Bounds must end in reverse order, on the thread that made them.
RemovalBound::~RemovalBound() { current = outer_; }

const std::function<bool()>& CurrentRemovalBound()
{
    static const std::function<bool()> never = [] { return false; };
    return current ? *current : never;
}
