#pragma once
// A dragged picture's name, which needs the image readers; its file is kept by
// DraggedPictureFiles, which needs no display.
#include <QByteArray>
#include <QString>

#include "platform/posix/DraggedPictureFiles.h"

namespace platform {

// The name with the suffix that fits the picture's format (as detected from its bytes):
// an image suffix that does not fit is replaced, a missing one is added.
QString NameWithPictureSuffix(const QString& name, const QByteArray& bytes);

}  // namespace platform
