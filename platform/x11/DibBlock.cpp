/*
 * Flattens a picture onto white and writes it as a 40-byte info header followed by the pixel rows.
 * All header numbers go through PutLE, so the block's byte order does not depend on the machine's.
 */
#include "platform/x11/DibBlock.h"

#include <cstdint>

#include <QImage>
#include <QPainter>

namespace platform {
namespace {

// Lowest byte first: 24 in width 2 gives 18 00 in hex. The string must already reach at + width.
void PutLE(std::string& out, std::size_t at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string DibBlock(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    const int width = flat.width(), height = flat.height();
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16. The padding
    // stays zero from the string's fill.
    const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t pixelsSize = rowSize * height;

    std::string dib(40 + pixelsSize, '\0');
    PutLE(dib, 0, 40, 4);  // biSize
    PutLE(dib, 4, static_cast<std::uint32_t>(width), 4);
    PutLE(dib, 8, static_cast<std::uint32_t>(height), 4);  // positive: bottom-up rows
    PutLE(dib, 12, 1, 2);                                  // planes
    PutLE(dib, 14, 24, 2);                                 // bit count
    PutLE(dib, 16, 0, 4);                                  // BI_RGB
    PutLE(dib, 20, static_cast<std::uint32_t>(pixelsSize), 4);
    PutLE(dib, 24, static_cast<std::uint32_t>(image.dotsPerMeterX()), 4);
    PutLE(dib, 28, static_cast<std::uint32_t>(image.dotsPerMeterY()), 4);
    for (int y = 0; y < height; ++y) {
        // The last image row is written first.
        const uchar* src = flat.constScanLine(height - 1 - y);
        char* dst = dib.data() + 40 + y * rowSize;
        for (int x = 0; x < width; ++x) {
            // RGB888 holds red first, a DIB blue first, so the outer bytes swap.
            dst[3 * x] = static_cast<char>(src[3 * x + 2]);
            dst[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
            dst[3 * x + 2] = static_cast<char>(src[3 * x]);
        }
    }
    return dib;
}

}  // namespace platform
