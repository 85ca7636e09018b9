// A packed DIB as a drag hands it over, turned into a BMP file and loaded as the drop target does.
#include <QImage>

#include "Common/MOleDragDrop.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file = BmpFileOfDIB(data, size);
    QImage image;
    image.loadFromData(file, "BMP");
    return 0;
}
