// The stand-in service speaks the service's formats: our parsers read its answers, and its streams
// honour byte ranges, whether they come from files or are generated.
#include <gtest/gtest.h>

#include <memory>

#include "glimmerfetch/parsing/Parser.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_folder.h"
#include "tools/loopback/answers.h"
#include "tools/standin/service.h"

namespace {

using gf::test::talk;

class StandinTest : public gf::test::TempFolderTest {
 protected:
  void start(const std::string& media) { service_ = std::make_unique<standin::running_service>(media); }
  // The body of the answer to a GET of `target` through the stand-in as a proxy.
  std::string get(const std::string& target, const std::string& extra_headers = "") {
    const std::string answer =
        talk(service_->server(), "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra_headers + "\r\n");
    const auto end = answer.find("\r\n\r\n");
    status_line_ = answer.substr(0, answer.find("\r\n"));
    return end == std::string::npos ? "" : answer.substr(end + 4);
  }

  std::unique_ptr<standin::running_service> service_;
  std::string status_line_;
};

TEST_F(StandinTest, VideoInformationParsesIntoItsStreams) {
  start("");
  gf::Parser parser;
  parser.answer_text = get("http://www.youtube.com/get_video_info?video_id=sz000102400");
  EXPECT_NE(parser.answer_text.find("%25"), std::string::npos);  // the stream map is escaped twice
  gf::percent_decode_all(parser.answer_text);
  gf::data_pack pack;
  ASSERT_EQ(parser.parse_video_info(pack), gf::parse_ok);
  gf::finish_video_info(pack);

  EXPECT_EQ(pack.title, "Generated clip of 102400 bytes");
  EXPECT_EQ(pack.length_seconds, 125);
  ASSERT_EQ(pack.formats.size(), 3u);
  EXPECT_EQ(pack.formats[0].type, "video:webm");
  EXPECT_EQ(pack.formats[0].codecs, "vp8.0,+vorbis");
  EXPECT_EQ(pack.formats[0].resolution, "640x360");
  EXPECT_EQ(pack.formats[2].codecs, "no codec format");
  EXPECT_EQ(pack.formats[0].url,
            service_->origin() + "/videoplayback?id=sz000102400&itag=43&type=video/webm");

  // The stream address answers with the generated body.
  const std::string body = get(pack.formats[0].url);
  EXPECT_EQ(body.size(), 102400u);
  EXPECT_EQ(gf::loopback::pattern_mismatch(0, body), body.size());
}

TEST_F(StandinTest, RefusedVideosCarryTheirErrorCode) {
  start("");
  const struct {
    const char* id;
    int result;
  } cases[] = {{"fail0000150", -150},
               {"fail0000002", -2},
               {"unknown0000", -100},
               {"nostatus000", -1},
               {"malformed00", -2}};
  for (const auto& c : cases) {
    gf::Parser parser;
    parser.answer_text = get(std::string("/get_video_info?video_id=") + c.id);
    gf::percent_decode_all(parser.answer_text);
    gf::data_pack pack;
    EXPECT_EQ(parser.parse_video_info(pack), c.result) << c.id;
  }
}

TEST_F(StandinTest, MediaFilesAreVideosServedWithRanges) {
  write_file(path("abcdefghijk.mp4"), "0123456789");
  write_file(path("short.mp4"), "not a video: the name is no identifier");
  start(folder);

  gf::ParserSearch search;
  const std::string page = get("http://www.youtube.com/results?search_query=cats&aq=f");
  search.parse_results(page.data(), static_cast<int32_t>(page.size()));
  ASSERT_FALSE(search.results.empty());
  EXPECT_EQ(search.results[0], (std::pair<std::string, std::string>{"abcdefghijk", "abcdefghijk"}));
  for (const auto& [id, title] : search.results) EXPECT_NE(id, "short");

  const std::string stream = "/videoplayback?id=abcdefghijk&itag=18&type=video/mp4";
  EXPECT_EQ(get(stream), "0123456789");
  EXPECT_EQ(status_line_, "HTTP/1.1 200 OK");
  EXPECT_EQ(get(stream, "Range: bytes=4-\r\n"), "456789");
  EXPECT_EQ(status_line_.substr(0, 12), "HTTP/1.1 206");
  get(stream, "Range: bytes=10-\r\n");
  EXPECT_EQ(status_line_.substr(0, 12), "HTTP/1.1 416");
}

TEST_F(StandinTest, TitlesFileNamesMediaVideos) {
  write_file(path("harbourDawn.webm"), "webm bytes");
  write_file(path("sourdough01.mp4"), "mp4 bytes");
  write_file(path("untitled_01.webm"), "no line for me");
  write_file(path("titles.txt"),
             "harbourDawn 4:05 Morning Light over the Harbour - Timelapse\r\n"
             "sourdough01 Sourdough at Home: the Beginner's Guide\n"
             "short 1:00 an id that is too short\n"
             "nofile00000 0:30 a title without a file\n");
  start(folder);

  const struct {
    const char* id;
    const char* title;
    int length_seconds;
  } cases[] = {{"harbourDawn", "Morning Light over the Harbour - Timelapse", 245},
               {"sourdough01", "Sourdough at Home: the Beginner's Guide", 60},
               {"untitled_01", "untitled_01", 60}};
  for (const auto& c : cases) {
    gf::Parser parser;
    parser.answer_text = get(std::string("/get_video_info?video_id=") + c.id);
    gf::percent_decode_all(parser.answer_text);
    gf::data_pack pack;
    ASSERT_EQ(parser.parse_video_info(pack), gf::parse_ok) << c.id;
    gf::finish_video_info(pack);
    EXPECT_EQ(pack.title, c.title);
    EXPECT_EQ(pack.length_seconds, c.length_seconds) << c.id;
  }

  // Search lists the media files in id order, by their titles; a title without a file is no video.
  gf::ParserSearch search;
  const std::string page = get("http://www.youtube.com/results?search_query=harbour");
  search.parse_results(page.data(), static_cast<int32_t>(page.size()));
  ASSERT_GE(search.results.size(), 3u);
  EXPECT_EQ(search.results[0], (std::pair<std::string, std::string>{
                                   "harbourDawn", "Morning Light over the Harbour - Timelapse"}));
  EXPECT_EQ(search.results[1].first, "sourdough01");
  EXPECT_EQ(search.results[2].first, "untitled_01");
  gf::Parser parser;
  parser.answer_text = get("/get_video_info?video_id=nofile00000");
  gf::percent_decode_all(parser.answer_text);
  gf::data_pack pack;
  EXPECT_LT(parser.parse_video_info(pack), 0);
}

}  // namespace
