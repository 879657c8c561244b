#include "glimmerfetch/downloading/add_task.h"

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
  retrieval_state = 0;
  if (video_id == bad_id) {
    // Nothing handed back is a closed dialog, which stays silent.
    if (!entered.empty()) env.shell.show_placed_message(no_identifier_message, 150, 50);
    return;
  }

  data_pack pack;
  retrieve_video_info(parser, pack, env);
  current_info = nullptr;  // the record lives here until it goes to the worker
  if (retrieval_state <= 0) return;

  // Only the GUI thread raises the count and it checked above, so this succeeds; the check keeps the
  // limit exact even if that ever changes.
  if (!env.running.try_raise(running_limit)) {
    env.shell.show_placed_message(limit_message, 150, 50);
    return;
  }

  format_choice choice = env.shell.ask_format(make_offer(pack));
  const bool picked = choice.chosen_format_index >= 0 &&
                      static_cast<std::size_t>(choice.chosen_format_index) < pack.formats.size();
  if (choice.chosen_path.empty() || !picked) {
    env.running.lower();
    return;
  }

  const int32_t index = env.next_index.fetch_add(1);
  detail_thing placeholder;
  placeholder.title = placeholder_title;
  env.shell.set_row(env.table.append(index, placeholder), placeholder);

  // The worker gets its own copies of the record and the dialog's texts, so the next attempt may
  // refill the dialogs at once.
  env.workers.start([&env, pack = std::move(pack), index, choice = std::move(choice)]() mutable {
    download_worker(env, std::move(pack), index, std::move(choice));
  });
}

}  // namespace gf
