#pragma once
// Pictures in the clipboard's bitmap format.
#include <string>

class QImage;

namespace platform {

// A packed 24-bit bottom-up DIB (info header and pixels, no file header); transparent
// parts are laid on white.
std::string DibBlock(const QImage& image);

}  // namespace platform
