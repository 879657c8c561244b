#include "glimmerfetch/downloading/add_task.h"

#include <optional>
#include <utility>

#include "glimmerfetch/downloading/retrieval.h"
#include "glimmerfetch/downloading/texts.h"
#include "glimmerfetch/platform/text.h"

namespace gf {
namespace {

format_offer make_offer(const data_pack& pack) {
  format_offer offer;
  for (const internal_data& f : pack.formats)
    offer.lines.push_back(choice_line(f.type, f.codecs, f.resolution));
  offer.title = platform::to_local_text(pack.title);
  offer.length_line = length_line(pack.length_seconds);
  return offer;
}

}  // namespace

void NewURLClick(task_environment& env) {
  if (env.running.value() >= running_limit) {
    env.shell.show_placed_message(limit_message, 150, 50);
    return;
  }

  Parser parser;
  const std::string entered = env.shell.ask_address();
  const std::string video_id = parser.extract_video_id(trim_entered(entered));
  if (video_id == bad_id) {
    // Nothing handed back is a closed dialog, which stays silent.
    if (!entered.empty()) env.shell.show_placed_message(no_identifier_message, 150, 50);
    return;
  }

  std::optional<data_pack> pack = retrieve_video_info(parser, env);
  if (!pack) return;

  // Only the GUI thread raises the count and it checked above, so this succeeds; the check keeps the
  // limit exact even if that ever changes.
  if (!env.running.try_raise(running_limit)) {
    env.shell.show_placed_message(limit_message, 150, 50);
    return;
  }

  const format_offer offer = make_offer(*pack);
  format_choice choice = env.shell.ask_format(offer);
  const bool picked = choice.chosen_format_index >= 0 &&
                      static_cast<std::size_t>(choice.chosen_format_index) < pack->formats.size();
  if (choice.chosen_path.empty() || !picked) {
    env.running.lower();
    return;
  }

  download_request request;
  request.stream = choice.chosen_format_index;
  request.stream_line = offer.lines[static_cast<std::size_t>(choice.chosen_format_index)];
  request.video = std::move(*pack);
  request.folder = std::move(choice.folder);
  request.file_name = std::move(choice.file_name);
  request.title = std::move(choice.title);
  request.length_text = std::move(choice.length_text);
  start_download(env, std::move(request));
}

}  // namespace gf
