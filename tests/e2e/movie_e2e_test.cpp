// A full-screen movie played by the built program, which loads the movie libraries only
// when the first movie starts: its pictures reach the screen and the game goes on after it.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "e2e/shot.h"
#include "video/movie_fixtures.h"

namespace velmora {
namespace {

using test::HeadlessGame;
using test::Shot;

class MovieE2eTest : public HeadlessGame {};

TEST_F(MovieE2eTest, FullScreenMovieIsShownAndTheGameGoesOnAfterIt) {
  test::TMovieSpec spec;
  spec.luma.assign(25, 180);  // one second of flat grey
  const std::string movie = test::encodeMovie(spec);
  if (movie.empty()) GTEST_SKIP() << "this FFmpeg cannot encode MPEG-1";
  game_.write("movie.mpg", movie);
  game_.write("main.iet", "[video file=movie.mpg]\n[var name=f.after data=1]\n[stop]\n");
  ASSERT_EQ(run("20 shot " + shot("during.png") + "\n120 dumpvars " + shot("vars.txt") + "\n", 130),
            0)
      << err();
  const Shot during(shot("during.png"));
  ASSERT_TRUE(during.ok());
  // Limited-range luma 180 is grey 190 after the scaler (within its rounding).
  EXPECT_TRUE(test::nearBy(during.at(160, 120), 190, 190, 190, 4));
  EXPECT_NE(test::slurp(shot("vars.txt")).find("f.after=1"), std::string::npos) << log();
}

}  // namespace
}  // namespace velmora
