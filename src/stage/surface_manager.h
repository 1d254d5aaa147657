#pragma once
// Shares decoded images between layers: live surfaces with reference counts, a byte-limited
// cache of released ones (oldest evicted first) and a background thread that decodes
// queued names ahead of use. Decoded pictures have a memory budget: a picture that does
// not fit beside the live ones is refused (before its pixels are allocated when its size
// alone is too large) and the refusal is logged.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace velmora {

class CImageLoaders;
class IDisplayRenderer;
class ISurface;

class CSurfaceManager {
 public:
  using SurfaceMap = std::unordered_map<std::string, std::shared_ptr<ISurface>>;
  // Receives one line per refused picture, on the thread that calls the manager.
  using Log = std::function<void(const std::string& line)>;

  // The picture budget unless the cache limit is larger: room for well over a hundred
  // full-screen pictures, far from the gigabytes a few hostile files could claim.
  static constexpr int64_t kDefaultPictureBudget = int64_t{512} << 20;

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

  // Decodes within the budget without keeping the picture (rule images, side pictures);
  // null when it cannot be decoded or is refused.
  std::shared_ptr<ISurface> load(const std::string& name);
  void setLog(Log log);
  // Bytes live pictures may take together; starts at the larger of the cache limit and
  // kDefaultPictureBudget.
  void setPictureBudget(int64_t bytes);
  int64_t getPictureBudget();

 private:
  void loaderMain();
  void trimLocked();
  void uncacheLocked(const std::string& name);
  std::shared_ptr<ISurface> getLocking(const std::string& name, bool async);
  int64_t allowanceLocked() const;
  // Decodes into a surface allowed at most allowance bytes; a refusal adds a log line.
  std::shared_ptr<ISurface> decode(const std::string& name, int64_t allowance);
  // False when the decoded picture still fits beside the live ones; else logs the refusal.
  bool overBudgetLocked(const std::string& name, const ISurface& surface);
  void refuseLocked(std::string line);
  // Hands queued log lines to the log, outside the lock.
  void flushLog();
  void publishLocked(const std::string& name, const std::shared_ptr<ISurface>& surface);

  std::mutex mutex_;
  std::condition_variable condition_;
  std::shared_ptr<IDisplayRenderer> renderer_;
  std::shared_ptr<CImageLoaders> loaders_;
  int32_t cacheLimit_ = 0;
  int64_t cacheUsed_ = 0;
  int64_t pictureBudget_ = kDefaultPictureBudget;
  Log log_;
  std::vector<std::string> pendingLog_;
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
