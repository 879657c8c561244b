// The stand-in service's answers to each request, on top of the loopback server.
#pragma once

#include "tools/loopback/server.h"
#include "tools/standin/catalogue.h"

namespace standin {

// Answers "/get_video_info", "/results" and the stream addresses, whether the target is a path or an
// absolute address (as a proxy receives it). Stream addresses in answers start with `origin`.
class service {
 public:
  service(catalogue videos, std::string origin) : videos_(std::move(videos)), origin_(std::move(origin)) {}
  void answer(const gf::loopback::request& req, gf::loopback::connection& conn) const;

 private:
  catalogue videos_;
  std::string origin_;
};

// The value of `key` in the query of a target ("/path?a=1&key=v"), still form-encoded.
std::string query_value(const std::string& target, const std::string& key);

}  // namespace standin
