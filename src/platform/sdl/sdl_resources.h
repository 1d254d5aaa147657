#pragma once
// Windows and audio devices may outlive the SDL platform that made them; the platform
// releases their SDL objects through this registry before SDL_Quit.

#include <algorithm>
#include <memory>
#include <vector>

namespace velmora::platform {

class SdlResource {
 public:
  virtual ~SdlResource() = default;
  // Frees every SDL object held; safe to call more than once.
  virtual void releaseSdl() = 0;
};

class SdlResourceRegistry final {
 public:
  void add(SdlResource* resource) { resources_.push_back(resource); }
  void remove(SdlResource* resource) { std::erase(resources_, resource); }
  void releaseAll() {
    for (SdlResource* resource : resources_) resource->releaseSdl();
    resources_.clear();
  }

 private:
  std::vector<SdlResource*> resources_;  // not owned: each removes itself when destroyed
};

// Registers `resource` for the life of the handle.
class SdlRegistration final {
 public:
  SdlRegistration(std::weak_ptr<SdlResourceRegistry> registry, SdlResource* resource)
      : registry_(std::move(registry)), resource_(resource) {
    if (auto r = registry_.lock()) r->add(resource_);
  }
  ~SdlRegistration() {
    if (auto r = registry_.lock()) r->remove(resource_);
  }
  SdlRegistration(const SdlRegistration&) = delete;
  SdlRegistration& operator=(const SdlRegistration&) = delete;

 private:
  std::weak_ptr<SdlResourceRegistry> registry_;
  SdlResource* resource_;
};

}  // namespace velmora::platform
