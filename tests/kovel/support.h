// Shared pieces of the request library's tests: handles that clean up after themselves, one for a
// loopback server, and a server answer that goes quiet.
#pragma once

#include <gtest/gtest.h>
#include "kovel/Kv.h"
#include "tools/loopback/answers.h"
#include "tools/loopback/server.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

namespace kovel_test {

struct handle_deleter {
  void operator()(kv_handle* h) const {
    kv_finish(h);
    kv_delete(h);
  }
};
using handle_ptr = std::unique_ptr<kv_handle, handle_deleter>;

inline handle_ptr new_handle() {
  return handle_ptr(kv_new());
}

// A handle for `target` on the loopback server `s`.
inline handle_ptr stream_handle(const gf::loopback::server& s, const std::string& target = "/v") {
  handle_ptr h = new_handle();
  EXPECT_EQ(kv_init_common(h.get(), (s.origin() + target).c_str()), 0);
  return h;
}

// Generous bound for things that happen at once when the code is right; only a fault reaches it.
inline constexpr std::chrono::seconds patience{60};

// What another thread does to a running transfer.
inline void request_stop(kv_handle* h) {
  std::atomic_ref<int32_t>(h->stop).store(1, std::memory_order_release);
}
inline int32_t watch(int32_t& slot) {
  return std::atomic_ref<int32_t>(slot).load(std::memory_order_acquire);
}

// A server answer that goes quiet: the head of a 1,000,000-byte body and its first `bytes` bytes, or,
// without `head`, nothing at all; then silence until the client leaves.
inline gf::loopback::handler quiet_after(bool head, std::uint64_t bytes) {
  return [head, bytes](const gf::loopback::request&, gf::loopback::connection& conn) {
    if (head && !(conn.send(gf::loopback::status_head(200, {{"Content-Length", "1000000"}})) &&
                  gf::loopback::send_pattern(conn, 0, bytes)))
      return;
    conn.hold();
  };
}

// Test tables name their rows; gtest prints a row by its name.
template <class Row>
requires requires(const Row& row) {
  row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

}  // namespace kovel_test
