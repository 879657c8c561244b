/*
 * Tests the text helpers of the parsing layer: taking a video identifier from entered text,
 * trimming it, percent decoding in one pass or repeated up to a pass limit, reading a decoded info
 * answer into a data_pack, tidying that record, and building file names. The parse helper decodes
 * the answer fully before parse_video_info reads it. finish_video_info is applied only afterwards,
 * so the expected fields show the record both before and after that tidying step.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "glimmerfetch/parsing/Parser.h"

namespace {

using gf::data_pack;
using gf::Parser;

// Three forms yield an identifier. The first is the value of the first lower-case v= key, up to
// the next & and keeping any line break. The second is a bare 11-byte run of letters, digits, -
// and _ once outer blanks are dropped. The third is an 11-byte path part after /shorts/, /embed/,
// /live/, /v/ or the short host, on the service's own hosts only, matched without regard to case
// and with any port. Everything else returns "BAD ID".
TEST(ExtractVideoId, TakesTheIdentifierOrRefuses) {
  struct Case {
    const char* name;
    std::string entered;
    std::string id;
  };
  const Case cases[] = {
      {"watch page with further keys", "http://www.youtube.com/watch?v=abc&feature=related", "abc"},
      {"v= after another key", "http://www.youtube.com/watch?feature=player&v=abc", "abc"},
      {"line break stays part of it", "http://www.youtube.com/watch?v=abc\r\n", "abc\r\n"},
      {"empty identifier is accepted", "http://www.youtube.com/watch?v=&x=1", ""},
      {"first v= wins", "x?v=one&v=two", "one"},
      {"bare identifier", "dQw4w9WgXcQ", "dQw4w9WgXcQ"},
      {"bare identifier with blanks around", "  dQw4w9WgXc_\r\n", "dQw4w9WgXc_"},
      {"empty text", "", "BAD ID"},
      {"ten characters", "dQw4w9WgXc", "BAD ID"},
      {"twelve characters", "dQw4w9WgXcQQ", "BAD ID"},
      {"a character outside the alphabet", "dQw4w9WgX.Q", "BAD ID"},
      {"blank inside", "dQw4w 9WgXQ", "BAD ID"},
      {"capital V is not the key", "http://host/watch?V=abc", "BAD ID"},
      {"short link", "https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
      {"short link with query, no scheme", "youtu.be/dQw4w9WgXcQ?si=Ab3_x&t=42", "dQw4w9WgXcQ"},
      {"shorts", "https://www.youtube.com/shorts/aBcDeFgHiJk?feature=share", "aBcDeFgHiJk"},
      {"embed on the bare host", "http://youtube.com/embed/aBcDeFgHiJk", "aBcDeFgHiJk"},
      {"live on the mobile host", "m.youtube.com/live/aBcDeFgHiJk#t=1", "aBcDeFgHiJk"},
      {"old player path on the music host", "HTTPS://Music.YouTube.com/v/aBc-eFg_iJk", "aBc-eFg_iJk"},
      {"path form with a port", "http://www.youtube.com:80/shorts/aBcDeFgHiJk/", "aBcDeFgHiJk"},
      {"path form on another site", "https://example.com/shorts/aBcDeFgHiJk", "BAD ID"},
      {"a look-alike host", "https://notyoutube.com/embed/aBcDeFgHiJk", "BAD ID"},
      {"path form with a short identifier", "https://youtu.be/aBcDeFgHiJ", "BAD ID"},
      {"unknown path on the service", "https://www.youtube.com/channel/aBcDeFgHiJk", "BAD ID"},
      {"channel page with no identifier", "https://www.youtube.com/@someone", "BAD ID"},
  };
  for (const Case& c : cases) {
    Parser p;
    EXPECT_EQ(p.extract_video_id(c.entered), c.id) << c.name;
    // A refusal leaves both fields empty; an accepted identifier stores the entered text untouched
    // as page_address, line break and all.
    if (c.id == "BAD ID") {
      EXPECT_EQ(p.video_id, "") << c.name;
      EXPECT_EQ(p.page_address, "") << c.name;
    } else {
      EXPECT_EQ(p.video_id, c.id) << c.name;
      EXPECT_EQ(p.page_address, c.entered) << c.name;
    }
  }
}

// What the add-task command hands to the extraction: the entered text trimmed first.
TEST(ExtractVideoId, FromTrimmedEnteredText) {
  struct Case {
    const char* name;
    std::string entered;
    std::string trimmed;
    std::string id;
  };
  // trim_entered drops spaces, tabs, carriage returns and line feeds from both ends only; an inner
  // line feed survives and becomes part of a v= value, as in "ab\ncd".
  const Case cases[] = {
      {"Enter after the address", "http://www.youtube.com/watch?v=abc\n", "http://www.youtube.com/watch?v=abc", "abc"},
      {"Windows line end", "youtu.be/dQw4w9WgXcQ\r\n", "youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
      {"tabs and spaces on both sides", " \t https://youtu.be/dQw4w9WgXcQ\t ", "https://youtu.be/dQw4w9WgXcQ",
       "dQw4w9WgXcQ"},
      {"blank lines around", "\n\nhttps://m.youtube.com/shorts/aBcDeFgHiJk\n\n",
       "https://m.youtube.com/shorts/aBcDeFgHiJk", "aBcDeFgHiJk"},
      {"a line break inside stays", "watch?v=ab\ncd", "watch?v=ab\ncd", "ab\ncd"},
      {"only blanks", " \t\r\n ", "", "BAD ID"},
      {"words without an identifier", "  my favourite video\n", "my favourite video", "BAD ID"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gf::trim_entered(c.entered), c.trimmed) << c.name;
    EXPECT_EQ(Parser().extract_video_id(gf::trim_entered(c.entered)), c.id) << c.name;
  }
}

TEST(PercentDecode, OnePassOverTheText) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plus stays", "a%2Bb+c", "a+b+c"},
      {"lower case hex", "%4a", "J"},
      {"upper case hex", "%4A", "J"},
      {"encoded percent decodes once", "%2541", "%41"},
      {"non-hex letters are taken as they come", "%G1", "\x01"},  // (16 * 16 + 1) mod 256
      {"percent in the last byte is dropped", "ab%", "ab"},
      {"percent in the last but one byte is dropped", "ab%4", "ab4"},
      {"no percent", "plain", "plain"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    // Seeded with junk to show that the result replaces the output rather than adding to it.
    std::string out = "junk";
    gf::percent_decode(out, c.in);
    EXPECT_EQ(out, c.out) << c.name;
  }
  // High bytes count as "below A": 16 * (-1 - 48) + 0 is -784, which wraps to 0xF0. Same string in
  // and out.
  std::string s =
      "%\xFF"
      "0x";
  gf::percent_decode(s, s);
  EXPECT_EQ(s, "\xF0x");
}

TEST(PercentDecode, RepeatedPassesEndWithoutPercent) {
  // Traced: pass one gives "%41%2541%2", since the "%2" at the end loses its percent; pass two
  // gives "A%412" and pass three "AA2". With no percent left the call returns true.
  std::string s = "%2541%252541%25%2";
  EXPECT_TRUE(gf::percent_decode_all(s));
  EXPECT_EQ(s, "AA2");
}

// "%25" then "25" n times then "41" loses two bytes a pass and needs n + 2 passes; decoding it to the
// end would make a large answer cost its size squared.
TEST(PercentDecode, GivesUpOnEscapesNestedDeeperThanTheLimit) {
  // nested(n) is 2n + 5 bytes and needs n + 2 passes. So n = limit - 2 finishes exactly at the
  // limit, and n = limit - 1 stops one pass short with "%41" left.
  auto nested = [](std::size_t n) {
    std::string text = "%25";
    for (std::size_t i = 0; i < n; ++i) text += "25";
    return text + "41";
  };
  struct Case {
    const char* name;
    std::string in;
    bool finished;
    std::string out;
  };
  const Case cases[] = {
      {"one level", "%41", true, "A"},
      {"as deep as the limit", nested(gf::decode_pass_limit - 2), true, "A"},
      {"one level too deep", nested(gf::decode_pass_limit - 1), false, "%41"},
      {"a megabyte of nesting", nested(512 * 1024), false, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(gf::percent_decode_all(text), c.finished) << c.name;
    // An empty expected text skips the content check; the megabyte case only asserts that decoding
    // gives up.
    if (!c.out.empty()) {
      EXPECT_EQ(text, c.out) << c.name;
    }
  }
}

// An answer in the shape the service sends once decoded: two streams, the first with codecs.
const std::string two_streams =
    "status=ok&url=http://s1.example/v?id=1&sig=ab&type=video/webm;+codecs=\"vp8.0,+vorbis\"&itag=45,"
    "url=http://s2.example/v?id=2&type=video/x-flv&itag=5"
    "&fmt_list=45/1280x720/99/0/0,22/1280x720/9/0/115&length_seconds=212&title=Tom+%26+Jerry&x=1";

// Sets the identifier and address that the record is expected to copy, and ignores whether full
// decoding finished. Returns parse_video_info's code: 0 on success, negative otherwise.
int parse(const std::string& answer, data_pack& pack) {
  Parser p;
  p.video_id = "abc";
  p.page_address = "http://host/watch?v=abc";
  p.answer_text = answer;
  gf::percent_decode_all(p.answer_text);
  return p.parse_video_info(pack);
}

TEST(ParseVideoInfo, FillsTheRecordFromAWholeAnswer) {
  data_pack pack;
  // Fields as read: a stream's url runs from after url= through its type value, stopping at ';' or
  // '&', so the type stays inside the url. codecs is the text after ;+codecs= up to the next '&',
  // quotes kept. fmt_list items pair with streams in order, current_format is the last stream, and
  // the title stops at the first '&'.
  ASSERT_EQ(parse(two_streams, pack), 0);
  EXPECT_EQ(pack.video_id, "abc");
  EXPECT_EQ(pack.page_address, "http://host/watch?v=abc");
  ASSERT_EQ(pack.formats.size(), 2u);
  EXPECT_EQ(pack.formats[0].url, "http://s1.example/v?id=1&sig=ab&type=video/webm");
  EXPECT_EQ(pack.formats[0].type, "video/webm");
  EXPECT_EQ(pack.formats[0].codecs, "\"vp8.0,+vorbis\"");
  EXPECT_EQ(pack.formats[0].resolution, "45/1280x720/99/0/0");
  EXPECT_EQ(pack.formats[1].url, "http://s2.example/v?id=2&type=video/x-flv");
  EXPECT_EQ(pack.formats[1].codecs, "no codec format");
  EXPECT_EQ(pack.formats[1].resolution, "22/1280x720/9/0/115");
  EXPECT_EQ(pack.current_format.url, pack.formats[1].url);
  EXPECT_EQ(pack.length_seconds, 212);
  EXPECT_EQ(pack.title, "Tom+");  // the decoded "&" ends the title
  EXPECT_EQ(pack.title_length, 4);

  // Tidying turns the slash of each type into a colon, strips the outer quotes from codecs, and
  // keeps only the part of a resolution between its first and second slash. It also makes each
  // plus within the counted title bytes a space.
  gf::finish_video_info(pack);
  EXPECT_EQ(pack.title, "Tom ");
  EXPECT_EQ(pack.formats[0].type, "video:webm");
  EXPECT_EQ(pack.formats[0].codecs, "vp8.0,+vorbis");
  EXPECT_EQ(pack.formats[0].resolution, "1280x720");
  EXPECT_EQ(pack.formats[1].type, "video:x-flv");
  EXPECT_EQ(pack.formats[1].codecs, "no codec format");
  EXPECT_EQ(pack.formats[1].resolution, "1280x720");
}

// -1 means no status, or a failure without a usable code. A positive errorcode comes back negated,
// and a huge one is clamped to -2147483647. -2 marks a stream layout that does not add up: stream
// and fmt_list counts that differ, a ';+' that does not start codecs=, or a type with no url
// before it. A status other than fail parses as success.
TEST(ParseVideoInfo, ResultCodes) {
  struct Case {
    const char* name;
    std::string answer;
    int result;
  };
  // The trailing '&' closes fmt_list, giving one list item for the one stream.
  const std::string one = "status=ok&url=u&type=video/mp4&fmt_list=18/640x360&";
  const Case cases[] = {
      {"no status at all", "url=u&type=video/mp4&fmt_list=18/640x360&title=x", -1},
      {"empty answer", "", -1},
      {"fail with 150", "status=fail&errorcode=150&reason=Embedding+disabled", -150},
      {"fail with 100", "status=fail&errorcode=100", -100},
      {"fail with another code", "status=fail&errorcode=2", -2},
      {"fail with code 0 is still a failure", "status=fail&errorcode=0", -1},
      {"fail with a negative code", "status=fail&errorcode=-150", -1},
      {"fail with a non-numeric code", "status=fail&errorcode=abc", -1},
      {"fail without a code", "status=fail&reason=x", -1},
      {"fail with a huge code", "status=fail&errorcode=99999999999", -2147483647},
      {"one stream", one, 0},
      {"codecs marker misspelt", "status=ok&url=u&type=video/mp4;+codec=\"a\"&fmt_list=1/2&", -2},
      {"plus that does not begin codecs", "status=ok&url=u&type=video/mp4&+x&fmt_list=1/2&", -2},
      {"two streams, one list item", "status=ok&url=a&type=v/a&url=b&type=v/b&fmt_list=1/2&", -2},
      {"one stream, two list items", "status=ok&url=a&type=v/a&fmt_list=1/2,3/4&", -2},
      {"no streams: the empty list still has one item", "status=ok&fmt_list=&", -2},
      {"list without a closing & is empty", "status=ok&url=u&type=v/a&fmt_list=1/2", 0},
      {"no fmt_list", "status=ok&url=u&type=v/a&title=t", -2},
      {"type without url before it", "status=ok&type=v/a&url=u&fmt_list=1/2&", -2},
      {"type running to the end", "status=ok&fmt_list=1/2&url=u&type=v/a", 0},
      {"codecs marker cut short", "status=ok&url=u&type=v/a;+cod", -2},
      {"status other than fail parses", "status=whatever&url=u&type=v/a&fmt_list=1&", 0},
  };
  for (const Case& c : cases) {
    data_pack pack;
    EXPECT_EQ(parse(c.answer, pack), c.result) << c.name;
  }
}

TEST(ParseVideoInfo, FailureLeavesTheRecordUntouched) {
  data_pack pack;
  // The failure code returns before any field is written, although this answer also holds a
  // video_id and a whole stream.
  ASSERT_EQ(parse("status=fail&errorcode=150&video_id=zzz&url=u&type=v/a&fmt_list=1&", pack), -150);
  EXPECT_EQ(pack.video_id, "");
  EXPECT_TRUE(pack.formats.empty());
}

TEST(ParseVideoInfo, CodecsRules) {
  struct Case {
    const char* name;
    std::string stream;  // placed between "status=ok&url=u&" and "&fmt_list=1/a&"
    std::string codecs;
  };
  const Case cases[] = {
      {"codecs up to the next &", "type=video/webm;+codecs=\"vp8.0\"&itag=45", "\"vp8.0\""},
      {"type ending at &", "type=video/webm&itag=45", "no codec format"},
      {"semicolon followed by something else", "type=video/webm;charset=x&itag=45", "no codec format"},
      {"codecs running to the end of the stream part", "type=video/webm;+codecs=\"a,b\"", "\"a,b\""},
  };
  for (const Case& c : cases) {
    data_pack pack;
    // One fmt_list item for the one stream, so every case here must parse. A ';' not followed by
    // '+' only ends the type, while a broken ';+' marker gives -2 in the result-code test.
    ASSERT_EQ(parse("status=ok&url=u&" + c.stream + "&fmt_list=1/a&", pack), 0) << c.name;
    ASSERT_EQ(pack.formats.size(), 1u) << c.name;
    EXPECT_EQ(pack.formats[0].type, "video/webm") << c.name;
    EXPECT_EQ(pack.formats[0].codecs, c.codecs) << c.name;
  }
}

TEST(ParseVideoInfo, LengthAndTitle) {
  const std::string base = "status=ok&url=u&type=v/a&fmt_list=1&";
  struct Case {
    const char* name;
    std::string tail;
    int length;
    std::string title;
  };
  // length_seconds is read as a leading integer after blanks, stopping at the first non-digit and
  // giving 0 when there is none. The title is cut to 255 bytes, and title_length counts the bytes
  // kept.
  const Case cases[] = {
      {"plain", "length_seconds=75&title=Hello+world", 75, "Hello+world"},
      {"non-numeric length", "length_seconds=abc&title=x", 0, "x"},
      {"leading blanks and digits then letters", "length_seconds= 42s&title=x", 42, "x"},
      {"no length, no title", "other=1", 0, ""},
      {"title cut at the decoded &", "title=Rock%26Roll", 0, "Rock"},
      {"long title keeps 255 bytes", "title=" + std::string(300, 'x'), 0, std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    data_pack pack;
    ASSERT_EQ(parse(base + c.tail, pack), 0) << c.name;
    EXPECT_EQ(pack.length_seconds, c.length) << c.name;
    EXPECT_EQ(pack.title, c.title) << c.name;
    EXPECT_EQ(pack.title_length, static_cast<int>(c.title.size())) << c.name;
  }
}

TEST(ParseVideoInfo, TwiceEscapedAnswerIsDecodedFully) {
  data_pack pack;
  // The whole answer is escaped twice. The first pass yields "status=ok&url=http%3A%2F%2F..." and
  // the second the plain url, so one stream and a two-byte title come out; the url again runs
  // through its type.
  ASSERT_EQ(parse("status%3Dok%26url%3Dhttp%253A%252F%252Fs%252Fv%26type%3Dvideo%252Fmp4"
                  "%26fmt_list%3D18%252F640x360%26title%3DCaf%25C3%25A9",
                  pack),
            0);
  ASSERT_EQ(pack.formats.size(), 1u);
  EXPECT_EQ(pack.formats[0].url, "http://s/v&type=video/mp4");
  EXPECT_EQ(pack.title, "Caf\xC3\xA9");
}

TEST(FinishVideoInfo, ShortCodecsAndResolutionsWithoutSlashes) {
  data_pack pack;
  pack.title = "a+b+c";
  pack.title_length = 3;  // only the counted bytes change
  pack.formats = {{"u", "audio/x+y", "\"", "noslash"}, {"u", "t", "\"\"", "18/640x360"}};
  gf::finish_video_info(pack);
  // Pluses sit at bytes 1 and 3, and with a count of 3 only the first lies inside. Pluses in the
  // type become spaces whatever the count, a codecs of one or two quotes becomes empty, and a
  // resolution without a slash stays whole.
  EXPECT_EQ(pack.title, "a b+c");
  EXPECT_EQ(pack.formats[0].type, "audio:x y");
  EXPECT_EQ(pack.formats[0].codecs, "");
  EXPECT_EQ(pack.formats[0].resolution, "noslash");
  EXPECT_EQ(pack.formats[1].codecs, "");
  EXPECT_EQ(pack.formats[1].resolution, "640x360");
}

// Each reserved byte, separator and control byte (below 0x20, 0x7F and NUL) becomes one
// underscore, so the length is unchanged. A name of only "." or ".." becomes underscores, while
// "..." and bytes above 0x7F stay.
TEST(SafeFileName, NeverLeavesTheFolder) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ordinary title", "Caf\xC3\xA9 au lait (live)", "Caf\xC3\xA9 au lait (live)"},
      {"path separators", "../../etc/passwd\\x", ".._.._etc_passwd_x"},
      {"reserved characters", "a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"control bytes", std::string("a\nb\tc\x7f") + '\0' + "d", "a_b_c__d"},
      {"dot", ".", "_"},
      {"dot dot", "..", "__"},
      {"three dots are a name", "...", "..."},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(gf::safe_file_name(c.in), c.out) << c.name;
}

// A title may take the whole 255 bytes the record keeps; with "." and the extension, and with the
// ".part.resume" that a download adds to its name while it runs, the name would be longer than a file
// system allows, and the download would fail at its first byte.
TEST(ProposedFileName, LeavesRoomForThePartialFileAndKeepsTheExtension) {
  // The name plus the 12 bytes of ".part.resume" must fit in 255, so the name gets at most 243
  // bytes; with ".webm" that leaves 238 for the title. 85 three-byte characters make 255 bytes,
  // and 238 / 3 leaves 79 whole characters, 237 bytes. The four-byte character would end at byte
  // 240 against a 239-byte budget for ".mp4", so it is dropped whole. Non-UTF-8 bytes fill the 239
  // exactly, and a 300-byte extension is itself cut to 242, so the title disappears.
  const std::string three_byte = "\xE3\x81\x82";  // one character, three bytes in UTF-8
  auto times = [](const std::string& unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  struct Case {
    const char* name;
    std::string title;
    std::string extension;
    std::string out;
  };
  const Case cases[] = {
      {"short title", "Tom & Jerry", "webm", "Tom & Jerry.webm"},
      {"unsafe bytes", "a/b?c", "flv", "a_b_c.flv"},
      {"exactly fits", std::string(238, 'a'), "webm", std::string(238, 'a') + ".webm"},
      {"one byte over", std::string(239, 'a'), "webm", std::string(238, 'a') + ".webm"},
      {"ASCII cut", std::string(255, 'a'), "webm", std::string(238, 'a') + ".webm"},
      // 85 characters of three bytes: 255 bytes of title; 238 would split the 80th character.
      {"cut between characters", times(three_byte, 85), "webm", times(three_byte, 79) + ".webm"},
      {"cut before a four-byte character", std::string(236, 'a') + "\xF0\x9F\x8E\xB5", "mp4",
       std::string(236, 'a') + ".mp4"},
      {"bytes that are not UTF-8 are cut where they stand", std::string(255, '\x80'), "mp4",
       std::string(239, '\x80') + ".mp4"},
      {"an extension too long on its own", "t", std::string(300, 'e'), "." + std::string(242, 'e')},
  };
  for (const Case& c : cases) {
    const std::string name = gf::proposed_file_name(c.title, c.extension);
    EXPECT_EQ(name, c.out) << c.name;
    EXPECT_LE(name.size() + std::string_view(".part.resume").size(), 255u) << c.name;
  }
}

}  // namespace
