#pragma once
#include <curl/curl.h>

#include <memory>

// Owners of libcurl handles: each frees its handle with the library's own call. An easy handle
// must leave its multi handle (curl_multi_remove_handle) before its owner lets it go.
namespace eng {

struct CurlFree {
  void operator()(CURL* p) const { curl_easy_cleanup(p); }
  void operator()(curl_slist* p) const { curl_slist_free_all(p); }
  void operator()(CURLU* p) const { curl_url_cleanup(p); }
  void operator()(char* p) const { curl_free(p); }
};

using CurlEasyPtr = std::unique_ptr<CURL, CurlFree>;
using CurlListPtr = std::unique_ptr<curl_slist, CurlFree>;
using CurlUrlPtr = std::unique_ptr<CURLU, CurlFree>;
using CurlText = std::unique_ptr<char, CurlFree>;

}  // namespace eng
