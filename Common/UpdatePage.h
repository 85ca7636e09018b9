#pragma once
// The addresses the basket's update check uses in this run.
#include <string>

// The update page: what --update-url set, else the build setting.
const std::string& UpdatePageUrl();
// An empty address restores the build setting.
void SetUpdatePageUrl(const std::string& url);

// The product web site, opened when the user agrees to update.
const char* ProductSiteUrl();
