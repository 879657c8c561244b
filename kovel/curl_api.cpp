// Loads libcurl on first need. Nothing links it, so nothing else may name a curl function directly.
#include "kovel/curl_api.h"

#include <dlfcn.h>

namespace kovel {
namespace {

template <class F>
bool resolve(void* library, const char* name, F& slot) {
  slot = reinterpret_cast<F>(::dlsym(library, name));
  return slot != nullptr;
}

struct loaded_curl {
  curl_api api{};
  bool ready = false;

  loaded_curl() {
    // RTLD_LOCAL: curl's symbols stay out of the global scope of the program that loads us.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool found = resolve(library, "curl_global_init", api.global_init) &&
                 resolve(library, "curl_global_cleanup", api.global_cleanup) &&
                 resolve(library, "curl_easy_init", api.easy_init) &&
                 resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
                 resolve(library, "curl_easy_setopt", api.easy_setopt) &&
                 resolve(library, "curl_easy_perform", api.easy_perform) &&
                 resolve(library, "curl_slist_append", api.slist_append) &&
                 resolve(library, "curl_slist_free_all", api.slist_free_all);
    // curl's global state must exist before handles are made on several threads; it is made here,
    // under the guard of the static that holds it, so exactly once.
    ready = found && api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }
  // curl stays mapped to the end: its own and its dependencies' exit handlers run after this one.
  ~loaded_curl() {
    if (ready) api.global_cleanup();
  }
  loaded_curl(const loaded_curl&) = delete;
  loaded_curl& operator=(const loaded_curl&) = delete;
};

}  // namespace

const curl_api* curl() {
  static const loaded_curl loaded;
  return loaded.ready ? &loaded.api : nullptr;
}

}  // namespace kovel
