#include "stage/surface_manager.h"

#include <algorithm>

#include "display/display_renderer.h"
#include "display/surface.h"
#include "image/image_loaders.h"

namespace velmora {

CSurfaceManager::CSurfaceManager(std::shared_ptr<IDisplayRenderer> renderer,
                                 std::shared_ptr<CImageLoaders> loaders, int32_t cacheLimit)
    : renderer_(std::move(renderer)), loaders_(std::move(loaders)), cacheLimit_(cacheLimit) {
  thread_ = std::thread([this] { loaderMain(); });
}

CSurfaceManager::~CSurfaceManager() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  condition_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<ISurface> CSurfaceManager::decode(const std::string& name) {
  if (!renderer_ || !loaders_) return nullptr;
  std::shared_ptr<ISurface> surface = renderer_->createSurface();
  if (!surface || loaders_->loadFile(*surface, name)) return nullptr;
  return surface;
}

void CSurfaceManager::publishLocked(const std::string& name,
                                    const std::shared_ptr<ISurface>& surface) {
  live_[name] = surface;
  nameOf_[surface.get()] = name;
  refCount_[surface.get()] = 1;
  cacheUsed_ += surface->getByteSize();
}

std::shared_ptr<ISurface> CSurfaceManager::get(const std::string& name) {
  return get(name, false);
}

std::shared_ptr<ISurface> CSurfaceManager::get(const std::string& name, bool async) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (auto it = live_.find(name); it != live_.end()) {
      ++refCount_[it->second.get()];
      return it->second;
    }
    if (auto it = cache_.find(name); it != cache_.end()) {
      std::shared_ptr<ISurface> surface = it->second;
      cache_.erase(it);
      lru_.remove(name);
      live_[name] = surface;
      nameOf_[surface.get()] = name;
      refCount_[surface.get()] = 1;
      return surface;
    }
    trimLocked();
    auto queued = std::find(loadQueue_.begin(), loadQueue_.end(), name);
    if (queued == loadQueue_.end()) {
      if (async) {
        loadQueue_.push_back(name);
        condition_.notify_all();
        return nullptr;
      }
      break;
    }
    if (async) return nullptr;
    if (queued == loadQueue_.begin() && !stop_) {
      // The thread is decoding it (or about to): wait for its result.
      condition_.wait(lock);
      continue;
    }
    loadQueue_.erase(queued);
    break;
  }
  // Decoding runs without the lock; another caller may publish the name meanwhile.
  lock.unlock();
  std::shared_ptr<ISurface> surface = decode(name);
  lock.lock();
  if (!surface) return nullptr;
  if (auto it = live_.find(name); it != live_.end()) {
    ++refCount_[it->second.get()];
    return it->second;
  }
  if (cache_.count(name) != 0) uncacheLocked(name);
  publishLocked(name, surface);
  condition_.notify_all();
  return surface;
}

void CSurfaceManager::cancel(const std::string& name) {
  std::shared_ptr<ISurface> toRelease;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto queued = std::find(loadQueue_.begin(), loadQueue_.end(), name);
    if (queued != loadQueue_.end()) {
      loadQueue_.erase(queued);
      condition_.notify_all();
      return;
    }
    auto it = live_.find(name);
    if (it == live_.end()) return;
    toRelease = it->second;
  }
  release(toRelease);
}

void CSurfaceManager::release(const std::shared_ptr<ISurface>& surface) {
  if (!surface) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto count = refCount_.find(surface.get());
  if (count == refCount_.end()) return;
  if (--count->second > 0) return;
  refCount_.erase(count);
  const std::string name = nameOf_[surface.get()];
  nameOf_.erase(surface.get());
  live_.erase(name);
  if (cacheUsed_ > cacheLimit_) {
    cacheUsed_ -= surface->getByteSize();
    return;
  }
  cache_[name] = surface;
  lru_.push_back(name);
}

void CSurfaceManager::uncacheLocked(const std::string& name) {
  auto it = cache_.find(name);
  if (it == cache_.end()) return;
  cacheUsed_ -= it->second->getByteSize();
  cache_.erase(it);
  lru_.remove(name);
}

void CSurfaceManager::uncache(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  uncacheLocked(name);
}

void CSurfaceManager::uncache(const std::shared_ptr<ISurface>& surface) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [name, cached] : cache_) {
    if (cached == surface) {
      const std::string key = name;
      uncacheLocked(key);
      return;
    }
  }
}

void CSurfaceManager::clearCache() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [name, surface] : cache_) cacheUsed_ -= surface->getByteSize();
  cache_.clear();
  lru_.clear();
}

void CSurfaceManager::clearLoadQueue() {
  std::lock_guard<std::mutex> lock(mutex_);
  loadQueue_.clear();
  condition_.notify_all();
}

bool CSurfaceManager::isQueued(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(loadQueue_.begin(), loadQueue_.end(), name) != loadQueue_.end();
}

bool CSurfaceManager::isLoading() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !loadQueue_.empty();
}

int32_t CSurfaceManager::getRefCount(const std::shared_ptr<ISurface>& surface) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = refCount_.find(surface.get());
  return it == refCount_.end() ? 0 : it->second;
}

CSurfaceManager::SurfaceMap CSurfaceManager::getLiveMap() {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

CSurfaceManager::SurfaceMap CSurfaceManager::getCacheMap() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cache_;
}

int64_t CSurfaceManager::getCacheUsed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cacheUsed_;
}

void CSurfaceManager::trimLocked() {
  while (cacheUsed_ > cacheLimit_ && !lru_.empty()) {
    const std::string oldest = lru_.front();
    uncacheLocked(oldest);
  }
}

void CSurfaceManager::trim() {
  std::lock_guard<std::mutex> lock(mutex_);
  trimLocked();
}

void CSurfaceManager::loaderMain() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    condition_.wait(lock, [this] { return stop_ || !loadQueue_.empty(); });
    if (stop_) return;
    const std::string name = loadQueue_.front();
    lock.unlock();
    std::shared_ptr<ISurface> surface = decode(name);
    lock.lock();
    if (loadQueue_.empty() || loadQueue_.front() != name) continue;  // cancelled or taken
    loadQueue_.pop_front();
    if (surface && live_.count(name) == 0) {
      if (cache_.count(name) != 0) uncacheLocked(name);
      publishLocked(name, surface);
    }
    // Waiters retry whether or not the decode succeeded.
    condition_.notify_all();
  }
}

}  // namespace velmora
