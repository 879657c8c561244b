/*
 * Turns an entered address, or a task that broke off, into a download_request for
 * task_session::start_download. Both paths first check the download limit, then retrieve the
 * video's information into a data_pack and build a format_offer from it. A new attempt lets the
 * user pick a format, while a resume reuses the earlier format line, folder and name if the fresh
 * offer still lists that line.
 */
#include "glimmerfetch/downloading/add_task.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "glimmerfetch/downloading/retrieval.h"
#include "glimmerfetch/downloading/texts.h"
#include "glimmerfetch/platform/text.h"

namespace gf {
namespace {

// Makes one line per format, in pack order, so an index into offer.lines is also an index into
// pack.formats.
format_offer make_offer(const data_pack& pack) {
  format_offer offer;
  for (const internal_data& f : pack.formats)
    offer.lines.push_back(choice_line(f.type, f.codecs, f.resolution));
  offer.title = platform::to_local_text(pack.title);
  offer.length_line = length_line(pack.length_seconds);
  return offer;
}

bool refused_past_limit(task_session& s) {
  if (s.admits_new_task()) return false;
  s.shell().show_placed_message(limit_message(s.download_limit()), 150, 50);
  return true;
}

// Holds a running slot from the format selection on when further downloads are not queued, so the
// limit stays exact; with the queue on the session decides when the task starts.
struct slot_claim {
  bool held = false;
  bool refused = false;
};
// With the queue on, nothing is held or refused. Otherwise try_raise takes a slot unless the count
// is at the limit. A held slot must be lowered when no download starts, or else passed to
// start_download.
slot_claim claim_slot(task_session& s) {
  if (s.settings().queue_downloads()) return {};
  if (s.running_count.try_raise(s.download_limit())) return {true, false};
  s.shell().show_placed_message(limit_message(s.download_limit()), 150, 50);
  return {false, true};
}

std::optional<data_pack> retrieve(task_session& s, const std::string& video_id) {
  Parser parser;
  parser.video_id = video_id;
  return retrieve_video_info(parser, s.shell(), s.settings());
}

// Offers the video's streams in the format selection and hands the chosen one to the session.
void choose_and_start(task_session& s, data_pack pack) {
  // The slot is claimed before the dialog, so the count covers the time the user spends choosing.
  // A refusal shows its message and offers nothing.
  const slot_claim slot = claim_slot(s);
  if (slot.refused) return;
  const format_offer offer = make_offer(pack);
  format_choice choice = s.shell().ask_format(offer);
  const bool picked = choice.chosen_format_index >= 0 &&
                      static_cast<std::size_t>(choice.chosen_format_index) < pack.formats.size();
  // A closed dialog, or an index outside the formats, gives the slot back and starts nothing.
  if (choice.chosen_path.empty() || !picked) {
    if (slot.held) s.running_count.lower();
    return;
  }

  download_request request;
  request.stream = choice.chosen_format_index;
  request.stream_line = offer.lines[static_cast<std::size_t>(choice.chosen_format_index)];
  request.video = std::move(pack);
  request.folder = std::move(choice.folder);
  request.file_name = std::move(choice.file_name);
  request.title = std::move(choice.title);
  request.length_text = std::move(choice.length_text);
  s.start_download(std::move(request), slot.held);
}

}  // namespace

void NewURLClick(task_session& s) {
  if (refused_past_limit(s)) return;

  Parser parser;
  const std::string entered = s.shell().ask_address();
  const std::string video_id = parser.extract_video_id(trim_entered(entered));
  if (video_id == bad_id) {
    // Nothing handed back is a closed dialog, which stays silent.
    if (!entered.empty()) s.shell().show_placed_message(no_identifier_message, 150, 50);
    return;
  }
  std::optional<data_pack> pack = retrieve(s, video_id);
  if (pack) choose_and_start(s, std::move(*pack));
}

void resume_task(task_session& s, task_id id) {
  const std::optional<task_session::resumable> earlier = s.resumable_of(id);
  const std::optional<detail_thing> record = s.task_table.record(id);
  // Because of the short-circuit, the limit message appears only for a task that has both its
  // resume data and its table record.
  if (!earlier || !record || refused_past_limit(s)) return;
  std::optional<data_pack> pack = retrieve(s, record->video_id);
  if (!pack) return;

  const format_offer offer = make_offer(*pack);
  // The earlier stream is found again by its format line, and its position in the fresh offer
  // becomes the new stream index.
  const auto same = std::find(offer.lines.begin(), offer.lines.end(), earlier->stream_line);
  if (same == offer.lines.end()) {
    choose_and_start(s, std::move(*pack));
    return;
  }
  const slot_claim slot = claim_slot(s);
  if (slot.refused) return;
  download_request request;
  request.stream = static_cast<int32_t>(same - offer.lines.begin());
  request.stream_line = *same;
  request.title = offer.title;
  request.length_text = offer.length_line;
  request.folder = earlier->folder;
  request.file_name = earlier->file_name;
  request.video = std::move(*pack);
  s.start_download(std::move(request), slot.held);
}

}  // namespace gf
