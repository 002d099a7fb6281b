/*
 * Packs small projects built under a temporary folder and reads each archive back with an external
 * Python listing script and with zipinfo, both run through popen, so python3 and zipinfo must be
 * installed. Entries are checked against the files on disk by name, order, size, method, date and
 * SHA-256. FailingFileSystem passes its calls on to the real file system, records what is created
 * and renamed, and makes one chosen call fail. This lets the failure tests check the old archive
 * and the temporary file afterwards.
 */
#include "src/package/package_project.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>

#include "src/package/zip_writer.h"
#include "src/storage/save_test_support.h"

namespace tp::package {
namespace {

using namespace storage::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Lowercase hex, high nibble first: the form compared with the sha256 field of each listed entry.
std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  std::string hex;
  for (unsigned char byte : digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

// Collects the command's standard output; a nonzero exit status fails the test with the output
// attached, and an empty string comes back when popen itself fails.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> chunk{};
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
    output.append(chunk.data(), n);
  EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
  return output;
}

// One entry as Python's zip reader sees it.
struct Listed {
  std::string name, method, date, sha256;
  std::uint64_t size = 0;
  bool zip64 = false;
};

// Each object of the script's JSON array must carry name, method, date, sha256, size and zip64.
std::vector<Listed> python_listing(const fs::path& zip) {
  const nlohmann::json entries =
      nlohmann::json::parse(run("python3 " TP_ZIP_LISTING " '" + zip.string() + "'"));
  std::vector<Listed> listed;
  for (const auto& e : entries)
    listed.push_back(
        {e["name"], e["method"], e["date"], e["sha256"], e["size"].get<std::uint64_t>(), e["zip64"]});
  return listed;
}

std::vector<std::string> names(const std::vector<Listed>& listed) {
  std::vector<std::string> out;
  for (const Listed& e : listed) out.push_back(e.name);
  return out;
}

std::vector<std::string> python_names(const fs::path& zip) { return names(python_listing(zip)); }

// Layer paths go under layerFiles as layer0, layer1 and so on, and a non-empty ref_image becomes
// one cut's refImage. Even with no layer paths, layerFiles is written as an empty object, which
// the tests show packs no pictures at all.
std::string manifest_with(std::initializer_list<std::string_view> layer_files,
                          std::string_view ref_image = "") {
  nlohmann::json manifest = {
      {"name", "Film"}, {"layerFiles", nlohmann::json::object()}, {"cuts", nlohmann::json::array()}};
  int i = 0;
  for (std::string_view path : layer_files) manifest["layerFiles"]["layer" + std::to_string(i++)] = path;
  if (!ref_image.empty()) manifest["cuts"].push_back({{"id", "c1"}, {"refImage", ref_image}});
  return manifest.dump();
}

// A file system that records where it creates and moves files, and whose chosen call fails
// to stand for a full disk or a locked target.
class FailingFileSystem : public storage::FileSystem {
public:
  enum class Call { none, write, sync, close, rename };
  FailingFileSystem(Call call, std::errc error) : call_(call), error_(std::make_error_code(error)) {}
  std::error_code create(const fs::path& path, int& fd) override {
    created.push_back(path);
    return FileSystem::create(path, fd);
  }
  std::error_code write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
    // Only the writes after the second one fail, so the archive starts normally and the error
    // surfaces while an entry's data is written, as the expected message naming Film/Audio/a.wav
    // shows.
    if (call_ == Call::write && ++writes > 2) return error_;
    return FileSystem::write(fd, data, size, written);
  }
  std::error_code sync(int fd) override { return call_ == Call::sync ? error_ : FileSystem::sync(fd); }
  std::error_code close(int fd) override {
    // The real close runs first even when a failure is reported, so the descriptor is not left
    // open.
    const std::error_code closed = FileSystem::close(fd);
    return call_ == Call::close ? error_ : closed;
  }
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    renamed.emplace_back(from, to);
    return call_ == Call::rename ? error_ : FileSystem::rename(from, to);
  }
  std::vector<fs::path> created;
  std::vector<std::pair<fs::path, fs::path>> renamed;
  int writes = 0;

private:
  Call call_;
  std::error_code error_;
};

class PackageProject : public ::testing::Test {
protected:
  tp::test::TempDir tmp;
  // The folder name Film becomes the root of every entry, and `out` lies in an Out folder that
  // does not exist yet, so packing has to create it.
  fs::path project = tmp / "Film";
  fs::path file = project / "Film.tspl";
  fs::path out = tmp / "Out" / "Film.zip";

  Outcome<PackageResult> pack(storage::FileSystem& fs = storage::real_file_system()) {
    return package_project(file.string(), out.string(), fs);
  }
  std::vector<std::string> pack_names() {
    const Outcome<PackageResult> packed = pack();
    EXPECT_TRUE(packed.ok()) << packed.error();
    return python_names(out);
  }
  // Any temporary archive anywhere below tmp, whichever run left it.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> parts;
    for (const auto& entry : fs::recursive_directory_iterator(tmp.path()))
      if (entry.path().string().ends_with(".zip.part")) parts.push_back(entry.path());
    return parts;
  }
};

TEST_F(PackageProject, PacksTheProjectFileThenItsFoldersAndNothingElse) {
  const std::string manifest = manifest_with({"Pages/p1/a-1.png", "Pages/p2/b-2.png"}, "Refs/r.jpg");
  write_file(file, manifest);
  write_file(project / "Pages/p1/a-1.png", "PNG-A");
  write_file(project / "Pages/p2/b-2.png", "PNG-B");
  // Present in Pages but named by no layer, so it is left out; Refs/other.jpg likewise.
  write_file(project / "Pages/p2/unused-3.png", "old");
  write_file(project / "Refs/r.jpg", "JPG");
  write_file(project / "Refs/other.jpg", "not referenced");
  // Audio is packed whole in byte order, so B.wav comes before a.wav; its subfolder is walked, and
  // the empty folder adds no entry.
  write_file(project / "Audio/B.wav", std::string(5000, 'w'));
  write_file(project / "Audio/a.wav", "wave");
  write_file(project / "Audio/sub/README", "notes notes notes");
  for (const char* left_out : {"Film.tspl.prev", "Exports/x.pdf", "AfterEffects/cutlist.json",
                               "Auto Saves/Film-01.bak", "Logs/export.log", "notes.txt", "Other/a.png"})
    write_file(project / left_out, "x");
  fs::create_directories(project / "Audio/empty");

  const Outcome<PackageResult> packed = pack();
  ASSERT_TRUE(packed.ok()) << packed.error();

  const std::vector<Listed> listed = python_listing(out);
  EXPECT_THAT(names(listed), ElementsAre("Film/Film.tspl", "Film/Pages/p1/a-1.png", "Film/Pages/p2/b-2.png",
                                         "Film/Refs/r.jpg", "Film/Audio/B.wav", "Film/Audio/a.wav",
                                         "Film/Audio/sub/README"));
  std::uint64_t bytes = 0;
  for (const Listed& entry : listed) {
    // An entry name such as Film/Audio/a.wav is also its path below tmp, so the source file can be
    // read back directly.
    const std::string content = read_file(tmp / entry.name);
    EXPECT_EQ(entry.sha256, sha256_hex(content)) << entry.name;
    EXPECT_EQ(entry.size, content.size()) << entry.name;
    EXPECT_EQ(entry.date, "1980-01-01 00:00:00") << entry.name;
    EXPECT_FALSE(entry.zip64) << entry.name;
    const bool picture = entry.name.ends_with(".png") || entry.name.ends_with(".jpg");
    // png and jpg are among the stored extensions; the project file, the wav files and README are
    // deflated.
    EXPECT_EQ(entry.method, picture ? "stored" : "deflated") << entry.name;
    bytes += content.size();
  }
  // Seven entries: the project file, two referenced pages, one ref and three audio files.
  EXPECT_EQ(packed.value().files, 7u);
  EXPECT_EQ(packed.value().bytes, bytes);

  // Info-ZIP's reader agrees on methods and dates.
  const std::string info = run("zipinfo '" + out.string() + "'");
  EXPECT_THAT(info, HasSubstr("stor 80-Jan-01 00:00 Film/Pages/p1/a-1.png"));
  EXPECT_THAT(info, HasSubstr("defN 80-Jan-01 00:00 Film/Audio/B.wav"));
  EXPECT_THAT(info, HasSubstr("defN 80-Jan-01 00:00 Film/Audio/sub/README"));
  EXPECT_THAT(info, HasSubstr("7 files"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(PackageProject, AProjectFileAloneGivesOneEntry) {
  write_file(file, "{}");
  const Outcome<PackageResult> packed = pack();
  ASSERT_TRUE(packed.ok()) << packed.error();
  EXPECT_THAT(python_names(out), ElementsAre("Film/Film.tspl"));
  EXPECT_EQ(packed.value().files, 1u);
  // Two bytes, the size of "{}".
  EXPECT_EQ(packed.value().bytes, 2u);
}

TEST_F(PackageProject, ReferencesAreFoundInAnyLetterCaseAndOddOnesPassedOver) {
  // pages/p1/P1.png has its first piece replaced by the chosen Pages folder and reaches P1/p1.png
  // through letter-case lookups. gone.png does not exist, and ".." and the empty piece name
  // nothing. Pages/p1 is a folder, not a file. PAGES/P1/p1.PNG resolves to the same file, which is
  // added only once, and x.png at the project root is never reached.
  write_file(file, manifest_with({"pages/p1/P1.png", "Pages/gone.png", "Pages/../Film.tspl", "Pages//x.png",
                                  "Pages/p1", "PAGES/P1/p1.PNG"}));
  write_file(project / "Pages/P1/p1.png", "one");
  write_file(project / "x.png", "outside the folder");
  EXPECT_THAT(pack_names(), ElementsAre("Film/Film.tspl", "Film/Pages/P1/p1.png"));
}

TEST_F(PackageProject, WithoutAListOfPicturesPagesAndRefsArePackedWhole) {
  write_file(project / "Pages/p/a.png", "a");
  write_file(project / "Refs/r.png", "r");
  // A manifest without layerFiles, text that is not JSON, and a layerFiles array all give no
  // picture list, so Pages and Refs are packed whole, unlike the empty layerFiles object below.
  for (const char* manifest : {R"({"name":"old format"})", "not json", R"({"layerFiles":[]})"}) {
    write_file(file, manifest);
    EXPECT_THAT(pack_names(), ElementsAre("Film/Film.tspl", "Film/Pages/p/a.png", "Film/Refs/r.png"))
        << manifest;
  }
  write_file(file, manifest_with({}));
  EXPECT_THAT(pack_names(), ElementsAre("Film/Film.tspl"));
}

TEST_F(PackageProject, PacksExactlyOneLetterCaseOfEachFolder) {
  struct Case {
    std::vector<const char*> on_disk;
    std::string manifest_folder;
    std::vector<std::string> expected;
  };
  // With both spellings on disk, the manifest's spelling wins. With only pages on disk, that
  // folder is packed and still finds Pages/a.png. PAGES is not a packed name. Audio, which the
  // manifest does not name, wins over audio by packing order, and refs is taken as the only Refs
  // spelling on disk.
  const Case cases[] = {
      {{"Pages/a.png", "pages/a.png"}, "Pages", {"Film/Film.tspl", "Film/Pages/a.png"}},
      {{"Pages/a.png", "pages/a.png"}, "pages", {"Film/Film.tspl", "Film/pages/a.png"}},
      {{"pages/a.png"}, "Pages", {"Film/Film.tspl", "Film/pages/a.png"}},
      {{"PAGES/a.png"}, "Pages", {"Film/Film.tspl"}},
      {{"Audio/a.wav", "audio/b.wav", "refs/r.png"},
       "Pages",
       {"Film/Film.tspl", "Film/Audio/a.wav", "Film/refs/r.png"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(project);
    for (const char* path : c.on_disk) write_file(project / path, "x");
    write_file(file, manifest_with({c.manifest_folder + "/a.png"}, "Refs/r.png"));
    EXPECT_EQ(pack_names(), c.expected) << c.on_disk.front() << " / " << c.manifest_folder;
  }
}

// link.png and Audio/song.wav are links, not regular files, so they are skipped. Pages/linked and
// Audio/loop are links, not folders, so neither leads outside nor loops back into the project.
// Refs itself is a link, so no Refs folder is chosen.
TEST_F(PackageProject, NeverFollowsALink) {
  const fs::path outside = tmp / "Outside";
  write_file(outside / "secret.png", "secret");
  write_file(outside / "song.wav", "song");
  write_file(file, manifest_with({"Pages/p/link.png", "Pages/linked/secret.png", "Pages/p/a.png"}));
  write_file(project / "Pages/p/a.png", "a");
  fs::create_symlink(outside / "secret.png", project / "Pages/p/link.png");
  fs::create_directory_symlink(outside, project / "Pages/linked");
  write_file(project / "Audio/a.wav", "a");
  fs::create_directory_symlink(project, project / "Audio/loop");
  fs::create_symlink(outside / "song.wav", project / "Audio/song.wav");
  fs::create_directory_symlink(outside, project / "Refs");
  EXPECT_THAT(pack_names(), ElementsAre("Film/Film.tspl", "Film/Pages/p/a.png", "Film/Audio/a.wav"));
}

TEST_F(PackageProject, RefusesToWriteOverTheProjectOrIntoAPackedFolder) {
  write_file(file, manifest_with({"Pages/p.png"}));
  write_file(project / "Audio/a.wav", "a");
  write_file(project / "Pages/p.png", "p");
  const std::string before = read_file(file);
  // The project file itself, a file in Audio, one in a folder of Audio not yet made, a path
  // reaching Audio through "..", and a file in Pages are all refused.
  for (const fs::path& target : {file, project / "Audio/Film.zip", project / "Audio/new/Film.zip",
                                 project / "Pages/../Audio/x.zip", project / "Pages/Film.zip"}) {
    const Outcome<PackageResult> packed = package_project(file.string(), target.string());
    ASSERT_FALSE(packed.ok()) << target;
    EXPECT_EQ(packed.error(), "The zip cannot be saved over the project file or inside a folder it packs: " +
                                  target.string());
  }
  EXPECT_EQ(read_file(file), before);
  // The refusal comes before the output folder is created, so Audio/new is never made.
  EXPECT_FALSE(fs::exists(project / "Audio/new"));
  EXPECT_TRUE(leftovers().empty());

  // Folders that are not packed may take the archive.
  out = project / "Exports/Film.zip";
  EXPECT_THAT(pack_names(), ElementsAre("Film/Film.tspl", "Film/Pages/p.png", "Film/Audio/a.wav"));
}

TEST_F(PackageProject, AFailureLeavesTheOldArchiveAndNoTemporaryFile) {
  write_file(file, manifest_with({}));
  write_file(project / "Audio/a.wav", std::string(100000, 'a'));
  write_file(out, "old archive");
  const std::pair<FailingFileSystem::Call, std::string> cases[] = {
      {FailingFileSystem::Call::write, "Cannot write the zip (Film/Audio/a.wav): No space left on device"},
      {FailingFileSystem::Call::sync, "Cannot finish the zip: No space left on device"},
      {FailingFileSystem::Call::close, "Cannot finish the zip: No space left on device"},
      {FailingFileSystem::Call::rename, "Cannot save the zip: No space left on device"},
  };
  for (const auto& [call, message] : cases) {
    FailingFileSystem failing(call, std::errc::no_space_on_device);
    const Outcome<PackageResult> packed = pack(failing);
    ASSERT_FALSE(packed.ok());
    EXPECT_EQ(packed.error(), message);
    // Only the final rename replaces `out`, so every failure up to and including it leaves the old
    // content in place and the temporary file removed.
    EXPECT_EQ(read_file(out), "old archive");
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(PackageProject, ReplacesTheArchiveThroughItsTemporaryName) {
  write_file(file, "{}");
  out = tmp / "Out" / "pack";
  write_file(out, "old");
  // A temporary file left by an earlier run does not stop the create call, and `out` has no
  // extension, so the temporary name is pack.zip.part.
  write_file(tmp / "Out" / "pack.zip.part", "left by an earlier run");
  FailingFileSystem recording(FailingFileSystem::Call::none, std::errc::no_space_on_device);
  const Outcome<PackageResult> packed = pack(recording);
  ASSERT_TRUE(packed.ok()) << packed.error();
  EXPECT_THAT(recording.created, ElementsAre(tmp / "Out" / "pack.zip.part"));
  EXPECT_THAT(recording.renamed, ElementsAre(std::pair(tmp / "Out" / "pack.zip.part", out)));
  EXPECT_THAT(python_names(out), ElementsAre("Film/Film.tspl"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(PackageProject, ReportsAMissingProjectFile) {
  EXPECT_EQ(pack().error(), "Project file not found: " + file.string());
  // A folder at the project file's path is not a regular file and gets the same answer; neither
  // failure creates the Out folder.
  fs::create_directories(file);
  EXPECT_EQ(pack().error(), "Project file not found: " + file.string());
  EXPECT_FALSE(fs::exists(out.parent_path()));
}

TEST(ZipWriter, AnEntryMarkedLargeCarriesTheZip64Record) {
  tp::test::TempDir tmp;
  write_file(tmp / "small.wav", "small");
  const fs::path zip = tmp / "a.zip";
  int fd = -1;
  ASSERT_FALSE(storage::real_file_system().create(zip, fd));
  {
    // The writer's scope ends before the test closes fd itself.
    auto writer = ZipWriter::start(fd, storage::real_file_system());
    ASSERT_TRUE(writer.ok());
    // The zip64 flag comes from the properties alone: a five-byte file marked large still gets the
    // record.
    for (bool zip64 : {true, false}) {
      const std::string source = (tmp / "small.wav").string();
      ASSERT_TRUE(writer.value()
                      ->add(zip64 ? "large.wav" : "plain.wav", 5, {.stored = false, .zip64 = zip64},
                            [source](std::error_code&) { return ::open(source.c_str(), O_RDONLY); })
                      .ok());
    }
    ASSERT_TRUE(writer.value()->finish().ok());
  }
  ::close(fd);
  const std::vector<Listed> listed = python_listing(zip);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0].zip64);
  EXPECT_FALSE(listed[1].zip64);
  EXPECT_EQ(listed[0].sha256, sha256_hex("small"));
}

}  // namespace
}  // namespace tp::package
