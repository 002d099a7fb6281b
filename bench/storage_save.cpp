// Host side of saving a 20-page project with four layers per page (resolution 8, so each
// layer picture is a few megabytes): a first save, then a save after one layer changed.
// Figures are relative to writing the same bytes with plain file writes in the same run.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "src/storage/atomic_write.h"
#include "src/storage/save_files.h"
#include "src/storage/save_protocol.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 20;
constexpr int kLayersPerPage = 4;

struct Layer {
  std::string rel;
  tp::Bytes bytes;
};

// Incompressible bytes, 2 to 4 MB, like the PNG of a drawn layer.
tp::Bytes picture(std::mt19937_64& random) {
  std::uniform_int_distribution<std::size_t> size(2u << 20, 4u << 20);
  tp::Bytes bytes(size(random));
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Plain writes of every blob: create, write, close, no temporary file and no flush.
double plain_write(const fs::path& dir, const std::vector<Layer>& layers) {
  const auto start = Clock::now();
  for (const Layer& layer : layers) {
    const fs::path target = dir / layer.rel;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(layer.bytes.data()),
               static_cast<std::streamsize>(layer.bytes.size()));
  }
  return seconds_since(start);
}

// The same writes, each made durable the way a save makes it: temporary file, flush, move.
double durable_write(const fs::path& dir, const std::vector<Layer>& layers) {
  const auto start = Clock::now();
  for (const Layer& layer : layers) {
    const fs::path target = dir / layer.rel;
    fs::create_directories(target.parent_path());
    if (tp::storage::atomic_write(target, layer.bytes)) std::exit(1);
  }
  return seconds_since(start);
}

// The content hashes alone.
double hash_all(const std::vector<Layer>& layers) {
  const auto start = Clock::now();
  std::size_t digits = 0;
  for (const Layer& layer : layers) digits += tp::storage::content_hash_hex(layer.bytes).size();
  if (digits == 0) std::exit(1);
  return seconds_since(start);
}

// One save: begin, the given layers, commit with every stored path kept.
double save(const fs::path& dir, const std::vector<Layer>& sent, std::vector<std::string>& stored) {
  tp::storage::ActiveSave session;
  const auto start = Clock::now();
  if (!tp::storage::save_begin(session, dir.string(), "Film.tspl", {"Pages", "Refs"}).ok()) std::exit(1);
  for (const Layer& layer : sent) {
    auto answer = tp::storage::save_put_bytes(session, dir.string(), layer.rel, layer.bytes);
    if (!answer.ok()) {
      std::fprintf(stderr, "%s\n", answer.error().c_str());
      std::exit(1);
    }
    stored.push_back(answer.value());
  }
  std::string json = "{\"formatVersion\": 4, \"layerFiles\": {";
  for (std::size_t i = 0; i < stored.size(); ++i)
    json += (i ? ", \"" : "\"") + std::to_string(i) + "\": \"" + stored[i] + "\"";
  json += "}}";
  if (!tp::storage::save_commit(session, {dir.string(), "Film.tspl", json, stored, {}, {"Pages", "Refs"}})
           .ok())
    std::exit(1);
  return seconds_since(start);
}

std::uint64_t total_bytes(const std::vector<Layer>& layers) {
  std::uint64_t total = 0;
  for (const Layer& layer : layers) total += layer.bytes.size();
  return total;
}

void report(const char* what, std::uint64_t bytes, double seconds, double plain_seconds) {
  const double mb = static_cast<double>(bytes) / (1 << 20);
  std::printf("%-34s %8.1f MB %8.3f s %9.1f MB/s   %.2f x the plain write's time\n", what, mb, seconds,
              mb / seconds, seconds / plain_seconds);
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaplan-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path root(pattern);

  std::mt19937_64 random(8);
  std::vector<Layer> layers;
  for (int p = 0; p < kPages; ++p)
    for (int l = 0; l < kLayersPerPage; ++l)
      layers.push_back(
          {"Pages/page" + std::to_string(p) + "/layer" + std::to_string(l) + ".png", picture(random)});
  const std::uint64_t bytes = total_bytes(layers);

  const double plain = plain_write(root / "plain", layers);
  const double durable = durable_write(root / "durable", layers);
  const double hashing = hash_all(layers);
  std::vector<std::string> stored;
  const double first = save(root / "Film", layers, stored);

  // One layer changed: the page's four layers are sent again, three of them identical.
  layers[kLayersPerPage * 7 + 2].bytes = picture(random);
  const std::vector<Layer> page(layers.begin() + kLayersPerPage * 7, layers.begin() + kLayersPerPage * 8);
  std::vector<std::string> restored;
  const auto changed = page[2].bytes.size();
  const double plain_one = plain_write(root / "plain-one", {page[2]});
  const double second = save(root / "Film", page, restored);

  std::printf("%d pages x %d layers, %zu pictures\n", kPages, kLayersPerPage, layers.size());
  report("plain write, all pictures", bytes, plain, plain);
  report("atomic writes (flushed), all", bytes, durable, plain);
  report("content hashes only, all", bytes, hashing, plain);
  report("first save", bytes, first, plain);
  report("second save (one layer changed)", total_bytes(page), second, plain);
  report("plain write, the changed layer", changed, plain_one, plain_one);
  std::printf("second save against writing only the changed layer plainly: %.2f x\n", second / plain_one);
  fs::remove_all(root);
  return 0;
}
