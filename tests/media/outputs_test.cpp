/*
 * Tests three writers by reading back what they produce: a PNG image, a JSON text of the game
 * state and a WAV file. The PNG goes through libpng from memory and through a plain walk over its
 * chunks, the JSON through a small recursive reader that builds a tree, and the WAV through
 * little-endian reads at fixed offsets. Inputs are filled in by the tests themselves, and the
 * image and the sound are each made twice to check that equal input gives equal bytes.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "media/png_writer.hpp"
#include "media/wav_writer.hpp"
#include "replay/json_writer.hpp"

namespace plonk {
namespace {

// ---- PNG ----------------------------------------------------------------------------------

struct DecodedPng {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> pixels;
};

struct Source {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

// libpng calls this when it needs input and expects exactly length bytes. png_error does not
// return: it jumps to the setjmp in DecodePng, so the copy is reached just when the bytes are
// there.
void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->at + length > source->bytes->size()) png_error(png, "truncated");
  std::memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
}

// libpng's own reader, so that the file is checked by the decoder everybody uses.
bool DecodePng(const std::vector<std::uint8_t>& bytes, DecodedPng* out) {
  Source source{&bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Returns 0 on the first pass and nonzero when libpng reports an error later, so it has to come
  // before the reading calls. After a failure, out may be partly filled.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, ReadBytes);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out->width, &out->height, &out->bitDepth, &out->colourType,
               &out->interlace, nullptr, nullptr);
  png_colorp palette = nullptr;
  int entries = 0;
  // The entries belong to libpng's info struct, so they are copied before it is destroyed.
  if (png_get_PLTE(png, info, &palette, &entries) != 0)
    out->palette.assign(palette, palette + entries);
  out->pixels.resize(static_cast<std::size_t>(out->width) * out->height);
  for (png_uint_32 y = 0; y < out->height; ++y)
    png_read_row(png, &out->pixels[y * out->width], nullptr);
  // Reading on to IEND makes an error in the chunks after the pixels fail the decode too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Lists the chunks without decoding them. After 8 signature bytes, each chunk has a 4-byte
// big-endian length, a 4-byte type, the data and a 4-byte checksum, so the step is 12 plus the
// length: IHDR at 8 holds 13 bytes and the next chunk starts at 33.
std::vector<std::string> ChunkTypes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> types;
  for (std::size_t at = 8; at + 8 <= bytes.size();) {
    const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) |
                                 (bytes[at + 2] << 8) | bytes[at + 3];
    types.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    at += 12 + length;
  }
  return types;
}

TEST(ReplayPng, DecodesBackToTheScreenIndicesAndPalette) {
  auto pixels = std::make_unique<Screen::Pixels>();
  // Sums past 255 wrap to a byte. The first row steps by 7, which shares no factor with 256, so
  // its 320 pixels already reach every palette index.
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      (*pixels)[y * Screen::kWidth + x] = static_cast<std::uint8_t>(x * 7 + y * 13 + (x * y >> 5));
    }
  }
  const std::vector<std::uint8_t> png = EncodePng(*pixels);
  EXPECT_EQ(EncodePng(*pixels), png) << "same image, same bytes";

  // Only the chunks that describe the image: no time stamp or text that could vary.
  const std::vector<std::string> types = ChunkTypes(png);
  // The lookups below need this: IHDR, PLTE, at least one IDAT and IEND make four.
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types[1], "PLTE");
  EXPECT_EQ(types.back(), "IEND");
  for (std::size_t i = 2; i + 1 < types.size(); ++i)
    EXPECT_EQ(types[i], "IDAT");

  DecodedPng decoded;
  ASSERT_TRUE(DecodePng(png, &decoded));
  EXPECT_EQ(decoded.width, 320u);
  EXPECT_EQ(decoded.height, 200u);
  EXPECT_EQ(decoded.bitDepth, 8);
  EXPECT_EQ(decoded.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(decoded.interlace, PNG_INTERLACE_NONE);
  EXPECT_TRUE(
      std::equal(pixels->begin(), pixels->end(), decoded.pixels.begin(), decoded.pixels.end()));

  ASSERT_EQ(decoded.palette.size(), 256u);
  const auto& levels = DefaultPalette();
  for (std::size_t i = 0; i < 256; ++i) {
    // Worked out afresh here instead of through ExpandLevel. Levels run from 0 to 63, so 21 gives
    // 21 * 255 / 63 = 85.
    const auto expand = [](int v) { return static_cast<int>(std::lround(v * 255.0 / 63.0)); };
    EXPECT_EQ(decoded.palette[i].red, expand(levels[i].r)) << i;
    EXPECT_EQ(decoded.palette[i].green, expand(levels[i].g)) << i;
    EXPECT_EQ(decoded.palette[i].blue, expand(levels[i].b)) << i;
  }
}

// Truncating would give 129 for level 32, and a plain shift by two would turn 63 into 252, short
// of full brightness.
TEST(ReplayPng, LevelsExpandToTheNearestEightBitValue) {
  EXPECT_EQ(ExpandLevel(0), 0);
  EXPECT_EQ(ExpandLevel(1), 4);     // 4.05
  EXPECT_EQ(ExpandLevel(31), 125);  // 125.48
  EXPECT_EQ(ExpandLevel(32), 130);  // 129.52
  EXPECT_EQ(ExpandLevel(42), 170);
  EXPECT_EQ(ExpandLevel(63), 255);
}

// ---- JSON ---------------------------------------------------------------------------------

// A strict little JSON reader: objects keep their members in order, numbers keep their text.
struct Json {
  // Null is the default, so reading null leaves a fresh value as it is. Bool does not record which
  // of its two words was read.
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  std::string text;                // a number's text or a string's value
  std::vector<Json> items;         // an array's items, or an object's values
  std::vector<std::string> names;  // an object's member names, one for each of its items
};

// Recursive descent with at_ as the one cursor, which each method moves past what it accepts. When
// a value fails, the cursor may stand midway, and the false goes straight up to ReadDocument.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  // The cursor must reach the end, so leftover text after a valid value, as in {} x, is a failure.
  bool ReadDocument(Json* out) {
    if (!Value(out)) return false;
    Blanks();
    return at_ == s_.size();
  }

 private:
  void Blanks() {
    while (at_ < s_.size() && std::strchr(" \t\r\n", s_[at_]) != nullptr)
      ++at_;
  }
  bool Eat(char c) {
    Blanks();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // compare shortens the piece to the text that is left, so a word running past the end is simply
  // unequal. The cursor moves on a match alone, which lets Value try one word after another.
  bool Word(const char* word) {
    const std::size_t n = std::strlen(word);
    if (s_.compare(at_, n, word) != 0) return false;
    at_ += n;
    return true;
  }
  bool Digits() {
    const std::size_t start = at_;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])))
      ++at_;
    return at_ > start;
  }
  // Needs at_ inside the text, which Value has checked. A leading 0 is taken alone: 012 reads as
  // 0, and the 12 left over then fails in the caller.
  bool Number(Json* out) {
    const std::size_t start = at_;
    if (s_[at_] == '-') ++at_;
    if (at_ < s_.size() && s_[at_] == '0') {
      ++at_;
    } else if (!Digits()) {
      return false;
    }
    if (at_ < s_.size() && s_[at_] == '.' && (++at_, !Digits())) return false;
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (!Digits()) return false;
    }
    out->kind = Json::Kind::Number;
    out->text = s_.substr(start, at_ - start);
    return true;
  }
  // Escapes and control characters are refused, not decoded, so the value is exactly what stood
  // between the quotes. Eat skips blanks before the opening quote only; those inside are kept.
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (at_ < s_.size() && s_[at_] != '"') {
      if (s_[at_] == '\\' || static_cast<unsigned char>(s_[at_]) < 0x20) return false;
      *out += s_[at_++];
    }
    return Eat('"');
  }
  bool Value(Json* out) {
    Blanks();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      out->kind = Json::Kind::Object;
      // Empty braces are settled first because the loop demands a member after each comma, which
      // also refuses a trailing one.
      if (Eat('}')) return true;
      do {
        std::string name;
        Json value;
        if (!String(&name) || !Eat(':') || !Value(&value)) return false;
        out->names.push_back(std::move(name));
        out->items.push_back(std::move(value));
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++at_;
      out->kind = Json::Kind::Array;
      if (Eat(']')) return true;
      do {
        // The item is added first and filled in place. The reference stays valid through the
        // recursion, since the nested call grows just the child's own vectors.
        out->items.emplace_back();
        if (!Value(&out->items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') {
      out->kind = Json::Kind::String;
      return String(&out->text);
    }
    if (Word("null")) return true;
    if (Word("true") || Word("false")) {
      out->kind = Json::Kind::Bool;
      return true;
    }
    return Number(out);
  }

  // Held by reference, so the text must outlive the reader.
  const std::string& s_;
  std::size_t at_ = 0;
};

std::string Hex(const ImageBuffer& bytes) {
  std::string out;
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    out += pair;
  }
  return out;
}

// The values sit at edges: the lowest and highest 16-bit integers, a float that needs nine digits,
// a negative zero and the largest float.
TEST(ReplayJson, EveryFieldInRecordOrderReadsBackExactly) {
  GameState s;
  for (int i = 0; i < 25; ++i)
    s.bricks[i] = static_cast<std::int16_t>(i == 7 ? -32768 : i * 3);
  s.fieldLeft = 24;
  s.fieldTop = 30;
  s.paddleX = -12;
  s.missiles = 2;
  s.lasers = 32767;
  s.level = 4;
  s.column = 6;
  s.ballX = 0.1f;
  s.ballY = 123.456789f;
  s.ballSpeed = 1e-7f;
  s.ballAngle = -135;
  s.lives = 3e9f;
  s.ballSpin = -0.0f;
  // With 276 entries, each icon passes through all 256 byte values; i wraps to 0 at 256.
  for (int i = 0; i < 276; ++i) {
    s.laserIcon[i] = static_cast<std::uint8_t>(i);
    s.missileIcon[i] = static_cast<std::uint8_t>(255 - i);
    s.warpIcon[i] = static_cast<std::uint8_t>(i * 37);
  }
  s.soundOn = 1;
  s.brickY = 66;
  s.stage = 2;
  s.stageCleared = 0;
  s.autoplay = 1;
  s.fromHelp = 0;
  s.key = KeyText::Extended(75);
  s.fastPaddle = std::numeric_limits<float>::max();

  const std::string text = GameStateJson(s);
  Json doc;
  ASSERT_TRUE(JsonReader(text).ReadDocument(&doc)) << text;
  ASSERT_EQ(doc.kind, Json::Kind::Object);

  const char* names[] = {"bricks",       "fieldLeft", "fieldTop", "paddleX",  "missiles",
                         "lasers",       "level",     "column",   "ballX",    "ballY",
                         "ballSpeed",    "ballAngle", "lives",    "ballSpin", "laserIcon",
                         "missileIcon",  "warpIcon",  "soundOn",  "brickY",   "stage",
                         "stageCleared", "autoplay",  "fromHelp", "key",      "fastPaddle"};
  // The numbered lookups below use a name's place in this list as the index, so the counts must
  // agree first.
  ASSERT_EQ(doc.names.size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(doc.names[i], names[i]);
  const auto field = [&](std::size_t i) -> const Json& { return doc.items[i]; };

  ASSERT_EQ(field(0).items.size(), 25u);
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(std::stol(field(0).items[i].text), s.bricks[i]);
  EXPECT_EQ(field(2).text, "30");
  EXPECT_EQ(field(3).text, "-12");
  EXPECT_EQ(field(5).text, "32767");

  const float singles[] = {s.ballX, s.ballY, s.ballSpeed, s.ballAngle, s.lives, s.ballSpin};
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(field(8 + i).kind, Json::Kind::Number);
    const float back = std::strtof(field(8 + i).text.c_str(), nullptr);
    // Compares the bits, because == calls 0.0 and -0.0 equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &singles[i], sizeof back), 0) << field(8 + i).text;
  }
  EXPECT_EQ(field(8).text, "0.100000001");
  EXPECT_EQ(field(11).text, "-135");
  EXPECT_EQ(std::strtof(field(24).text.c_str(), nullptr), s.fastPaddle);

  EXPECT_EQ(field(14).text, Hex(s.laserIcon));
  EXPECT_EQ(field(15).text, Hex(s.missileIcon));
  EXPECT_EQ(field(16).text, Hex(s.warpIcon));
  EXPECT_EQ(field(14).text.substr(0, 8), "00010203");
  EXPECT_EQ(field(15).text.size(), 552u);

  ASSERT_EQ(field(23).items.size(), 2u);
  EXPECT_EQ(field(23).items[0].text, "0");
  EXPECT_EQ(field(23).items[1].text, "75");
}

// JSON has no number for infinity or NaN, so both become null and the text still parses. The key
// is an empty array by default and holds one number for Char(250).
TEST(ReplayJson, KeyLengthsAndNonFiniteSinglesStayValid) {
  GameState s;
  s.ballSpeed = std::numeric_limits<float>::infinity();
  s.ballAngle = std::numeric_limits<float>::quiet_NaN();
  const std::string empty = GameStateJson(s);
  EXPECT_NE(empty.find("\"key\": []"), std::string::npos);
  EXPECT_NE(empty.find("\"ballSpeed\": null"), std::string::npos);
  EXPECT_NE(empty.find("\"ballAngle\": null"), std::string::npos);
  Json doc;
  EXPECT_TRUE(JsonReader(empty).ReadDocument(&doc));

  s.key = KeyText::Char(250);
  EXPECT_NE(GameStateJson(s).find("\"key\": [250]"), std::string::npos);
}

// ---- WAV ----------------------------------------------------------------------------------

std::uint32_t Read32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

TEST(ReplayWav, HeaderFields) {
  const auto h = WavHeader(44100, 1000);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
  // The size counts what follows its own field: the 44-byte header less 8, plus 1000 samples of 2
  // bytes.
  EXPECT_EQ(Read32(&h[4]), 36u + 2000u);
  EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Read32(&h[16]), 16u);
  EXPECT_EQ(Read16(&h[20]), 1);  // PCM
  EXPECT_EQ(Read16(&h[22]), 1);  // mono
  EXPECT_EQ(Read32(&h[24]), 44100u);
  EXPECT_EQ(Read32(&h[28]), 88200u);
  EXPECT_EQ(Read16(&h[32]), 2);
  EXPECT_EQ(Read16(&h[34]), 16);
  EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
  EXPECT_EQ(Read32(&h[40]), 2000u);
}

TEST(ReplayWav, SampleCountsAndConversion) {
  // round((P + 1) * 2048 * rate / 1193182)
  EXPECT_EQ(SoundSamples(0, 8000), 14u);        // 13.73
  EXPECT_EQ(SoundSamples(3000, 8000), 41208u);  // 41208.28
  EXPECT_EQ(SoundSamples(582, 48000), 48032u);  // 48032.26
  EXPECT_EQ(SoundSamples(99, 44100), 7569u);    // 7569.41
  // This case and the next lie within 0.001 of a half, finer than a float can tell at this size,
  // so the rounding needs more precision than that.
  EXPECT_EQ(SoundSamples(370, 44100), 28082u);  // 28082.4994
  EXPECT_EQ(SoundSamples(589, 44100), 44660u);  // 44659.5004
  // The full product is far beyond 64 bits; the result must still land above the limit and not
  // wrap to a small count.
  EXPECT_GT(SoundSamples(std::numeric_limits<std::int64_t>::max() - 1, 192000), kMaxWavSamples);
  EXPECT_GT(SoundSamples(std::int64_t{1} << 31, 8000), kMaxWavSamples);

  EXPECT_EQ(ToPcm(0.0f), 0);
  EXPECT_EQ(ToPcm(1.0f), 32767);
  // Full scale is 32767 both ways, so -1 gives -32767, and just the clamp on larger inputs reaches
  // -32768.
  EXPECT_EQ(ToPcm(-1.0f), -32767);
  EXPECT_EQ(ToPcm(0.5f), 16384);  // 16383.5 rounds away from zero
  EXPECT_EQ(ToPcm(2.0f), 32767);
  EXPECT_EQ(ToPcm(-3.0f), -32768);
  EXPECT_EQ(ToPcm(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(ReplayWav, RendersTheWholeRunWithTonesInPlace) {
  constexpr int kRate = 48000;
  // The first tone starts at 100 and lasts 200, so it ends at 300, where the second begins. The
  // second must add no sound: past the 128 samples of ringing, its stretch is checked for silence
  // too.
  const ToneRecord tones[] = {{0, 100, 200, 1000}, {0, 300, 50, 30000}};
  std::vector<std::uint8_t> file;
  RenderWav(tones, kRate, 400, [&](std::span<const std::uint8_t> bytes) {
    file.insert(file.end(), bytes.begin(), bytes.end());
  });
  // The count includes step 400 itself: 401 * 2048 * 48000 / 1193182 gives 33038 samples, so the
  // file has 44 + 66076 bytes.
  const std::uint64_t samples = SoundSamples(400, kRate);
  ASSERT_EQ(file.size(), 44 + 2 * samples);
  EXPECT_EQ(Read32(&file[40]), 2 * samples);
  const auto sample = [&](std::size_t i) {
    return static_cast<std::int16_t>(Read16(&file[44 + 2 * i]));
  };
  // The tone starts at sample round(100 * 2048 * 48000 / 1193182) = 8239 and ends at 24716;
  // nothing sounds before its start, and beyond the band-limited step's ringing after its end
  // the rest is exact silence.
  constexpr std::size_t kStart = 8239, kEnd = 24716, kRinging = 128;
  for (std::size_t i = 0; i < kStart; ++i)
    ASSERT_EQ(sample(i), 0) << i;
  EXPECT_NE(sample(kStart), 0);
  int loud = 0;
  for (std::size_t i = kStart; i < kEnd; ++i)
    loud = std::max(loud, std::abs(int{sample(i)}));
  EXPECT_GT(loud, 3000);
  for (std::size_t i = kEnd + kRinging; i < samples; ++i)
    ASSERT_EQ(sample(i), 0) << i;

  std::vector<std::uint8_t> again;
  RenderWav(tones, kRate, 400, [&](std::span<const std::uint8_t> bytes) {
    again.insert(again.end(), bytes.begin(), bytes.end());
  });
  EXPECT_EQ(again, file);
}

// 2^40 steps at 8000 samples a second come to about 1.5e13 samples, far past the 32-bit sizes a
// WAV header holds.
TEST(ReplayWav, RefusesASoundTooLongForTheFormat) {
  EXPECT_THROW(RenderWav({}, 8000, std::int64_t{1} << 40, [](std::span<const std::uint8_t>) {}),
               std::length_error);
}

}  // namespace
}  // namespace plonk
