// The search results page, whole or cut anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "glimmerfetch/parsing/Parser.h"

// Feeds up to 1 MiB, which keeps the length within int32, to the search-results parser and aborts
// if the count is below -1, an error comes with results, or any result lacks an 11-character id or
// a title.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  gf::ParserSearch parser;
  const gf::results_outcome outcome =
      parser.parse_results(reinterpret_cast<const char*>(data), static_cast<std::int32_t>(size));
  if (outcome.count < -1) std::abort();
  if (!outcome.error.empty() && !parser.results.empty()) std::abort();
  for (const auto& [id, title] : parser.results)
    if (id.size() != 11 || title.empty()) std::abort();
  return 0;
}
