/*
 * Registers itself with Qt as the process-wide handler for the file scheme; Qt calls the Open slot
 * by its name.
 */
#include "FileUrlRecorder.h"

#include <QDesktopServices>

FileUrlRecorder::FileUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }

FileUrlRecorder::~FileUrlRecorder() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
