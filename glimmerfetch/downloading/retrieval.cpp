#include "glimmerfetch/downloading/retrieval.h"

#include <cstring>

#include "kovel/Kv.h"

namespace gf {

std::optional<data_pack> retrieve_video_info(Parser& parser, task_desktop& shell, const runtime_settings& settings) {
  data_pack pack;
  const std::string proxy = settings.runtime_proxy();

  kv_handle* h = kv_new();
  bool fetched = false;
  const bool waited = shell.wait_for(
      retrieving_text,
      [&] {
        fetched = h != nullptr && kv_init(h, parser.video_id.c_str()) >= 0 &&
                  (proxy.empty() || kv_proxy(h, proxy.c_str()) >= 0) &&
                  kv_do(h, &pack.answer_size, &pack.answer) >= 0;
      },
      [h] { kv_stop(h); });
  if (fetched) {
    // The answer belongs to the request: copy it, up to a NUL byte, before the request goes.
    const auto size = static_cast<std::size_t>(pack.answer_size > 0 ? pack.answer_size : 0);
    const void* nul = pack.answer != nullptr ? std::memchr(pack.answer, 0, size) : nullptr;
    const std::size_t kept =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - pack.answer) : size;
    parser.answer_text.assign(pack.answer != nullptr ? pack.answer : "", pack.answer != nullptr ? kept : 0);
  }
  if (h != nullptr) {
    kv_finish(h);
    kv_delete(h);
  }
  pack.answer = nullptr;

  if (!waited) return std::nullopt;  // the user gave up waiting: nothing more to say
  if (!fetched) {
    shell.show_message(network_error_message, application_title, message_icon::error);
    return std::nullopt;
  }

  // An answer that still holds a "%" after the decoding passes is refused like one without a status.
  const int result = percent_decode_all(parser.answer_text) ? parser.parse_video_info(pack) : parse_no_status;
  if (result < 0) {
    std::string message = bad_response_message;
    if (result == -150 || result == -100) message += not_open_message;
    shell.show_message(message, application_title, message_icon::error);
    return std::nullopt;
  }
  finish_video_info(pack);
  return pack;
}

}  // namespace gf
