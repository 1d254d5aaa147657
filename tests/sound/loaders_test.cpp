// Opening sounds by path: extensions, the fallback through every loader, and paths given
// without an extension.

#include <gtest/gtest.h>

#include "sound/sound_fixtures.h"
#include "sound/sound_loaders.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace velmora {
namespace {

using test::FileMap;

// The decoder is chosen by the bytes, not the extension: WAVE data under .ogg is read as WAVE, and
// Ogg data under .wav as Vorbis. A path without an extension is completed from the files present.
// When both bgm\\both.OGG and bgm\\both.wav exist, the test expects Vorbis.
TEST(SoundLoaders, FindTheFileAndTheDecoder) {
  const std::string wave = test::waveFile(22050, 16, 1, "abcd");
  const std::string ogg = test::oggFile(22050, 1, 2000);
  auto factory = std::make_shared<test::MemoryFileFactory>(FileMap{
      {"se\\door.wav", wave},
      {"bgm\\x.ogg", wave},  // WAVE data under the Vorbis extension
      {"bgm\\y.wav", ogg},   // and the other way round
      {"bgm\\both.OGG", ogg},
      {"bgm\\both.wav", wave},
      {"bgm\\odd.Ogg", ogg},
      {"bgm\\text.ogg", "not a sound"},
  });
  auto chain = CSoundLoaders::makeDefault(factory);
  struct Case {
    const char* path;
    bool vorbis;  // which decoder took it
  };
  for (Case c : {Case{"se\\door", false}, Case{"se\\door.wav", false}, Case{"bgm\\x.ogg", false},
                 Case{"bgm\\y.wav", true}, Case{"bgm\\both", true}, Case{"bgm\\odd.Ogg", true}}) {
    SCOPED_TRACE(c.path);
    std::shared_ptr<ISound> sound;
    ASSERT_FALSE(chain->openFile(sound, c.path));
    ASSERT_TRUE(sound);
    EXPECT_EQ(dynamic_cast<CVorbis*>(sound.get()) != nullptr, c.vorbis);
  }
  // A missing file, bytes no decoder accepts, a bare name whose only match is odd.Ogg, and an
  // empty path must all fail and leave the sound null.
  for (const char* path : {"se\\none", "bgm\\text.ogg", "bgm\\odd", ""}) {
    SCOPED_TRACE(path);
    std::shared_ptr<ISound> sound;
    EXPECT_TRUE(chain->openFile(sound, path));
    EXPECT_FALSE(sound);
  }
}

// addLoader returns true for null and false both times the wave loader is added. A chain built
// this way still opens a WAVE file through openSound.
TEST(SoundLoaders, ChainAddsEachLoaderOnce) {
  CSoundLoaders chain(std::make_shared<test::MemoryFileFactory>(FileMap{}));
  auto wave = std::make_shared<CWaveLoader>();
  EXPECT_TRUE(chain.addLoader(nullptr));
  EXPECT_FALSE(chain.addLoader(wave));
  EXPECT_FALSE(chain.addLoader(wave));
  EXPECT_TRUE(chain.getExtensions().empty());
  FileMap files{{"a.wav", test::waveFile(8000, 8, 1, "x")}};
  std::shared_ptr<ISound> sound;
  EXPECT_FALSE(chain.openSound(sound, test::memoryFile(files, "a.wav")));
}

}  // namespace
}  // namespace velmora
