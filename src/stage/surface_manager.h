#pragma once
// Shares decoded images between layers: live surfaces with reference counts, a byte-limited
// cache of released ones (oldest evicted first) and a background thread that decodes
// queued names ahead of use.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace velmora {

class CImageLoaders;
class IDisplayRenderer;
class ISurface;

class CSurfaceManager {
 public:
  using SurfaceMap = std::unordered_map<std::string, std::shared_ptr<ISurface>>;

  CSurfaceManager(std::shared_ptr<IDisplayRenderer> renderer,
                  std::shared_ptr<CImageLoaders> loaders, int32_t cacheLimit);
  CSurfaceManager(const CSurfaceManager&) = delete;
  CSurfaceManager& operator=(const CSurfaceManager&) = delete;
  // Stops and joins the loader thread.
  virtual ~CSurfaceManager();

  virtual std::shared_ptr<ISurface> get(const std::string& name);
  // async: queue the name for the loader thread and return null unless it is ready.
  virtual std::shared_ptr<ISurface> get(const std::string& name, bool async);
  // Removes the name from the queue; when not queued but live, releases one reference.
  virtual void cancel(const std::string& name);
  virtual void release(const std::shared_ptr<ISurface>& surface);
  virtual void uncache(const std::string& name);
  virtual void uncache(const std::shared_ptr<ISurface>& surface);
  virtual void clearCache();
  virtual void clearLoadQueue();
  virtual bool isQueued(const std::string& name);
  virtual bool isLoading();
  virtual int32_t getRefCount(const std::shared_ptr<ISurface>& surface);
  // Copies, taken under the lock.
  virtual SurfaceMap getLiveMap();
  virtual SurfaceMap getCacheMap();
  // Evicts cache entries, oldest first, while the bytes in use exceed the limit.
  virtual void trim();

  int64_t getCacheUsed();
  int32_t getCacheLimit() const { return cacheLimit_; }

 private:
  void loaderMain();
  void trimLocked();
  void uncacheLocked(const std::string& name);
  std::shared_ptr<ISurface> decode(const std::string& name);
  void publishLocked(const std::string& name, const std::shared_ptr<ISurface>& surface);

  std::mutex mutex_;
  std::condition_variable condition_;
  std::shared_ptr<IDisplayRenderer> renderer_;
  std::shared_ptr<CImageLoaders> loaders_;
  int32_t cacheLimit_ = 0;
  int64_t cacheUsed_ = 0;
  SurfaceMap live_;
  std::map<const ISurface*, std::string> nameOf_;
  std::map<const ISurface*, int32_t> refCount_;
  SurfaceMap cache_;
  std::list<std::string> lru_;
  std::deque<std::string> loadQueue_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace velmora
