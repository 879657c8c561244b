// The libcurl functions the library uses, resolved from libcurl.so.4 on first need rather than at
// start-up: curl and its dependencies cost a program that has not made a request yet several
// milliseconds before main(). Calls go through the table; curl/curl.h still provides the types.
#pragma once

#include <curl/curl.h>

namespace kovel {

struct curl_api {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_global_cleanup) global_cleanup;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// The table, loaded and curl_global_init run once on the first call (from any thread); null when
// libcurl cannot be loaded, lacks a function or fails to initialise, and then on every later call.
const curl_api* curl();

}  // namespace kovel
