// A local stand-in for the video service: answers video information, search and stream requests on
// 127.0.0.1, directly or as the HTTP proxy that the program is configured with.
//
//   glimmerfetch-standin [--media FOLDER] [--rate BYTES]
//
// --rate limits every stream body to BYTES a second per connection, so that a download over several
// connections can be measured against one.
//
// Besides the media folder's videos it knows made-up ones (catalogue.h), among them generated streams
// of any size for sizes past 4 GiB and for resuming: "g" + the size as 10 digits honours ranges
// ("g4295000000": 4,295,000,000 bytes), "i" ignores them, "o" and "t" answer them with a Content-Range
// of another start or another total; "G", "I", "O", "T" also break off a first download halfway.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/standin/service.h"

int main(int argc, char** argv) {
  std::string media;
  std::int64_t rate = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--media") == 0 && i + 1 < argc) {
      media = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) {
      const char* text = argv[++i];
      const char* end = text + std::strlen(text);
      const auto [stop, error] = std::from_chars(text, end, rate);
      if (error == std::errc() && stop == end && rate > 0) continue;
    }
    std::fprintf(stderr, "usage: %s [--media FOLDER] [--rate BYTES]\n", argv[0]);
    return 2;
  }

  // Blocked before the server's threads exist, so that they inherit the mask and only sigwait below
  // receives the stop signals.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  standin::running_service service(media);
  if (!service.listening()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  service.set_connection_rate(rate);

  std::printf("%s\n", service.origin().c_str());
  std::printf(
      "Set the proxy of GlimmerFetch to this address; try the video ids sz000102400 or sz003000000,\n"
      "or g + a size of 10 digits (g4295000000: a generated stream past 4 GiB).\n");
  std::fflush(stdout);

  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}
