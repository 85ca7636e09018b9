#pragma once
// What a test reads back from a data object: the formats it lists, and a format's bytes.
#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/ComTypes.h"

// The entries it lists for reading, in its order; an object that cannot list them fails the test.
std::vector<FORMATETC> ListedFormats(IDataObject& data);
// The bytes of format handed over as global memory; nothing when the object refuses it.
std::optional<std::string> GlobalBytes(IDataObject& data, CLIPFORMAT format);
