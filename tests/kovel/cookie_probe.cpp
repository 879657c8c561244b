// Helper process for the cookie tests: the visitor cookie lives as long as the process, so checking
// its first use and its change needs fresh processes. Prints the "Set-Cookie" line of a search, two
// video information requests and another search, all sent through a loopback proxy.
#include "kovel/Kv.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <cstdio>
#include <string>

int main() {
  gf::loopback::server proxy([](const gf::loopback::request&, gf::loopback::connection& conn) {
    gf::loopback::send_body(conn, 200, "ok");
  });
  if (!proxy.listening()) return 1;
  for (int step = 0; step < 4; ++step) {
    kv_handle* h = kv_new();
    bool search = step == 0 || step == 3;
    int32_t prepared = search ? kv_init_search(h, "q") : kv_init(h, "abcDEF12345");
    int32_t length = 0;
    const char* body = nullptr;
    bool ok = prepared >= 0 && kv_proxy(h, proxy.origin().c_str()) == 1 && kv_do(h, &length, &body) == 0;
    kv_finish(h);
    kv_delete(h);
    if (!ok) return 1;
  }
  for (const auto& req : proxy.requests()) {
    std::size_t start = req.raw.find("\r\nSet-Cookie");
    if (start == std::string::npos) return 1;
    std::size_t end = req.raw.find("\r\n", start + 2);
    std::printf("%s\n", req.raw.substr(start + 2, end - start - 2).c_str());
  }
  return 0;
}
