// The native baseline of the page-switch and opening benchmarks: decodes the PNG files named
// on its command line one after another on one thread with libpng into 8-bit RGBA, RUNS
// times (first argument), and prints the median and the least total time in milliseconds.

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Decodes one file; false when it is no readable PNG.
bool decode(const char* path, std::vector<unsigned char>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGBA;
  pixels.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_png_decode RUNS FILE...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 2; i < argc; ++i) {
      // A new buffer per picture, as a program decoding into fresh memory does.
      std::vector<unsigned char> pixels;
      if (!decode(argv[i], pixels)) {
        std::fprintf(stderr, "cannot decode %s\n", argv[i]);
        return 1;
      }
    }
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("median %.1f min %.1f\n", times[times.size() / 2], times.front());
  return 0;
}
