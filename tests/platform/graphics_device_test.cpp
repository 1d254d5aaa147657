// Which device folders count as a graphics device a hardware OpenGL driver could use.
#include "platform/graphics_device.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace velmora {
namespace {

// Each case fills a fresh temporary folder used as the device directory and asks hasGraphicsDevice
// about it. Only a DRM node under dri/ (renderD128 or card0) or an nvidiactl entry counts; an
// empty dri/, a dri/by-path/ folder or unrelated entries do not.
TEST(GraphicsDevice, DrmNodesOrNvidiaControlCountNothingElseDoes) {
  struct Case {
    std::vector<std::string> entries;  // folders end in '/'
    bool device;
  };
  const Case cases[] = {
      {{}, false},
      {{"dri/"}, false},
      {{"dri/by-path/", "null", "tty0"}, false},
      {{"dri/renderD128"}, true},
      {{"dri/card0"}, true},
      {{"nvidiactl"}, true},
  };
  for (const Case& c : cases) {
    test::TempFolder dev;
    std::string names;
    for (const std::string& entry : c.entries) {
      names += entry + " ";
      const std::filesystem::path path = dev.path() / entry;
      // A trailing '/' makes a directory. Any other entry becomes an empty file, after its parent
      // folders, such as dri/, have been created.
      if (entry.back() == '/') {
        std::filesystem::create_directories(path);
      } else {
        std::filesystem::create_directories(path.parent_path());
        dev.write(entry, "");
      }
    }
    EXPECT_EQ(platform::hasGraphicsDevice(dev.path().string()), c.device) << names;
  }
}

}  // namespace
}  // namespace velmora
