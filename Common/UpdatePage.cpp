/*
 * Keeps the update page address for the run in one function-local static, built on first use and
 * shared by getter and setter.
 */
#include "Common/UpdatePage.h"

#include "BuildSettings.h"

namespace {

std::string& CurrentUrl()
{
    static std::string url = DROPBASKET_UPDATE_URL;
    return url;
}

}  // namespace

const std::string& UpdatePageUrl() { return CurrentUrl(); }

void SetUpdatePageUrl(const std::string& url) { CurrentUrl() = url.empty() ? DROPBASKET_UPDATE_URL : url; }

const char* ProductSiteUrl() { return DROPBASKET_PRODUCT_SITE; }
