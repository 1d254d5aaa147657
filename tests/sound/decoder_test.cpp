// WAVE and Ogg Vorbis decoding, intro and loop bodies, and damaged files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/sound_fixtures.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace velmora {
namespace {

using test::FileMap;
using test::memoryFile;
using test::readAll;
using test::waveFile;

// Turns expected text into the byte vector that readAll returns, so results compare byte for byte.
// A string literal passed here stops at its first NUL, so expected literals hold none.
std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Each layout gets 301 frames, an odd count, so neither 100-byte nor 4096-byte reads line up with
// the end of the data. For example, 44100 Hz 16-bit stereo gives 301 × 2 × 2 = 1204 bytes: twelve
// full 100-byte reads and a 4-byte tail.
TEST(Wave, ReadsEveryPcmLayout) {
  struct Case {
    int rate, bits, channels;
  };
  for (Case c : {Case{8000, 8, 1}, Case{11025, 8, 2}, Case{22050, 16, 1}, Case{44100, 16, 2},
                 Case{48000, 16, 2}, Case{96000, 8, 1}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << "-bit " << c.channels);
    std::string pcm;
    // i * 7 cut to a byte walks through changing values, so a dropped or reordered byte changes
    // the comparison.
    for (int i = 0; i < 301 * c.channels * c.bits / 8; ++i) pcm.push_back(static_cast<char>(i * 7));
    FileMap files{{"a.wav", waveFile(c.rate, c.bits, c.channels, pcm)}};
    CWave wave;
    // open reports failure with true, so false here means the file was accepted.
    ASSERT_FALSE(wave.open(memoryFile(files, "a.wav")));
    EXPECT_EQ(wave.getSampleRate(), c.rate);
    EXPECT_EQ(wave.getBitsPerSample(), c.bits);
    EXPECT_EQ(wave.getChannels(), c.channels);
    EXPECT_EQ(wave.getDataSize(), static_cast<int32_t>(pcm.size()));
    // No body file exists beside a.wav, so the loop size stays zero.
    EXPECT_EQ(wave.getLoopDataSize(), 0);
    EXPECT_EQ(readAll(wave, 100), bytes(pcm));
    wave.rewind();
    // After rewind the same bytes must come back when read in one large piece.
    EXPECT_EQ(readAll(wave, 4096), bytes(pcm));
  }
}

TEST(Wave, SkipsOtherChunksByExactlyTheirSize) {
  // An odd-sized LIST chunk before fmt and a fact chunk before data; no pad byte.
  std::string file = waveFile(22050, 16, 1, "\x01\x02\x03\x04");
  // The canonical layout has the RIFF header at 0–11, the fmt chunk at 12–35 and the data header
  // at 36. LIST goes in before offset 12 and fact before offset 36, while the RIFF size field
  // still counts only the original chunks.
  std::string withChunks = file.substr(0, 12) + "LIST" + std::string("\x03\0\0\0", 4) + "abc" +
                           file.substr(12, 24) + "fact" + std::string("\x04\0\0\0", 4) + "wxyz" +
                           file.substr(36);
  FileMap files{{"a.wav", withChunks}};
  CWave wave;
  ASSERT_FALSE(wave.open(memoryFile(files, "a.wav")));
  EXPECT_EQ(readAll(wave), bytes("\x01\x02\x03\x04"));
}

TEST(Wave, DataSizeLargerThanTheFilePlaysWhatIsThere) {
  std::string file = waveFile(22050, 16, 2, test::constantPcm16(10, 2, 5));
  // Offsets 40–43 hold the data size; these bytes make it 0x7fffffff, far beyond the 41 bytes
  // actually present.
  file[40] = file[41] = file[42] = '\xff';
  file[43] = '\x7f';
  file.push_back('\x01');  // half a sample frame: dropped
  FileMap files{{"a.wav", file}};
  CWave wave;
  ASSERT_FALSE(wave.open(memoryFile(files, "a.wav")));
  // Only whole frames are kept: 10 frames × 2 channels × 2 bytes = 40. The extra byte is less than
  // the 4-byte block.
  EXPECT_EQ(wave.getDataSize(), 40);
  EXPECT_EQ(readAll(wave).size(), 40u);
}

TEST(Wave, RefusesDamagedFiles) {
  const std::string good = waveFile(22050, 16, 2, test::constantPcm16(10, 2, 5));
  // Overwrites bytes of the good file in place at a header offset, keeping its length.
  auto patched = [&](size_t at, std::string with) {
    std::string f = good;
    f.replace(at, with.size(), with);
    return f;
  };
  struct Case {
    const char* what;
    std::string file;
  };
  // Offsets follow waveFile: 16 is the fmt size, 20 the format tag, 22 channels, 24 the sample
  // rate, 28 the byte rate and 32 the block align. Rate 0 everywhere clears both rate fields. The
  // good byte rate is 88200 and the good block align is 4. The backwards chunk size, read as
  // signed 32 bits, is -8, so the next chunk would start back at offset 12, where this one began.
  const Case cases[] = {
      {"empty", ""},
      {"not RIFF", patched(0, "RIFX")},
      {"not WAVE", patched(8, "AVI ")},
      {"header cut", good.substr(0, 30)},
      {"no data chunk", good.substr(0, 36)},
      {"format tag 3", patched(20, std::string("\x03\0", 2))},
      {"no channels", patched(22, std::string("\0\0", 2))},
      {"three channels", patched(22, std::string("\x03\0", 2))},
      {"rate 0 everywhere", patched(24, std::string(8, '\0'))},
      {"byte rate lies", patched(28, std::string("\x01\0\0\0", 4))},
      {"block align lies", patched(32, std::string("\x02\0", 2))},
      {"24-bit", waveFile(22050, 24, 2, std::string(60, '\0'))},
      {"0-bit", waveFile(22050, 0, 2, "")},
      {"fmt size past the end", patched(16, std::string("\xff\xff\xff\x7f", 4))},
      {"chunk size going backwards",
       good.substr(0, 12) + "junk" + std::string("\xf8\xff\xff\xff", 4) + good.substr(12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileMap files{{"a.wav", c.file}};
    CWave wave;
    // Every case must fail to open, and a read after a failed open returns -1 instead of data.
    EXPECT_TRUE(wave.open(memoryFile(files, "a.wav")));
    uint8_t buffer[4];
    EXPECT_EQ(wave.read(buffer, 4), -1);
  }
}

// bgm\\x_a.wav is the intro, holding samples 100–102 (6 bytes). bgm\\x_b.wav is the body, holding
// samples 200–201 (4 bytes).
TEST(Wave, IntroPlaysOnceThenTheLoopBody) {
  FileMap files{{"bgm\\x_a.wav", waveFile(44100, 16, 1, test::rampPcm16(3, 100))},
                {"bgm\\x_b.wav", waveFile(44100, 16, 1, test::rampPcm16(2, 200))}};
  CWave wave;
  ASSERT_FALSE(wave.open(memoryFile(files, "bgm\\x_a.wav")));
  EXPECT_EQ(wave.getDataSize(), 6);
  EXPECT_EQ(wave.getLoopDataSize(), 4);
  uint8_t buffer[16];
  // A read crossing the end of the intro continues in the body.
  ASSERT_EQ(wave.read(buffer, 8), 8);
  // The first 8 bytes are the 6 intro bytes and then 2 from the body. Byte 4 is the low byte of
  // 102 and byte 6 the low byte of 200.
  EXPECT_EQ(buffer[4], 102);
  EXPECT_EQ(buffer[6], 200);
  // Only sample 201 is left in the body, so this read returns a short 2 bytes.
  ASSERT_EQ(wave.read(buffer, 8), 2);
  EXPECT_EQ(buffer[0], 201);
  // Rewinding after the switch restarts the body only.
  wave.rewind();
  ASSERT_EQ(wave.read(buffer, 8), 4);
  EXPECT_EQ(buffer[0], 200);
}

// With no _b file beside it, rewind replays the intro itself, 2 samples or 4 bytes each pass.
TEST(Wave, IntroWithoutBodyLoopsItself) {
  FileMap files{{"x_a.wav", waveFile(44100, 16, 1, test::rampPcm16(2, 100))}};
  CWave wave;
  ASSERT_FALSE(wave.open(memoryFile(files, "x_a.wav")));
  EXPECT_EQ(wave.getLoopDataSize(), 0);
  EXPECT_EQ(readAll(wave).size(), 4u);
  wave.rewind();
  EXPECT_EQ(readAll(wave).size(), 4u);
}

// Root mean square of little-endian 16-bit samples. An odd trailing byte is ignored, and empty
// input gives 0.
double rms16(const std::vector<uint8_t>& pcm) {
  double sum = 0;
  size_t n = pcm.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    int16_t v = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    sum += double(v) * v;
  }
  return n ? std::sqrt(sum / n) : 0;
}

TEST(Vorbis, DecodesEncodedFiles) {
  struct Case {
    int rate, channels, frames;
  };
  // Decoded output is 16-bit, so the data size is frames × channels × 2; 44100 stereo frames give
  // 176400 bytes.
  for (Case c : {Case{44100, 2, 44100}, Case{22050, 1, 11025}, Case{48000, 2, 4800}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
    FileMap files{{"a.ogg", test::oggFile(c.rate, c.channels, c.frames)}};
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.open(memoryFile(files, "a.ogg")));
    EXPECT_EQ(vorbis.getSampleRate(), c.rate);
    EXPECT_EQ(vorbis.getChannels(), c.channels);
    EXPECT_EQ(vorbis.getBitsPerSample(), 16);
    EXPECT_EQ(vorbis.getDataSize(), c.frames * c.channels * 2);
    // Three piece sizes (1000, 7777, 4096) must give identical bytes, so decoding must not depend
    // on how reads are split.
    const std::vector<uint8_t> pcm = readAll(vorbis, 1000);
    EXPECT_EQ(pcm.size(), static_cast<size_t>(vorbis.getDataSize()));
    // A sine at half scale: RMS 0.5 / sqrt(2) of full scale.
    EXPECT_NEAR(rms16(pcm), 0.5 / std::sqrt(2.0) * 32767, 600);
    vorbis.rewind();
    const std::vector<uint8_t> again = readAll(vorbis, 7777);
    EXPECT_EQ(again.size(), pcm.size());
    EXPECT_TRUE(again == pcm);
    // The in-memory copy decodes the same bytes.
    vorbis.preload();
    EXPECT_EQ(readAll(vorbis, 4096), pcm);
  }
}

// t_a has 1000 mono frames (2000 bytes) and t_b has 500 (1000 bytes). Reading to the end gives the
// intro plus one pass of the body, 3000 bytes, because readAll stops at the body's short final
// read. Rewind then restarts the body alone.
TEST(Vorbis, IntroAndLoopBody) {
  FileMap files{{"t_a.ogg", test::oggFile(22050, 1, 1000)},
                {"t_b.ogg", test::oggFile(22050, 1, 500)}};
  CVorbis vorbis;
  ASSERT_FALSE(vorbis.open(memoryFile(files, "t_a.ogg")));
  EXPECT_EQ(vorbis.getDataSize(), 2000);
  EXPECT_EQ(vorbis.getLoopDataSize(), 1000);
  EXPECT_EQ(readAll(vorbis).size(), 3000u);
  vorbis.rewind();
  EXPECT_EQ(readAll(vorbis).size(), 1000u);
}

TEST(Vorbis, RefusesWhatIsNotVorbisAndSurvivesDamage) {
  const std::string good = test::oggFile(22050, 2, 22050);
  // All three must fail to open: WAVE bytes, an empty file, and only the first 200 bytes of a real
  // stream.
  FileMap files{{"wave.ogg", waveFile(22050, 16, 1, "ab")},
                {"empty.ogg", ""},
                {"headers.ogg", good.substr(0, 200)}};
  for (const char* name : {"wave.ogg", "empty.ogg", "headers.ogg"}) {
    SCOPED_TRACE(name);
    CVorbis vorbis;
    EXPECT_TRUE(vorbis.open(memoryFile(files, name)));
    uint8_t buffer[4];
    EXPECT_EQ(vorbis.read(buffer, 4), -1);
  }
  // A cut or scribbled stream opens as far as its headers go and reads what it can.
  std::string scribbled = good;
  // Every 97th byte of the second half is flipped, which leaves the headers near the start
  // untouched.
  for (size_t i = good.size() / 2; i < good.size(); i += 97) scribbled[i] ^= 0x5a;
  FileMap damaged{{"cut.ogg", good.substr(0, good.size() * 2 / 3)}, {"bad.ogg", scribbled}};
  for (const char* name : {"cut.ogg", "bad.ogg"}) {
    SCOPED_TRACE(name);
    CVorbis vorbis;
    // A damaged file may also fail to open; only one that opens is read.
    if (vorbis.open(memoryFile(damaged, name))) continue;
    // Output is bounded by the full stream, 22050 stereo frames × 4 bytes = 88200, plus 8192 bytes
    // of slack.
    EXPECT_LE(readAll(vorbis).size(), 22050u * 4 + 8192);
  }
}

}  // namespace
}  // namespace velmora
