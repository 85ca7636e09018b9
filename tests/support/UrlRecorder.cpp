/*
 * Makes this object Qt's handler for three URL schemes while it lives, so
 * QDesktopServices::openUrl calls its Open slot instead.
 */
#include "support/UrlRecorder.h"

#include <QDesktopServices>

namespace {
constexpr const char* kSchemes[] = {"http", "https", "mailto"};
}

UrlRecorder::UrlRecorder()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

UrlRecorder::~UrlRecorder()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}
