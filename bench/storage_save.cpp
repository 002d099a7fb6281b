// Host side of saving a 20-page project with four layers per page (resolution 8, so each
// layer picture is a few megabytes): a first save, then the save after one stroke, which
// sends the stroked layer alone (the page keeps the others' files). The baseline, measured in
// the same run, is the least a durable save must do: a plain write of the same bytes, each
// file flushed to the disk (the pictures and a manifest of the page's size). A save also
// hashes every picture, writes each file under a temporary name first and keeps the old
// manifest.

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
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

// Plain writes of every file, each flushed to the disk: create, write, fsync, close; no
// temporary file, no hash.
double plain_synced_write(const fs::path& dir, const std::vector<Layer>& files) {
  const auto start = Clock::now();
  for (const Layer& file : files) {
    const fs::path target = dir / file.rel;
    fs::create_directories(target.parent_path());
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::exit(1);
    for (std::size_t done = 0; done < file.bytes.size();) {
      const ssize_t n = ::write(fd, file.bytes.data() + done, file.bytes.size() - done);
      if (n <= 0) std::exit(1);
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) std::exit(1);
    ::close(fd);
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

// The manifest of the project: every picture's stored path and, like a real one, a few
// hundred cuts of text; about 200 kB.
std::string manifest(const std::vector<std::string>& stored) {
  std::string json = "{\"formatVersion\": 4, \"layerFiles\": {";
  for (std::size_t i = 0; i < stored.size(); ++i)
    json += (i ? ", \"" : "\"") + std::to_string(i) + "\": \"" + stored[i] + "\"";
  json += "}, \"cuts\": [";
  for (int cut = 0; cut < 300; ++cut)
    json += std::string(cut ? ", " : "") + "{\"id\": \"c" + std::to_string(cut) +
            "\", \"row\": 2, \"seconds\": 2.5, \"action\": \"" + std::string(400, 'a') +
            "\", \"dialogue\": \"" + std::string(200, 'd') + "\"}";
  return json + "]}";
}

// One save through `session` (the program keeps one for its whole run): begin, the layers
// sent, commit of the manifest that names `stored` (the paths of every picture) with all of
// them kept. Answers the time until the commit answers and, in `cleaned`, until the clean-up
// that runs after the answer has ended as well (the next pair starts after it). The layers'
// bytes arrive as the payloads a command hands over (not copied again), and the manifest's
// text, which the page makes, is built outside the time. The stored paths of the layers sent
// replace theirs in `stored`.
double save(tp::storage::ActiveSave& session, const fs::path& dir, const std::vector<Layer>& sent,
            std::size_t first, std::vector<std::string>& stored, std::string& json,
            double* cleaned = nullptr) {
  std::vector<tp::Payload> payloads;
  for (const Layer& layer : sent) payloads.emplace_back(std::in_place_type<tp::Bytes>, layer.bytes);
  auto start = Clock::now();
  if (!tp::storage::save_begin(session, dir.string(), "Film.tspl", {"Pages", "Refs"}).ok()) std::exit(1);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    auto answer = tp::storage::save_put_bytes(session, dir.string(), sent[i].rel, std::move(payloads[i]));
    if (!answer.ok()) {
      std::fprintf(stderr, "%s\n", answer.error().c_str());
      std::exit(1);
    }
    stored[first + i] = answer.value();
  }
  double seconds = seconds_since(start);
  json = manifest(stored);
  start = Clock::now();
  if (!tp::storage::save_commit(session, {dir.string(), "Film.tspl", json, stored, {}, {"Pages", "Refs"}})
           .ok())
    std::exit(1);
  const double committed = seconds_since(start);
  tp::storage::finish_cleanup(session);
  if (cleaned) *cleaned = seconds + seconds_since(start);
  return seconds + committed;
}

tp::Bytes bytes_of(const std::string& text) { return tp::Bytes(text.begin(), text.end()); }

std::uint64_t total_bytes(const std::vector<Layer>& layers) {
  std::uint64_t total = 0;
  for (const Layer& layer : layers) total += layer.bytes.size();
  return total;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void report(const char* what, std::uint64_t bytes, const std::vector<double>& seconds,
            const std::vector<double>& baseline) {
  const double mb = static_cast<double>(bytes) / (1 << 20);
  const double typical = median(seconds);
  std::printf("%-40s %7.1f MB %7.3f s (min %.3f) %7.1f MB/s   %.2f x the synced plain write (min %.2f)\n",
              what, mb, typical, *std::min_element(seconds.begin(), seconds.end()), mb / typical,
              typical / median(baseline),
              *std::min_element(seconds.begin(), seconds.end()) /
                  *std::min_element(baseline.begin(), baseline.end()));
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaplan-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path root(pattern);
  const int runs = std::getenv("BENCH_RUNS") ? std::max(1, std::atoi(std::getenv("BENCH_RUNS"))) : 3;

  std::mt19937_64 random(8);
  std::vector<Layer> layers;
  for (int p = 0; p < kPages; ++p)
    for (int l = 0; l < kLayersPerPage; ++l)
      layers.push_back(
          {"Pages/page" + std::to_string(p) + "/layer" + std::to_string(l) + ".png", picture(random)});
  const std::uint64_t bytes = total_bytes(layers);
  // Each stroke changes page 8's third layer; the page sends that layer alone. Several
  // strokes a run, each save paired with a plain write just before it: the disk's pace
  // drifts under other work, and a pair sees the same drift.
  constexpr std::size_t kStroked = kLayersPerPage * 7 + 2;
  const int strokes =
      std::getenv("BENCH_STROKES") ? std::max(1, std::atoi(std::getenv("BENCH_STROKES"))) : 10;
  std::vector<tp::Bytes> stroked;
  for (int i = 0; i < strokes; ++i) stroked.push_back(picture(random));

  std::vector<double> plain_all, atomic_all, hashing, first_save, plain_changed, second_save, pair_ratios,
      cleaned_ratios;
  std::uint64_t first_bytes = 0, changed_bytes = 0;
  for (int run = 0; run < runs; ++run) {
    const fs::path dir = root / ("run" + std::to_string(run));
    std::vector<Layer> project = layers;
    std::vector<std::string> stored(project.size());
    std::string json;
    tp::storage::ActiveSave session;
    first_save.push_back(save(session, dir / "Film", project, 0, stored, json));
    std::vector<Layer> all = project;
    all.push_back({"Film.tspl", bytes_of(json)});
    first_bytes = total_bytes(all);
    plain_all.push_back(plain_synced_write(dir / "plain", all));
    atomic_all.push_back(durable_write(dir / "atomic", project));
    hashing.push_back(hash_all(project));

    for (const tp::Bytes& stroke : stroked) {
      project[kStroked].bytes = stroke;
      const std::vector<Layer> sent = {project[kStroked]};
      // What must reach the disk: the changed picture and the manifest (of the same size as
      // the one the save writes).
      const std::vector<Layer> changed = {sent[0], {"Film.tspl", bytes_of(json)}};
      changed_bytes = total_bytes(changed);
      fs::remove_all(dir / "plain-changed");
      plain_changed.push_back(plain_synced_write(dir / "plain-changed", changed));
      double cleaned = 0;
      second_save.push_back(save(session, dir / "Film", sent, kStroked, stored, json, &cleaned));
      pair_ratios.push_back(second_save.back() / plain_changed.back());
      cleaned_ratios.push_back(cleaned / plain_changed.back());
    }
    fs::remove_all(dir);
  }

  std::printf("%d pages x %d layers, %zu pictures, %.1f MB; median of %d runs (%d strokes each)\n", kPages,
              kLayersPerPage, layers.size(), static_cast<double>(bytes) / (1 << 20), runs, strokes);
  report("synced plain write: pictures + manifest", first_bytes, plain_all, plain_all);
  report("  atomic writes of the pictures", bytes, atomic_all, plain_all);
  report("  content hashes of the pictures", bytes, hashing, plain_all);
  report("first save", first_bytes, first_save, plain_all);
  report("synced plain write: changed + manifest", changed_bytes, plain_changed, plain_changed);
  report("save after one stroke", changed_bytes, second_save, plain_changed);
  std::printf("save after one stroke, %zu pairs: %.2f ms against %.2f ms; ratio of a pair: median %.2f, "
              "min %.2f\n",
              pair_ratios.size(), 1e3 * median(second_save), 1e3 * median(plain_changed), median(pair_ratios),
              *std::min_element(pair_ratios.begin(), pair_ratios.end()));
  std::printf("  until its clean-up has ended as well: ratio of a pair: median %.2f, min %.2f\n",
              median(cleaned_ratios), *std::min_element(cleaned_ratios.begin(), cleaned_ratios.end()));
  fs::remove_all(root);
  return 0;
}
