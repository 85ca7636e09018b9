#pragma once
// What a program the basket starts now would inherit: the HTTP helper is started, as the
// update check starts it, as a stand-in that lists its own open descriptors. Standard input,
// output and error are left out, and so is what was open before (given as a baseline).
#include <set>
#include <string>

// Each inherited descriptor as "N -> what it is open on". Raises std::runtime_error when the
// stand-in cannot be run, or cannot be seen to list a descriptor opened without close-on-exec.
std::set<std::string> DescriptorsAStartedProgramGets();
