/*
 * Keeps one decoded surface per image name. Surfaces are shared by reference count while live and
 * parked in a byte-limited cache once released. get looks in the live map, then the cache, and
 * only then decodes, either on the caller's thread or through loadQueue_, whose front the loader
 * thread decodes without the lock. Each decode is limited to the picture budget minus the live
 * bytes, and refusals wait in pendingLog_ until flushLog hands them to the log on the calling
 * thread.
 */
#include "stage/surface_manager.h"

#include <algorithm>

#include "display/display_renderer.h"
#include "display/surface.h"
#include "image/image_loaders.h"
#include "image/picture_budget.h"

namespace velmora {

CSurfaceManager::CSurfaceManager(std::shared_ptr<IDisplayRenderer> renderer,
                                 std::shared_ptr<CImageLoaders> loaders, int32_t cacheLimit)
    : renderer_(std::move(renderer)),
      loaders_(std::move(loaders)),
      cacheLimit_(cacheLimit),
      pictureBudget_(std::max<int64_t>(cacheLimit, kDefaultPictureBudget)) {
  // The thread starts in the body, after every member is initialised, because loaderMain uses them
  // at once.
  thread_ = std::thread([this] { loaderMain(); });
}

// stop_ is set under the lock so the waiting loader cannot miss it; a decode in progress still
// finishes before join returns.
CSurfaceManager::~CSurfaceManager() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  condition_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Recomputed from the live map on each call. A 512 MiB budget with 500 MiB live leaves 12 MiB, and
// a budget lowered below the live bytes gives 0 rather than a negative value.
int64_t CSurfaceManager::allowanceLocked() const {
  int64_t live = 0;
  for (const auto& [name, surface] : live_) live += surface->getByteSize();
  return std::max<int64_t>(0, pictureBudget_ - live);
}

void CSurfaceManager::refuseLocked(std::string line) { pendingLog_.push_back(std::move(line)); }

// The log runs after the lock is released, so a log that calls back into the manager does not
// block on mutex_.
void CSurfaceManager::flushLog() {
  std::vector<std::string> lines;
  Log log;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pendingLog_.empty()) return;
    lines.swap(pendingLog_);
    log = log_;
  }
  if (!log) return;
  for (const std::string& line : lines) log(line);
}

// loadFile returning false is success here. Only over-budget and out-of-memory refusals produce a
// log line, and any other failure returns null silently. The lock is taken only to queue the line.
std::shared_ptr<ISurface> CSurfaceManager::decode(const std::string& name, int64_t allowance) {
  if (!renderer_ || !loaders_) return nullptr;
  std::shared_ptr<ISurface> inner = renderer_->createSurface();
  if (!inner) return nullptr;
  CBudgetedSurface surface(std::move(inner), allowance);
  if (!loaders_->loadFile(surface, name)) return surface.inner();
  std::string line;
  if (surface.refusal() == PictureRefusal::kOverBudget) {
    line = "image " + name + " refused: " + std::to_string(surface.requested()) +
           " bytes exceed the " + std::to_string(allowance) + " bytes left of the picture budget";
  } else if (surface.refusal() == PictureRefusal::kNoMemory) {
    line = "image " + name + " refused: no memory for " + std::to_string(surface.requested()) +
           " bytes";
  } else {
    return nullptr;  // not an image the loaders read; the caller reports it
  }
  std::lock_guard<std::mutex> lock(mutex_);
  refuseLocked(std::move(line));
  return nullptr;
}

bool CSurfaceManager::overBudgetLocked(const std::string& name, const ISurface& surface) {
  // Another load may have been published while this one decoded.
  const int64_t allowance = allowanceLocked();
  if (surface.getByteSize() <= allowance) return false;
  refuseLocked("image " + name + " refused: " + std::to_string(surface.getByteSize()) +
               " bytes exceed the " + std::to_string(allowance) +
               " bytes left of the picture budget");
  return true;
}

// The result never enters live_, refCount_ or cacheUsed_, so it does not shrink later allowances
// and release ignores it.
std::shared_ptr<ISurface> CSurfaceManager::load(const std::string& name) {
  int64_t allowance = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    allowance = allowanceLocked();
  }
  std::shared_ptr<ISurface> surface = decode(name, allowance);
  flushLog();
  return surface;
}

void CSurfaceManager::setLog(Log log) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_ = std::move(log);
}

void CSurfaceManager::setPictureBudget(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  pictureBudget_ = bytes;
}

int64_t CSurfaceManager::getPictureBudget() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pictureBudget_;
}

// cacheUsed_ grows on publish, not on release, so it counts live bytes as well as cached ones.
void CSurfaceManager::publishLocked(const std::string& name,
                                    const std::shared_ptr<ISurface>& surface) {
  live_[name] = surface;
  nameOf_[surface.get()] = name;
  refCount_[surface.get()] = 1;
  cacheUsed_ += surface->getByteSize();
}

std::shared_ptr<ISurface> CSurfaceManager::get(const std::string& name) { return get(name, false); }

std::shared_ptr<ISurface> CSurfaceManager::get(const std::string& name, bool async) {
  // Refusals of the loader thread are told here, on the caller's thread.
  flushLog();
  std::shared_ptr<ISurface> surface = getLocking(name, async);
  flushLog();
  return surface;
}

// The queue is checked last. A synchronous caller waits when the name is at the front, where the
// loader thread is decoding it, and otherwise takes it off the queue and decodes it here. An async
// caller only queues and gets null.
std::shared_ptr<ISurface> CSurfaceManager::getLocking(const std::string& name, bool async) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (auto it = live_.find(name); it != live_.end()) {
      ++refCount_[it->second.get()];
      return it->second;
    }
    if (auto it = cache_.find(name); it != cache_.end()) {
      // Moving from cache to live leaves cacheUsed_ unchanged, because those bytes are already
      // counted.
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
    // Removing the name keeps the loader thread from decoding it a second time.
    loadQueue_.erase(queued);
    break;
  }
  // Decoding runs without the lock; another caller may publish the name meanwhile.
  const int64_t allowance = allowanceLocked();
  lock.unlock();
  std::shared_ptr<ISurface> surface = decode(name, allowance);
  lock.lock();
  if (!surface) return nullptr;
  // Another caller or the loader thread published the name during the decode, so that surface is
  // shared and the fresh one is dropped.
  if (auto it = live_.find(name); it != live_.end()) {
    ++refCount_[it->second.get()];
    return it->second;
  }
  if (overBudgetLocked(name, *surface)) return nullptr;
  // A stale cached copy is removed first so its bytes are not counted twice.
  if (cache_.count(name) != 0) uncacheLocked(name);
  publishLocked(name, surface);
  condition_.notify_all();
  return surface;
}

// A queued name is only dequeued, even if it is also live, so no reference is released in that
// case.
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

// Pointers absent from refCount_, such as pictures from load or ones already freed, are ignored.
// At zero the surface leaves the live map. If cacheUsed_ exceeds the limit it is dropped and its
// bytes subtracted; otherwise it joins the newest end of the cache with its bytes still counted.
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
      // The key is copied because uncacheLocked erases the entry that name refers to.
      const std::string key = name;
      uncacheLocked(key);
      return;
    }
  }
}

// Only cached bytes are subtracted; live surfaces keep their share of cacheUsed_.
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

// The loop also stops on an empty lru_, so live bytes above the limit are left alone.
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

// The front stays queued during its decode, which is how getLocking recognises a load in progress.
// If cancel or clearLoadQueue changed the front meanwhile, the result is dropped. The result is
// also dropped when the name went live or no longer fits the budget; that refusal waits in
// pendingLog_ for the next get or load.
void CSurfaceManager::loaderMain() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    condition_.wait(lock, [this] { return stop_ || !loadQueue_.empty(); });
    if (stop_) return;
    const std::string name = loadQueue_.front();
    const int64_t allowance = allowanceLocked();
    lock.unlock();
    std::shared_ptr<ISurface> surface = decode(name, allowance);
    lock.lock();
    if (loadQueue_.empty() || loadQueue_.front() != name) continue;  // cancelled or taken
    loadQueue_.pop_front();
    if (surface && live_.count(name) == 0 && !overBudgetLocked(name, *surface)) {
      if (cache_.count(name) != 0) uncacheLocked(name);
      publishLocked(name, surface);
    }
    // Waiters retry whether or not the decode succeeded.
    condition_.notify_all();
  }
}

}  // namespace velmora
