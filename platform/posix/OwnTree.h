#pragma once
// Whether what a folder left behind can be proven this user's own before it is removed or moved
// out: a folder others can write into may hold what another user put there.
namespace platform {

// Whether what fd holds (a file, or a folder with all inside it, no link followed) belongs to
// this process's user.
bool OwnedWhole(int fd) noexcept;

}  // namespace platform
