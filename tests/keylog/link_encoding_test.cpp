// The link encoding: what it makes of a log, that it reads back every log it writes, and what
// it says of a link it cannot read.
#include "keylog/link_encoding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keylog/key_names.hpp"
#include "support/run_capture.hpp"

namespace divesim {
namespace {

std::string scan(int code) {
  return {'\0', static_cast<char>(code)};
}

TEST(LinkEncoding, ASmallLogByHand) {
  // page 1 space: place 0, step 0; space is key 0 of the names, byte 1.
  // page 2 modifier: place 1, step 1; byte 0.
  // tick 3 down: place 6, step 5; "down" is name 123 (space, 94 characters, 26 Ctrl letters,
  // escape, up), byte 124 = 0x7C.
  // Bytes 00 01 01 00 05 7C, then their CRC-32, 10 DA 26 24, in base64url: AAEB AAV8 ENom JA.
  const KeyLog log{
      {{KeyPlace::page(1), " ", 0}, {KeyPlace::page(2), "", 0}, {KeyPlace::tick(3), scan(80), 0}}};
  EXPECT_EQ(encode_key_log_for_link(log), "2AAEBAAV8ENomJA");
  // No events: the CRC-32 of nothing is 0.
  EXPECT_EQ(encode_key_log_for_link(KeyLog{}), "2AAAAAA");
}

// The fault that decoding `text` throws, or nothing when it decodes.
std::optional<testing::LogFault> link_fault(std::string_view text) {
  try {
    decode_key_log_from_link(text);
  } catch (const Fault& fault) {
    return testing::log_fault_in(fault);
  }
  return std::nullopt;
}

// Links made before the checksum still open as they did.
TEST(LinkEncoding, ReadsTheVersionWithoutAChecksum) {
  const CheckedKeyLog old = decode_key_log_from_link("1AAEBAAV8");
  const CheckedKeyLog again = decode_key_log_from_link("2AAEBAAV8ENomJA");
  EXPECT_EQ(old.log, again.log);
  EXPECT_EQ(old.log.events.size(), 3U);
}

// Every change of one character of a link to another that may stand there, every link cut short
// and one made long: each says that it is damaged, none replays some other dive.
TEST(LinkEncoding, ADamagedLinkSaysSo) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  KeyLog log{{{KeyPlace::page(1), " ", 0}, {KeyPlace::page(2), " ", 0}}};
  for (std::uint64_t tick = 1; tick <= 40; tick += 3) {
    log.events.push_back({KeyPlace::tick(tick), tick % 2 == 0 ? scan(80) : scan(72), 0});
  }
  const std::string link = encode_key_log_for_link(log);
  ASSERT_EQ(link_fault(link), std::nullopt);
  const testing::LogFault damaged{0, "this link is damaged"};
  int changed = 0;
  for (std::size_t at = 1; at < link.size(); ++at) {
    for (const char c : alphabet) {
      std::string text = link;
      if (text[at] == c) {
        continue;
      }
      text[at] = c;
      // The last character's low bits are padding: a change there alone changes no byte.
      const std::optional<testing::LogFault> fault = link_fault(text);
      if (at + 1 == link.size() && !fault) {
        continue;
      }
      ASSERT_EQ(fault, damaged) << text;
      ++changed;
    }
  }
  EXPECT_GT(changed, 60 * static_cast<int>(link.size() - 2));
  for (std::size_t size = 1; size < link.size(); ++size) {
    EXPECT_EQ(link_fault(link.substr(0, size)), damaged) << size;
  }
  const std::vector<std::pair<std::string, testing::LogFault>> cases = {
      {"2" + std::string(200'000, 'A'), damaged},
      {link + "AA", damaged},
      {"2AAEBAAV8", damaged},  // a link of version 1 with the version changed
      {"2AAE=", damaged},
      {"2", damaged},
  };
  for (const auto& [text, fault] : cases) {
    EXPECT_EQ(link_fault(text), fault) << text.substr(0, 40);
  }
}

TEST(LinkEncoding, ReadsBackEveryLogItWrites) {
  KeyLog log;
  log.events.push_back({KeyPlace::page(1), "", 1});
  log.events.push_back({KeyPlace::page(2), "x", 2});
  // Every key once, each queued before a tick of its own, with the queue emptied in between.
  std::uint64_t tick = 1;
  for (const NamedKey& key : named_keys()) {
    if (key.key_text == scan(75) || key.key_text == scan(77)) {
      continue;  // the left arrow pauses and the right arrow ends the dive: below
    }
    tick += 3;
    log.events.push_back({KeyPlace::tick(tick), key.key_text, log.events.size() + 1});
  }
  log.events.push_back({KeyPlace::tick(tick + 200), scan(75), log.events.size() + 1});
  log.events.push_back({KeyPlace::pause(tick + 200), "", log.events.size() + 1});
  log.events.push_back({KeyPlace::tick(key_log_max_tick), scan(77), log.events.size() + 1});
  const std::string text = encode_key_log_for_link(log);
  for (const char c : text) {
    EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_')
        << "'" << c << "' in " << text;
  }
  const CheckedKeyLog decoded = decode_key_log_from_link(text);
  EXPECT_EQ(decoded.log, log);
  EXPECT_EQ(decoded.log.events.back().line, log.events.size());
  EXPECT_EQ(decoded.timeline.dive_end_tick, key_log_max_tick);
}

TEST(LinkEncoding, AHeldKeyCostsUnderThreeCharactersAPress) {
  KeyLog log{{{KeyPlace::page(1), " ", 0}, {KeyPlace::page(2), " ", 0}}};
  for (std::uint64_t tick = 1; tick <= 1000; ++tick) {
    log.events.push_back({KeyPlace::tick(tick), scan(80), 0});
  }
  EXPECT_LE(encode_key_log_for_link(log).size(), 2700U);
}

// A log that comes to rest at tick 100 with captions at ticks 1, 40 (two) and 100.
KeyLog captioned_log() {
  KeyLog log{{{KeyPlace::page(1), " ", 0}, {KeyPlace::page(2), " ", 0}}};
  for (std::uint64_t tick = 1; tick <= 99; tick += 7) {
    log.events.push_back({KeyPlace::tick(tick), scan(80), 0});
  }
  log.events.push_back({KeyPlace::tick(100), scan(75), 0});
  log.captions = {{1, "Down we go.", 0},
                  {40, "The 5-minute bucket fills \xE2\x80\x94 fast.", 0},
                  {40, "Two at one tick: shown together.", 0},
                  {100, "Paused at the bottom.", 0}};
  return log;
}

TEST(LinkEncoding, CaptionsTravelInVersionThree) {
  const KeyLog log = captioned_log();
  const std::string link = encode_key_log_for_link(log);
  ASSERT_EQ(link.front(), '3');
  const CheckedKeyLog decoded = decode_key_log_from_link(link);
  EXPECT_EQ(decoded.log, log);
  // The saved log of what a link replays is the log it was made from, captions and all.
  EXPECT_EQ(key_log_text(decoded.log), key_log_text(log));
  // The events are those of the same log without captions, which is still written as version 2.
  KeyLog bare = log;
  bare.captions.clear();
  const std::string bare_link = encode_key_log_for_link(bare);
  EXPECT_EQ(bare_link.front(), '2');
  EXPECT_EQ(decode_key_log_from_link(bare_link).log, bare);
  EXPECT_EQ(decode_key_log_from_link(link).log.events, bare.events);
}

// A caption of one tick with a text of `size` characters, each `character`.
KeyLog with_caption_of(std::size_t size, std::string_view character) {
  KeyLog log{
      {{KeyPlace::page(1), " ", 0}, {KeyPlace::page(2), " ", 0}, {KeyPlace::tick(5), scan(75), 0}}};
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += character;
  }
  log.captions = {{5, text, 0}};
  return log;
}

TEST(LinkEncoding, ACaptionHasAtMostItsLongestText) {
  for (const std::string_view character : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x90\xA0"}) {
    const KeyLog longest = with_caption_of(caption_longest, character);
    EXPECT_EQ(decode_key_log_from_link(encode_key_log_for_link(longest)).log, longest);
    EXPECT_EQ(link_fault(encode_key_log_for_link(with_caption_of(caption_longest + 1, character))),
              (testing::LogFault{0,
                                 "the link's caption 1 is damaged: a caption of 301 characters; "
                                 "one may have at most 300"}));
  }
}

// A link of version 3 with these bytes, its checksum made for them: what a link says when made
// by hand, or by a program that writes it wrong.
std::string version_three_link(std::vector<std::uint8_t> bytes) {
  // The CRC-32 of zlib and PNG, as the encoder appends it.
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
  }
  crc = ~crc;
  for (const unsigned shift : {24U, 16U, 8U, 0U}) {
    bytes.push_back(static_cast<std::uint8_t>((crc >> shift) & 0xFFU));
  }
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text = "3";
  std::uint32_t bits = 0;
  int count = 0;
  for (const std::uint8_t byte : bytes) {
    bits = (bits << 8U) | byte;
    count += 8;
    while (count >= 6) {
      count -= 6;
      text += alphabet[(bits >> static_cast<unsigned>(count)) & 0x3FU];
    }
  }
  if (count > 0) {
    text += alphabet[(bits << static_cast<unsigned>(6 - count)) & 0x3FU];
  }
  return text;
}

std::vector<std::uint8_t> then(std::vector<std::uint8_t> bytes,
                               const std::vector<std::uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

TEST(LinkEncoding, ABadCaptionInALinkIsRefused) {
  const KeyLog log = with_caption_of(1, "x");
  // page 1 space (step 0, byte 1), page 2 space (step 1, byte 1), tick 5 left (step 9).
  const auto left = index_of_key_text(scan(75));
  ASSERT_TRUE(left.has_value());
  const std::vector<std::uint8_t> keys = {0x00, 0x01, 0x01,
                                          0x01, 0x09, static_cast<std::uint8_t>(*left + 1)};
  // By hand, the caption "x" at tick 5 reads as the encoder writes it.
  EXPECT_EQ(version_three_link(then({0x01, 0x05, 0x01, 'x'}, keys)), encode_key_log_for_link(log));
  const auto damaged = [](std::size_t number, const std::string& what) {
    return testing::LogFault{
        0, "the link's caption " + std::to_string(number) + " is damaged: " + what};
  };
  const std::vector<std::pair<std::vector<std::uint8_t>, testing::LogFault>> cases = {
      {{}, {0, "the link's captions are cut short"}},
      {then({0x05, 0x05, 0x01, 'x'}, keys),
       {0, "the link's captions are damaged: it cannot hold 5 of them"}},
      {{0x01, 0x05}, {0, "the link's captions are damaged: it cannot hold 1 of them"}},
      {{0x01, 0x05, 0x03, 'x'}, damaged(1, "it is cut short")},
      {then({0x01, 0x00, 0x01, 'x'}, keys),
       damaged(1, "its tick is 0, and captions begin at tick 1")},
      {then({0x01, 0x81, 0xC2, 0xD7, 0x2F, 0x01, 'x'}, keys),
       damaged(1, "its tick lies beyond any dive")},  // 100000001
      {then({0x01, 0x05, 0x00}, keys), damaged(1, "a caption needs a text after its tick")},
      {then({0x01, 0x05, 0x02, 'x', '\n'}, keys),
       damaged(1, "a caption's text is printable UTF-8, with no control character: not '\\x0A'")},
      {then({0x01, 0x05, 0x02, 'x', ' '}, keys),
       damaged(1, "its text begins or ends with a blank")},
      {then({0x01, 0x05, 0x02, 0xC3, 'x'}, keys),
       damaged(1, "a caption's text is printable UTF-8, with no control character: not '\\xC3'")},
      {then({0x02, 0x05, 0x01, 'x', 0x01, 0x01, 'y'}, keys),
       {0, "the caption of tick 6 lies beyond the log, whose last tick is 5"}},
  };
  for (const auto& [bytes, fault] : cases) {
    EXPECT_EQ(link_fault(version_three_link(bytes)), fault) << version_three_link(bytes);
  }
  // A version 3 link changed on its way says it is damaged, as a version 2 link does.
  std::string link = encode_key_log_for_link(log);
  link[3] = link[3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(link_fault(link), (testing::LogFault{0, "this link is damaged"}));
}

struct BadLink {
  std::string text;
  testing::LogFault fault;
};

class BadLinkTest : public ::testing::TestWithParam<BadLink> {};

TEST_P(BadLinkTest, SaysWhatIsWrong) {
  EXPECT_EQ(testing::log_fault_of([] { decode_key_log_from_link(GetParam().text); }),
            GetParam().fault)
      << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLinkTest,
    ::testing::Values(
        BadLink{"", {0, "the link holds no key log"}},
        BadLink{"4AAEB",
                {0,
                 "the link's key log is of version '4', which is not known; this divesim reads "
                 "versions 1, 2 and 3"}},
        BadLink{"1AAE=", {0, "the link's key log is damaged: character 5, '=', cannot be in it"}},
        BadLink{"1AA+B", {0, "the link's key log is damaged: character 4, '+', cannot be in it"}},
        BadLink{"1AAEBA", {0, "the link's key log is cut short"}},
        // One byte, a step with no key after it.
        BadLink{"1AA", {1, "the link's key log is cut short"}},
        // 00 01 80: the second event's step goes on past the end.
        BadLink{"1AAGA", {2, "the link's key log is cut short"}},
        // 00 FF: key 255.
        BadLink{"1AP8", {1, "the link's key log is damaged: key 255 is no key this divesim knows"}},
        // A step of eight LEB128 bytes.
        BadLink{"1gICAgICAgAAB",
                {1, "the link's key log is damaged: a place lies beyond any dive"}},
        // A step of 2^41: tick 2^40, past the largest tick.
        BadLink{"1gICAgIBAAQ", {1, "the link's key log is damaged: a place lies beyond any dive"}},
        // Place 200000002: tick 100000001, one past the largest.
        BadLink{"1goSvXwE", {1, "the link's key log is damaged: a place lies beyond any dive"}},
        // Place 200000000, tick 100000000, the largest: it reads, and is then checked.
        BadLink{"1gISvXwE", {1, "the log goes on at tick 100000000, but no key ends page 1"}},
        // Decoded, then checked as a file is: page 2 with no key for page 1.
        BadLink{"1AQE", {1, "the log goes on at page 2, but no key ends page 1"}}));

}  // namespace
}  // namespace divesim
