// Packing a 20-page project at resolution 8 (four layer pictures per page, a few megabytes
// each, already compressed like the PNGs a save writes; reference pictures; a sound file)
// with package_project, against Info-ZIP's `zip -6 -r` on the same folder in the same run.
// A second baseline tells zip to store the pictures as the package does (`-n`), so that the
// same work is compared. Best of three runs each, warm file cache.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "src/package/package_project.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 20;
constexpr int kLayersPerPage = 4;
constexpr int kRuns = 3;

void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Incompressible bytes of `size`, like a compressed picture.
std::string noise(std::mt19937_64& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

// A 16-bit stereo sound at 48 kHz: a tone with some noise, which Deflate shrinks a little.
std::string sound(std::mt19937_64& random, double seconds) {
  const std::size_t frames = static_cast<std::size_t>(48000 * seconds);
  std::string bytes(44, '\0');
  bytes.reserve(44 + frames * 4);
  std::normal_distribution<double> hiss(0, 300);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto sample = static_cast<std::int16_t>(8000 * std::sin(i * 0.0576) + hiss(random));
    for (int channel = 0; channel < 2; ++channel) bytes.append(reinterpret_cast<const char*>(&sample), 2);
  }
  return bytes;
}

// Builds the project folder; answers its project file and its size in bytes.
std::pair<fs::path, std::uintmax_t> make_project(const fs::path& folder) {
  std::mt19937_64 random(20);
  std::uniform_int_distribution<std::size_t> size(2u << 20, 4u << 20);
  nlohmann::json manifest = {
      {"formatVersion", 4}, {"layerFiles", nlohmann::json::object()}, {"cuts", nlohmann::json::array()}};
  std::uintmax_t total = 0;
  for (int page = 0; page < kPages; ++page) {
    for (int layer = 0; layer < kLayersPerPage; ++layer) {
      const std::string rel =
          "Pages/page" + std::to_string(page) + "/layer" + std::to_string(layer) + "-0123456789abcdef.png";
      const std::string bytes = noise(random, size(random));
      write_bytes(folder / rel, bytes);
      total += bytes.size();
      manifest["layerFiles"]["page" + std::to_string(page) + "/layer" + std::to_string(layer)] = rel;
    }
    const std::string ref = "Refs/ref" + std::to_string(page) + ".jpg";
    const std::string bytes = noise(random, 300u << 10);
    write_bytes(folder / ref, bytes);
    total += bytes.size();
    manifest["cuts"].push_back({{"id", "cut" + std::to_string(page)}, {"refImage", ref}});
  }
  const std::string wav = sound(random, 60);
  write_bytes(folder / "Audio/track.wav", wav);
  const fs::path file = folder / "Film.tspl";
  const std::string text = manifest.dump(2);
  write_bytes(file, text);
  return {file, total + wav.size() + text.size()};
}

double best_of(const std::function<void()>& run) {
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

void run_zip(const fs::path& work, const std::string& options) {
  fs::remove(work / "zip.zip");
  const std::string command = "cd '" + work.string() + "' && zip -q -6 -r " + options + " zip.zip Film";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "zip failed\n");
    std::exit(1);
  }
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path work =
      fs::path(tmp && *tmp ? tmp : "/tmp") / ("tessaplan-bench-package-" + std::to_string(::getpid()));
  const auto [file, bytes] = make_project(work / "Film");
  const fs::path out = work / "package.zip";

  double ours = best_of([&] {
    const auto packed = tp::package::package_project(file.string(), out.string());
    if (!packed.ok()) {
      std::fprintf(stderr, "package_project failed: %s\n", packed.error().c_str());
      std::exit(1);
    }
  });
  const double zip_plain = best_of([&] { run_zip(work, ""); });
  const std::uintmax_t zip_size = fs::file_size(work / "zip.zip");
  const double zip_stored = best_of([&] { run_zip(work, "-n .png:.jpg"); });
  const std::uintmax_t our_size = fs::file_size(out);

  std::printf("package: %d pages x %d layers at resolution 8, %.0f MB of files\n", kPages, kLayersPerPage,
              static_cast<double>(bytes) / 1048576.0);
  std::printf("  package_project      %.3f s  (archive %.1f MB, flushed to disk)\n", ours,
              our_size / 1048576.0);
  std::printf("  zip -6 -r            %.3f s  (archive %.1f MB)  ratio %.2f\n", zip_plain,
              zip_size / 1048576.0, ours / zip_plain);
  std::printf("  zip -6 -r -n png:jpg %.3f s  (pictures stored, the same work)  ratio %.2f\n", zip_stored,
              ours / zip_stored);
  fs::remove_all(work);
  return 0;
}
