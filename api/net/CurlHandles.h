/*
 * Gives libcurl's easy, multi, list, URL and string handles unique_ptr types whose deleters call
 * libcurl's matching release function, so each handle is freed once when its owner goes.
 */
#pragma once

#include <curl/curl.h>

#include <memory>

// Owning pointers for libcurl's handles.
namespace sidrel::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};
// For text libcurl allocates, which goes back through curl_free.
struct StringDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using String = std::unique_ptr<char, StringDeleter>;

// libcurl's process-wide start-up, done once and never undone.
void initialize();

}  // namespace sidrel::curl
