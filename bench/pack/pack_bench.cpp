// Pack archives: first lookup in a 100,000-entry archive (load + index parse), later
// lookups, and streaming a 100 MB entry against reading the same bytes as a plain file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "file/host_path.h"
#include "file/process_state.h"
#include "pack/pack_registry.h"
#include "pack/pack_writer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// One hundred thousand entries, each with a 16-byte payload of 'x', so the index rather than the
// data dominates the archive.
constexpr int kEntries = 100000;
// 100 << 20 is 104,857,600 bytes, which still fits the int32_t that the byte counters below
// multiply by.
constexpr int32_t kBigSize = 100 << 20;

// The folder is made once per process and becomes the current directory, so every relative archive
// name below resolves inside it. root.pfs is the default pack path, which the benchmarks that
// change it restore afterwards.
const fs::path& benchFolder() {
  static const fs::path folder = [] {
    fs::path dir = fs::temp_directory_path() / "velmora_pack_bench";
    fs::create_directories(dir);
    fs::current_path(dir);
    setPackPath("root.pfs");
    return dir;
  }();
  return folder;
}

// Names are spread over 50 chapter folders; for example, 777 gives "image\chapter27\cg777.png",
// since 777 % 50 is 27.
std::string entryName(int i) {
  return "image\\chapter" + std::to_string(i % 50) + "\\cg" + std::to_string(i) + ".png";
}

// An archive that already exists is reused as it is, even from an earlier run, so changing the
// entries or the writer needs the folder emptied first.
void makeIndexArchive(const std::string& path, int version) {
  benchFolder();
  // benchFolder runs first so that this existence check looks in the bench folder.
  if (fs::exists(path)) return;
  CPackWriter writer;
  for (int i = 0; i < kEntries; ++i) writer.addData(entryName(i), std::string(16, 'x'));
  writer.write(path, version, nullptr);
}

void BM_FirstLookup(benchmark::State& state) {
  const int version = static_cast<int>(state.range(0));
  const std::string path = "index" + std::to_string(version) + ".pfs";
  makeIndexArchive(path, version);
  setPackPath(path);
  for (auto _ : state) {
    // Clearing the cache in every iteration makes each open load and parse the whole index again.
    clearPackCache();
    CPackFile file;
    benchmark::DoNotOptimize(file.open(entryName(777)));
  }
  // The shared default is put back so later benchmarks start from root.pfs.
  setPackPath("root.pfs");
}
BENCHMARK(BM_FirstLookup)->Arg(0)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// The index alone, without probing the thousand patch names.
void BM_LoadIndexOnly(benchmark::State& state) {
  const int version = static_cast<int>(state.range(0));
  const std::string path = "index" + std::to_string(version) + ".pfs";
  makeIndexArchive(path, version);
  for (auto _ : state) {
    clearPackCache();
    // Loads the index by path, with no pack path set and no loose-file probe.
    benchmark::DoNotOptimize(CPackFile().loadPack(path, true));
  }
}
BENCHMARK(BM_LoadIndexOnly)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_LaterLookup(benchmark::State& state) {
  makeIndexArchive("index9.pfs", 9);
  CPackFile file;
  // The index is loaded once, outside the timing, so the loop measures only the map lookup.
  const auto pack = file.loadPack("index9.pfs", true);
  const std::string name = entryName(4242);
  for (auto _ : state) benchmark::DoNotOptimize(pack->entries.find(name));
}
BENCHMARK(BM_LaterLookup);

// The whole open of a packed path, which first tries it as a loose file.
void BM_LaterOpen(benchmark::State& state) {
  makeIndexArchive("index9.pfs", 9);
  setPackPath("index9.pfs");
  // The cache is cleared once: the first open loads the index, and every later iteration reuses
  // it.
  clearPackCache();
  CPackFile file;
  const std::string name = entryName(4242);
  for (auto _ : state) benchmark::DoNotOptimize(file.open(name));
  setPackPath("root.pfs");
}
BENCHMARK(BM_LaterOpen)->Unit(benchmark::kMicrosecond);

void makeBigArchive(const std::string& path, int version) {
  benchFolder();
  if (fs::exists(path)) return;
  std::string bytes(static_cast<std::size_t>(kBigSize), '\0');
  // Each byte comes from a multiply of its position, so the entry is not one repeated value.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 2654435761u >> 24);
  CPackWriter writer;
  writer.addData("movie\\op.mja", std::move(bytes));
  writer.write(path, version, nullptr);
}

void BM_CatBigEntry(benchmark::State& state) {
  const int version = static_cast<int>(state.range(0));
  const std::string path = "big" + std::to_string(version) + ".pfs";
  makeBigArchive(path, version);
  CPackFile file;
  const auto pack = file.loadPack(path, true);
  // 4 MiB blocks, so one pass reads the 100 MiB entry in 25 reads, plus one that returns 0.
  std::vector<char> block(4 << 20);
  for (auto _ : state) {
    // The entry is reopened in every iteration so that reading starts again from its first byte.
    file.openEntry(pack->entries.at("movie\\op.mja"), "movie\\op.mja");
    while (file.read(block.data(), static_cast<int32_t>(block.size())) > 0) {
    }
  }
  // Only the entry's size is counted per pass, not the bytes of the archive around it.
  state.SetBytesProcessed(state.iterations() * kBigSize);
}
BENCHMARK(BM_CatBigEntry)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

// The same bytes read as a plain host file: the disk (page cache) speed to compare with.
void BM_PlainFileRead(benchmark::State& state) {
  makeBigArchive("big6.pfs", 6);
  std::vector<char> block(4 << 20);
  for (auto _ : state) {
    std::FILE* in = std::fopen("big6.pfs", "rb");
    // The loop reads the whole archive file, block by block, until fread returns 0.
    while (std::fread(block.data(), 1, block.size(), in) > 0) {
    }
    std::fclose(in);
  }
  state.SetBytesProcessed(state.iterations() * kBigSize);
}
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
