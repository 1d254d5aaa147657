// The surface manager: reference counts, the byte-limited cache and the loader thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "image/image_loaders.h"
#include "render/gdi_renderer.h"
#include "stage/surface_manager.h"

namespace velmora {
namespace {

// Decodes any name except "bad" into a 4 x 4 surface (64 bytes); can hold decodes at a gate.
class FakeLoaders final : public CImageLoaders {
 public:
  FakeLoaders() : CImageLoaders(nullptr) {}
  bool loadFile(ISurface& surface, const std::string& path) override {
    {
      std::unique_lock<std::mutex> lock(mutex);
      ++started;
      changed.notify_all();
      changed.wait(lock, [this] { return open; });
    }
    ++decodes;
    if (path == "bad") return true;
    return surface.create(4, 4, 2, false);
  }
  void setOpen(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    open = on;
    changed.notify_all();
  }
  void waitStarted(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return started >= count; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  int started = 0;
  std::atomic<int> decodes{0};
};

class SurfaceManagerTest : public ::testing::Test {
 protected:
  void make(int32_t limit) {
    renderer = std::make_shared<CGdiRenderer>();
    loaders = std::make_shared<FakeLoaders>();
    manager = std::make_unique<CSurfaceManager>(renderer, loaders, limit);
  }
  std::shared_ptr<CGdiRenderer> renderer;
  std::shared_ptr<FakeLoaders> loaders;
  std::unique_ptr<CSurfaceManager> manager;
};

TEST_F(SurfaceManagerTest, ReferenceCountsAndCacheReuse) {
  make(1000);
  auto a = manager->get("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(manager->get("a"), a);
  EXPECT_EQ(manager->getRefCount(a), 2);
  manager->release(a);
  manager->release(a);
  EXPECT_EQ(manager->getLiveMap().count("a"), 0u);
  EXPECT_EQ(manager->getCacheMap().count("a"), 1u);
  EXPECT_EQ(manager->getCacheUsed(), 64);
  EXPECT_EQ(manager->get("a"), a);  // from the cache, no new decode
  EXPECT_EQ(loaders->decodes.load(), 1);
  EXPECT_EQ(manager->getRefCount(a), 1);
  EXPECT_FALSE(manager->get("bad"));
}

TEST_F(SurfaceManagerTest, CacheLimitDropsAndEvictsOldestFirst) {
  make(0);
  auto a = manager->get("a");
  manager->release(a);
  EXPECT_TRUE(manager->getCacheMap().empty());  // limit 0: dropped at once
  EXPECT_EQ(manager->getCacheUsed(), 0);

  make(128);  // room for two 64-byte surfaces
  auto x = manager->get("x"), y = manager->get("y");
  manager->release(x);
  manager->release(y);
  EXPECT_EQ(manager->getCacheMap().size(), 2u);
  auto z = manager->get("z");  // trimmed before the load: 128 bytes fit, nothing evicted
  EXPECT_EQ(manager->getCacheMap().size(), 2u);
  EXPECT_EQ(manager->getCacheUsed(), 192);
  manager->trim();  // oldest first until within the limit
  EXPECT_EQ(manager->getCacheMap().count("x"), 0u);
  EXPECT_EQ(manager->getCacheMap().count("y"), 1u);
  EXPECT_EQ(manager->getCacheUsed(), 128);
  manager->uncache("nothing");
  manager->release(z);  // 128 in use is within the limit: cached
  manager->uncache(z);
  manager->clearCache();
  EXPECT_EQ(manager->getCacheUsed(), 0);
}

TEST_F(SurfaceManagerTest, AsyncQueuesOnceAndPublishesWithOneReference) {
  make(1000);
  loaders->setOpen(false);
  EXPECT_FALSE(manager->get("a", true));
  EXPECT_FALSE(manager->get("a", true));  // queued once, returns at once
  EXPECT_TRUE(manager->isQueued("a"));
  EXPECT_TRUE(manager->isLoading());
  loaders->waitStarted(1);
  // A synchronous get of the name being decoded waits for the thread's result.
  std::shared_ptr<ISurface> got;
  std::thread waiter([&] { got = manager->get("a"); });
  loaders->setOpen(true);
  waiter.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(manager->getRefCount(got), 2);
  EXPECT_EQ(loaders->decodes.load(), 1);
  EXPECT_FALSE(manager->isLoading());
}

TEST_F(SurfaceManagerTest, ClearingTheQueueDuringADecodeDiscardsTheResult) {
  make(1000);
  loaders->setOpen(false);
  manager->get("a", true);
  loaders->waitStarted(1);
  manager->clearLoadQueue();
  loaders->setOpen(true);
  // Queue a marker behind it and wait until the thread has handled that too.
  manager->get("b", true);
  while (manager->isLoading()) std::this_thread::yield();
  EXPECT_EQ(manager->getLiveMap().count("a"), 0u);
  EXPECT_EQ(manager->getLiveMap().count("b"), 1u);
}

TEST_F(SurfaceManagerTest, SynchronousGetTakesOverAQueuedNameBehindTheFront) {
  make(1000);
  loaders->setOpen(false);
  manager->get("front", true);
  manager->get("later", true);
  loaders->waitStarted(1);
  std::shared_ptr<ISurface> got;
  std::thread taker([&] { got = manager->get("later"); });
  loaders->waitStarted(2);  // the synchronous decode has begun
  EXPECT_FALSE(manager->isQueued("later"));
  loaders->setOpen(true);
  taker.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(manager->getRefCount(got), 1);
  manager->cancel("later");  // not queued but live: releases one reference
  EXPECT_EQ(manager->getRefCount(got), 0);
}

// Many threads hammering the same names: every surface handed out for a name is the one
// live for it, and the counts add up. Meaningful under ASan and TSan builds alike.
TEST_F(SurfaceManagerTest, ConcurrentGetsReleasesAndCancelsStayConsistent) {
  make(256);
  std::atomic<bool> mismatch{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Cancelling releases a reference it does not own, so it gets its own names.
        const std::string name = "n" + std::to_string((i + t) % 5);
        const std::string cancelled = "c" + std::to_string((i + t) % 3);
        switch ((i + t) % 4) {
          case 0:
            manager->get(name, true);
            manager->get(cancelled, true);
            break;
          case 1: {
            auto s = manager->get(name);
            if (!s) {
              mismatch = true;
              break;
            }
            auto again = manager->get(name);
            if (again != s) mismatch = true;
            manager->release(again);
            manager->release(s);
            break;
          }
          case 2:
            manager->cancel(cancelled);
            break;
          default:
            if (i % 16 == 3) manager->clearLoadQueue();
            manager->trim();
            break;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  manager->clearLoadQueue();
  EXPECT_FALSE(mismatch.load());
  int64_t bytes = 0;
  for (const auto& [name, surface] : manager->getLiveMap()) {
    EXPECT_GE(manager->getRefCount(surface), 1);
    bytes += surface->getByteSize();
  }
  for (const auto& [name, surface] : manager->getCacheMap()) bytes += surface->getByteSize();
  EXPECT_EQ(manager->getCacheUsed(), bytes);
}

// Decodes names of the form "WxH" into a format-2 surface of that size; counts the
// surfaces actually allocated.
class SizedLoaders final : public CImageLoaders {
 public:
  SizedLoaders() : CImageLoaders(nullptr) {}
  bool loadFile(ISurface& surface, const std::string& path) override {
    int w = 0, h = 0;
    if (std::sscanf(path.c_str(), "%dx%d", &w, &h) != 2) return true;
    if (surface.create(w, h, 2, false)) return true;
    ++allocated;
    return false;
  }
  std::atomic<int> allocated{0};
};

TEST(SurfaceManagerBudgetTest, PicturesBeyondTheBudgetAreRefusedAndLogged) {
  auto loaders = std::make_shared<SizedLoaders>();
  CSurfaceManager manager(std::make_shared<CGdiRenderer>(), loaders, 0);
  EXPECT_EQ(manager.getPictureBudget(), CSurfaceManager::kDefaultPictureBudget);
  std::vector<std::string> log;
  manager.setLog([&log](const std::string& line) { log.push_back(line); });
  // A picture the default budget cannot hold at all: refused before allocating.
  EXPECT_FALSE(manager.get("16384x16384"));
  EXPECT_EQ(loaders->allocated.load(), 0);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0],
            "image 16384x16384 refused: 1073741824 bytes exceed the 536870912 bytes "
            "left of the picture budget");

  // 100 bytes: two 4 x 4 pictures (64 bytes each) do not fit beside each other.
  manager.setPictureBudget(100);
  log.clear();
  auto a = manager.get("4x4");
  ASSERT_TRUE(a);
  EXPECT_FALSE(manager.get("4x5"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "image 4x5 refused: 80 bytes exceed the 36 bytes left of the picture budget");
  EXPECT_TRUE(manager.get("3x3"));  // 36 bytes still fit
  EXPECT_EQ(loaders->allocated.load(), 2);
  // Released pictures make room again; the loader thread's refusals are told by a later call.
  manager.release(a);
  EXPECT_EQ(manager.get("2x2", true), nullptr);
  while (manager.isLoading()) std::this_thread::yield();
  EXPECT_TRUE(manager.get("2x2"));
  log.clear();
  EXPECT_EQ(manager.get("5x5", true), nullptr);
  while (manager.isLoading()) std::this_thread::yield();
  manager.get("3x3");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "image 5x5 refused: 100 bytes exceed the 48 bytes left of the picture budget");
  EXPECT_EQ(manager.getLiveMap().count("5x5"), 0u);
  // Pictures decoded for one use (rules) have the same budget and are not kept.
  log.clear();
  EXPECT_TRUE(manager.load("2x3"));
  EXPECT_FALSE(manager.load("10x10"));
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(manager.getLiveMap().count("2x3"), 0u);
}

}  // namespace
}  // namespace velmora
