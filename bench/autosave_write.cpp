// Host side of an autosave of a 20-page project with four layers per page (resolution 8, so
// each layer picture is a few megabytes): begin, one put per layer, end. The figure that
// matters is the ratio to writing a file of the same size with plain writes and one flush
// in the same run. Opening the autosave again for recovery is measured the same way. The
// manifest is shaped as the page writes it (indented JSON with Japanese text), so that the
// autosave holds it as a string full of escapes, as every real one does.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/autosave/autosave_reader.h"
#include "src/autosave/autosave_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 20;
constexpr int kLayersPerPage = 4;

// Incompressible bytes, 2 to 4 MB, like the PNG of a drawn layer.
std::vector<std::uint8_t> picture(std::mt19937_64& random) {
  std::uniform_int_distribution<std::size_t> size(2u << 20, 4u << 20);
  std::vector<std::uint8_t> bytes(size(random));
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "autosave_write: %s\n", what.c_str());
  std::exit(1);
}

// The baseline: `size` bytes written in 1 MiB pieces, flushed once, as a plain file.
double plain_write(const fs::path& path, std::size_t size) {
  const std::vector<char> chunk(1u << 20, 'x');
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot create " + path.string());
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min(chunk.size(), size - done);
    if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) fail("write failed");
    done += n;
  }
  ::fsync(fd);
  ::close(fd);
  return seconds_since(start);
}

// The baseline of the reading side: the same file read through in 1 MiB pieces.
double plain_read(const fs::path& path) {
  std::vector<char> chunk(1u << 20);
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path.string());
  while (::read(fd, chunk.data(), chunk.size()) > 0) {}
  ::close(fd);
  return seconds_since(start);
}

// A manifest as the page serializes it: pages with their layers, 300 cuts with dialogue, the
// picture table; about 200 kB.
std::string real_manifest() {
  nlohmann::ordered_json pages = nlohmann::ordered_json::array();
  nlohmann::ordered_json layer_files = nlohmann::ordered_json::object();
  for (int page = 1; page <= kPages; ++page) {
    const std::string page_id = "p" + std::to_string(page);
    nlohmann::ordered_json layers = nlohmann::ordered_json::array();
    for (int layer = 1; layer <= kLayersPerPage; ++layer) {
      const std::string layer_id = "l" + std::to_string(layer);
      layers.push_back({{"id", layer_id},
                        {"name", "レイヤー " + std::to_string(layer)},
                        {"visible", true},
                        {"opacity", 1},
                        {"locked", false}});
      layer_files[page_id + "/" + layer_id] = "Pages/" + page_id + "/" + layer_id + "-0123456789abcdef.png";
    }
    pages.push_back({{"id", page_id}, {"index", page - 1}, {"layers", layers}});
  }
  nlohmann::ordered_json cuts = nlohmann::ordered_json::array();
  for (int cut = 1; cut <= 300; ++cut)
    cuts.push_back({{"id", "c" + std::to_string(cut)},
                    {"pageId", "p" + std::to_string(1 + cut % kPages)},
                    {"row", cut % 5},
                    {"seconds", 2.5},
                    {"action", "走る少年、カメラは \"ゆっくり\" パン。"},
                    {"dialogue", "「待って！」 セリフ " + std::to_string(cut)},
                    {"notes", "SE: 足音\\雨"}});
  const nlohmann::ordered_json project = {{"formatVersion", 4},
                                          {"name", "絵コンテ 第1話"},
                                          {"sheet", {{"resolution", 8}, {"pages", pages}}},
                                          {"cuts", cuts},
                                          {"layerFiles", layer_files}};
  return project.dump(2);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void report(const char* what, const std::vector<double>& seconds, const std::vector<double>& baseline,
            std::size_t bytes) {
  const double mb = static_cast<double>(bytes) / 1e6;
  const double typical = median(seconds);
  const double plain = median(baseline);
  std::printf(
      "%-28s %8.3f s (min %.3f) %8.1f MB/s   plain %8.3f s (min %.3f) %8.1f MB/s   ratio %.2f (min %.2f)\n",
      what, typical, *std::min_element(seconds.begin(), seconds.end()), mb / typical, plain,
      *std::min_element(baseline.begin(), baseline.end()), mb / plain, typical / plain,
      *std::min_element(seconds.begin(), seconds.end()) /
          *std::min_element(baseline.begin(), baseline.end()));
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path root = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "tessaplan-bench-autosave";
  fs::remove_all(root);
  fs::create_directories(root);

  std::mt19937_64 random(8);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> layers;
  std::size_t raw = 0;
  for (int page = 1; page <= kPages; ++page) {
    for (int layer = 1; layer <= kLayersPerPage; ++layer) {
      char rel[64];
      std::snprintf(rel, sizeof rel, "pages/p%02d/l%d-0123456789abcdef.png", page, layer);
      layers.emplace_back(rel, picture(random));
      raw += layers.back().second.size();
    }
  }
  const std::string manifest = real_manifest();
  const std::string head =
      R"({"kind":"tessaplan.autosave","version":1,"savedAt":"2025-03-01T10:15:00.000Z","projectFile":null})";

  // Runs alternate between the autosave and its baselines, each into a fresh folder.
  const int runs = std::getenv("BENCH_RUNS") ? std::max(1, std::atoi(std::getenv("BENCH_RUNS"))) : 3;
  std::vector<double> written, baseline, open_seconds, read_baseline;
  std::size_t size = 0;
  for (int run = 0; run < runs; ++run) {
    const fs::path dir = root / ("run" + std::to_string(run));
    tp::autosave::AutosaveWriter writer;
    const auto start = Clock::now();
    const auto begun = tp::autosave::autosave_begin(writer, dir / "Film", "Film", 10, head);
    if (!begun.ok()) fail(begun.error());
    for (const auto& [rel, bytes] : layers) {
      const tp::Status put = tp::autosave::autosave_put_bytes(writer, rel, bytes);
      if (!put.ok()) fail(put.error());
    }
    const auto finished = tp::autosave::autosave_end(writer, manifest);
    if (!finished.ok()) fail(finished.error());
    written.push_back(seconds_since(start));
    size = fs::file_size(finished.value());
    baseline.push_back(plain_write(dir / "plain.bin", size));

    tp::autosave::AutosaveReader reader;
    const auto open_start = Clock::now();
    const auto opened = tp::autosave::autosave_open(reader, finished.value());
    if (!opened.ok()) fail(opened.error());
    open_seconds.push_back(seconds_since(open_start));
    read_baseline.push_back(plain_read(dir / "plain.bin"));
    fs::remove_all(dir);
  }

  std::printf("autosave of %d layers: %.1f MB of pictures, %.1f MB of autosave file; median of %d runs\n",
              kPages * kLayersPerPage, static_cast<double>(raw) / 1e6, static_cast<double>(size) / 1e6, runs);
  report("write (begin, puts, end)", written, baseline, size);
  report("open for recovery", open_seconds, read_baseline, size);
  fs::remove_all(root);
  return 0;
}
