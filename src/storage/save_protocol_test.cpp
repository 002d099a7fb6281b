/*
 * Tests drive the save protocol through one ActiveSave session. save_begin checks the names and
 * the folder, then opens the session. save_put_bytes stores pictures under content-hash names and
 * audio under its own name. save_commit writes the manifest, keeps the former one as ".prev" and
 * leaves a clean-up that finish_cleanup waits for. The fixture's helpers make that begin, put,
 * commit order easy to repeat, and FileSystem subclasses fail creates, links or writes, or log
 * flushes and moves, so tests can see what stays on disk when a step fails.
 */
#include "src/storage/save_protocol.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "src/i18n/messages.h"
#include "src/storage/save_files.h"
#include "src/storage/save_test_support.h"
#include "src/storage/storage_bodies.h"

namespace tp::storage {
namespace {

using namespace test;

// Default clean-up targets for begin and commit; the name-rule cases show only these two folders
// are accepted, in any letter case.
const std::vector<std::string> kCleanDirs = {"Pages", "Refs"};

// sha256("abc") begins ba7816bf8f01cfea.
constexpr std::string_view kAbcHash = "ba7816bf8f01cfea";

// Each test gets a fresh temporary folder; "Film" inside it does not exist until a begin creates
// it.
class SaveProtocol : public ::testing::Test {
protected:
  tp::test::TempDir tmp;
  fs::path dir = tmp / "Film";
  // Every helper shares this one session, so a begin on another folder ends the save the helpers
  // target.
  ActiveSave save;

  // Takes any folder, but put and commit always use `dir`, so after begin(other) they answer "not
  // started".
  Status begin(const fs::path& folder, const std::vector<std::string>& clean = kCleanDirs) {
    return save_begin(save, folder.string(), "Film.tspl", clean);
  }
  // Answers the stored relative path: with "Pages/p1/l1.png" and "abc" that is
  // "Pages/p1/l1-ba7816bf8f01cfea.png".
  Outcome<std::string> put(std::string_view rel, std::string_view content) {
    return save_put_bytes(save, dir.string(), std::string(rel), raw(content));
  }
  // A commit and the clean-up after its answer.
  Status commit(std::string json, std::vector<std::string> keep, std::vector<std::string> protect = {}) {
    // The request fields are, in order: folder, manifest name, manifest text, kept paths,
    // protected paths and clean-up targets.
    Status status = save_commit(
        save, {dir.string(), "Film.tspl", std::move(json), std::move(keep), std::move(protect), kCleanDirs});
    // Without this wait the clean-up could still be deleting files while the test looks at the
    // disk.
    finish_cleanup(save);
    return status;
  }
  // A whole save of one layer picture; answers its stored path.
  std::string save_layer(std::string_view content) {
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(begin(dir).ok());
    const Outcome<std::string> stored = put("Pages/p/l.png", content);
    EXPECT_TRUE(stored.ok());
    // The manifest names the stored picture, so that the next save's ".prev" refers to it and its
    // clean-up keeps it.
    const std::string json = R"({"formatVersion": 4, "layerFiles": {"p/l": ")" + stored.value() + R"("}})";
    EXPECT_TRUE(commit(json, {stored.value()}).ok());
    return stored.value();
  }
};

// A first begin creates all seven project folders before any put; a first commit leaves no ".prev"
// because there was no former manifest.
TEST_F(SaveProtocol, FirstSaveIntoANewFolderCreatesTheProjectFolders) {
  ASSERT_TRUE(begin(dir).ok());
  for (const char* name : {"Exports", "AfterEffects", "Auto Saves", "Logs", "Audio", "Pages", "Refs"})
    EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  // Backslashes become slashes, and the content hash goes between the stem and the extension.
  const Outcome<std::string> stored = put("Pages\\p1\\l1.png", "abc");
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored.value(), "Pages/p1/l1-" + std::string(kAbcHash) + ".png");
  EXPECT_EQ(read_file(dir / stored.value()), "abc");
  ASSERT_TRUE(commit(R"({"layerFiles": {}})", {stored.value()}).ok());
  EXPECT_EQ(read_file(dir / "Film.tspl"), R"({"layerFiles": {}})");
  EXPECT_FALSE(fs::exists(dir / "Film.tspl.prev"));
}

// A manifest name must end in ".tspl" in any letter case or be exactly "project.json", with no
// slash and no "..". Clean-up targets are compared without regard to case, and only the first
// refused target is named: with {"Refs", "pages/x", "Audio"} the error is about "pages/x".
TEST_F(SaveProtocol, ManifestAndCleanupNamesFollowTheNameRules) {
  const struct {
    const char* manifest;
    std::vector<std::string> clean;
    const char* error;  // empty when accepted
  } cases[] = {
      {"film.TSPL", {"PAGES", "refs"}, ""},
      {"project.json", {}, ""},
      {"Project.json", {}, "Invalid project file name: Project.json"},
      {"film.txt", {}, "Invalid project file name: film.txt"},
      {"a/b.tspl", {}, "Invalid project file name: a/b.tspl"},
      {"a..b.tspl", {}, "Invalid project file name: a..b.tspl"},
      {".tspl", {}, ""},
      {"Film.tspl", {"Pages", "Audio"}, "Invalid cleanup target: Audio"},
      {"Film.tspl", {"Refs", "pages/x", "Audio"}, "Invalid cleanup target: pages/x"},
  };
  for (const auto& c : cases) {
    const Status status = validate_save_names(c.manifest, c.clean);
    EXPECT_EQ(status.ok() ? "" : status.error(), c.error) << c.manifest;
  }
  // A refused name fails before anything is created, so the project folder never appears.
  EXPECT_EQ(save_begin(save, dir.string(), "film.txt", {}).error(), "Invalid project file name: film.txt");
  EXPECT_FALSE(fs::exists(dir));
}

// Files in a content folder that this process did not write make the folder foreign, and the check
// runs before any folder is created. Loose files at the folder's top level do not count, and a
// folder already holding the manifest or "project.json" is accepted whatever else it holds.
TEST_F(SaveProtocol, AFolderWithOtherFilesInItsContentFoldersIsRefused) {
  write_file(dir / "Pages" / "sub" / "x.txt", "x");
  EXPECT_EQ(begin(dir).error(),
            "This folder is not a Tessaplan project, so nothing was saved (Pages contains other files): " +
                dir.string());
  EXPECT_FALSE(fs::exists(dir / "Exports"));

  const fs::path music = tmp / "Music";
  write_file(music / "Audio" / "song.wav", "w");
  EXPECT_EQ(begin(music).error(),
            "This folder is not a Tessaplan project, so nothing was saved (Audio contains other files): " +
                music.string());
  // A refused begin leaves the foreign file as it was.
  EXPECT_EQ(read_file(music / "Audio" / "song.wav"), "w");

  const fs::path loose = tmp / "Loose";
  write_file(loose / "notes.txt", "n");
  fs::create_directories(loose / "Pages");
  EXPECT_TRUE(begin(loose).ok());

  // A folder that already holds the project (or an old-format one) is saved into.
  write_file(dir / "Film.tspl", "{}");
  EXPECT_TRUE(begin(dir).ok());
  const fs::path old = tmp / "Old";
  write_file(old / "project.json", "{}");
  write_file(old / "Audio" / "take.wav", "t");
  EXPECT_TRUE(begin(old).ok());
}

// Putting bytes that are already stored answers the existing name without writing again. Audio
// keeps its given name and is replaced in place.
TEST_F(SaveProtocol, IdenticalBytesAreNeverWrittenTwice) {
  ASSERT_TRUE(begin(dir).ok());
  const std::string first = put("Pages/p1/l1.png", "one").value();
  const ino_t written = inode_of(dir / first);
  // "Pages/p1/l1-" has 12 characters, so substr(12) is the hash plus ".png"; the answer keeps the
  // caller's lower-case folder names.
  EXPECT_EQ(put("pages\\p1\\l1.png", "one").value(), "pages/p1/l1-" + first.substr(12));
  EXPECT_EQ(put("Pages/p1/l1.png", "one").value(), first);
  // An unchanged inode shows the file was not written again: a new temporary file renamed over it
  // would carry another inode.
  EXPECT_EQ(inode_of(dir / first), written);

  const std::string second = put("Pages/p1/l1.png", "two").value();
  EXPECT_NE(second, first);
  EXPECT_EQ(read_file(dir / first), "one");
  EXPECT_EQ(read_file(dir / second), "two");

  EXPECT_EQ(put("Audio/Theme.wav", "a").value(), "Audio/Theme.wav");
  EXPECT_EQ(put("Audio/Theme.wav", "b").value(), "Audio/Theme.wav");
  EXPECT_EQ(read_file(dir / "Audio" / "Theme.wav"), "b");
  // The audio is written under a temporary name and moved into place, so no ".tmp~" file is left
  // behind.
  EXPECT_FALSE(fs::exists(dir / "Audio" / "Theme.wav.tmp~"));
}

// Eight threads put the same layer path at once with contents of lengths 1 to 8. Each stored name
// must carry the hash of its own bytes, and no temporary file may remain.
TEST_F(SaveProtocol, EveryStoredPictureIsNamedByItsOwnContentWhateverRunsBesideIt) {
  ASSERT_TRUE(begin(dir).ok());
  // Puts of one layer at once, each of another size (so none can be found stored already).
  std::vector<std::string> stored(8);
  std::vector<std::thread> puts;
  for (std::size_t i = 0; i < stored.size(); ++i)
    puts.emplace_back([&, i] { stored[i] = put("Pages/p/l.png", std::string(i + 1, 'x')).value(); });
  for (std::thread& thread : puts) thread.join();
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const std::string content(i + 1, 'x');
    EXPECT_EQ(read_file(dir / stored[i]), content) << stored[i];
    // content_hash_hex gives the hex digits that appear in the stored name.
    EXPECT_NE(stored[i].find(content_hash_hex(bytes(content))), std::string::npos) << stored[i];
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    EXPECT_FALSE(entry.path().native().ends_with(".tmp~")) << entry.path();
}

// The errors come in a fixed order: the session first, then the body type, then the path.
TEST_F(SaveProtocol, PutChecksTheSessionThenTheBodyThenThePath) {
  EXPECT_EQ(put("Pages/p/l.png", "x").error(), "The save was not started: " + dir.string());
  ASSERT_TRUE(begin(dir).ok());
  // The folder is compared as text, so a trailing slash counts as a different folder than the one
  // begun.
  EXPECT_EQ(save_put_bytes(save, dir.string() + "/", "Pages/p/l.png", raw("x")).error(),
            "The save was not started: " + dir.string() + "/");
  EXPECT_EQ(save_put_bytes(save, dir.string(), "Pages/p/l.png", nlohmann::json::object()).error(),
            "expected raw bytes");
  // Refused: a wrong extension for Pages or Refs, "..", a leading slash, a non-audio file in
  // Audio, and Exports as a folder.
  for (const char* rel :
       {"Pages/x.wav", "Refs/x.tif", "Pages/../x.png", "/Pages/x.png", "Audio/x.txt", "Exports/x.png"})
    EXPECT_EQ(put(rel, "x").error(), std::string("Invalid path: ") + rel);
  // A failed put leaves the session open.
  EXPECT_TRUE(put("Refs/c_ref.webp", "x").ok());
}

// A disk on which nothing can be created.
class ReadOnlyDisk : public FileSystem {
public:
  std::error_code create(const fs::path&, int&) override {
    return std::make_error_code(std::errc::read_only_file_system);
  }
};

// The error repeats the path exactly as the caller gave it, backslashes included.
TEST_F(SaveProtocol, AFailedWriteNamesThePathAsGiven) {
  ASSERT_TRUE(begin(dir).ok());
  ReadOnlyDisk disk;
  const Outcome<std::string> stored = save_put_bytes(save, dir.string(), "Pages\\p\\l.png", raw("x"), disk);
  EXPECT_EQ(stored.error(), "Failed to write Pages\\p\\l.png: " +
                                std::make_error_code(std::errc::read_only_file_system).message());
  const Status committed = save_commit(save, {dir.string(), "Film.tspl", "{}", {}, {}, kCleanDirs}, disk);
  EXPECT_EQ(committed.error(),
            "Failed to write Film.tspl: " + std::make_error_code(std::errc::read_only_file_system).message());
  // A failed commit closes the session, so the next put finds no save started.
  EXPECT_EQ(put("Pages/p/l.png", "x").error(), "The save was not started: " + dir.string());
}

// Each kept path is checked on disk before anything is written. When one is missing, the manifest
// and its ".prev" stay as they were and the session closes.
TEST_F(SaveProtocol, AMissingKeptFileFailsTheCommitBeforeAnythingIsWritten) {
  // Two saves first, so that both a manifest and a ".prev" exist to compare afterwards.
  const std::string stored = save_layer("v1");
  save_layer("v2");
  const std::string manifest = read_file(dir / "Film.tspl");
  const std::string prev = read_file(dir / "Film.tspl.prev");

  ASSERT_TRUE(begin(dir).ok());
  fs::remove(dir / stored);
  const Status status = commit("{\"new\": 1}", {stored});
  EXPECT_EQ(status.error(), "[missing] A picture file is missing: " + stored);
  EXPECT_EQ(read_file(dir / "Film.tspl"), manifest);
  EXPECT_EQ(read_file(dir / "Film.tspl.prev"), prev);
  EXPECT_EQ(commit("{}", {}).error(), "The save was not started: " + dir.string());

  ASSERT_TRUE(begin(dir).ok());
  // Kept paths follow the same path rules as puts: a ".wav" under Pages and a bare folder are both
  // refused.
  EXPECT_EQ(commit("{}", {"Pages/p/l.wav"}).error(), "Invalid path: Pages/p/l.wav");
  ASSERT_TRUE(begin(dir).ok());
  EXPECT_EQ(commit("{}", {"Pages/p"}).error(), "Invalid path: Pages/p");
}

// After a failed first commit, the retry's begin is accepted even though Refs, Pages and Audio now
// hold files, because this process wrote them.
TEST_F(SaveProtocol, AFirstSaveThatFailedHalfWayIsTriedAgainIntoTheFolderItFilled) {
  // The project's folder was deleted while it was open: the first attempt stores the
  // pictures it has, then misses one that was only on disk.
  ASSERT_TRUE(begin(dir).ok());
  const std::string ref = put("Refs/r.png", "ref").value();
  const std::string layer = put("Pages/p1/l.png", "layer").value();
  ASSERT_TRUE(put("Audio/take.wav", "take").ok());
  // rfind(..., 0) == 0 checks that the error starts with the "[missing]" tag.
  EXPECT_EQ(commit("{}", {ref, layer, "Pages/p2/gone-0123456789abcdef.png"}).error().rfind("[missing]", 0),
            0u);

  // The retry sends everything and succeeds.
  ASSERT_TRUE(begin(dir).ok());
  const std::string gone = put("Pages/p2/gone.png", "again").value();
  ASSERT_TRUE(commit(R"({"layerFiles": {}})", {ref, layer, gone}).ok());
  EXPECT_EQ(read_file(dir / "Film.tspl"), R"({"layerFiles": {}})");

  // Files no save of this process wrote still make a folder foreign.
  const fs::path other = tmp / "Other";
  ASSERT_TRUE(save_begin(save, other.string(), "Film.tspl", kCleanDirs).ok());
  ASSERT_TRUE(save_put_bytes(save, other.string(), "Refs/r.png", raw("ref")).ok());
  write_file(other / "Refs" / "someone-else.png", "x");
  EXPECT_EQ(save_begin(save, other.string(), "Film.tspl", kCleanDirs).error(),
            "This folder is not a Tessaplan project, so nothing was saved (Refs contains other files): " +
                other.string());
}

// The "[missing]" tag stays at the start of the message in each language, and the placeholders are
// filled in the order given.
TEST_F(SaveProtocol, MissingMessageKeepsItsTagInEveryLanguage) {
  EXPECT_EQ(i18n::text("save.picture_missing", i18n::Lang::Ja, {"Pages/a.png"}),
            "[missing] 絵のファイルが見つかりません: Pages/a.png");
  EXPECT_EQ(i18n::text("save.foreign_folder", i18n::Lang::Ko, {"Pages", "/p"}),
            "이 폴더는 Tessaplan 프로젝트가 아니므로 저장하지 않습니다 (Pages에 다른 파일이 있습니다): /p");
}

// After the second save, ".prev" holds the first manifest, and the pictures it names survive
// exactly one more save. A former manifest that is not a JSON object is never turned into a
// ".prev": the earlier ".prev" stays.
TEST_F(SaveProtocol, TheFormerManifestBecomesPrevOnlyWhenItIsAJsonObject) {
  const std::string v1 = save_layer("v1");
  const std::string first = read_file(dir / "Film.tspl");
  const std::string v2 = save_layer("v2");
  EXPECT_EQ(read_file(dir / "Film.tspl.prev"), first);
  // The pictures of the previous manifest stay for the ".prev" copy; older ones go.
  EXPECT_TRUE(fs::exists(dir / v1));
  save_layer("v3");
  // After v3 the ".prev" names v2, so v1's picture is no longer referenced and goes.
  EXPECT_FALSE(fs::exists(dir / v1));
  EXPECT_TRUE(fs::exists(dir / v2));

  const std::string prev = read_file(dir / "Film.tspl.prev");
  // None of these texts parses as a JSON object, so each commit keeps the ".prev" from before.
  for (const char* damaged : {"{broken", "[1, 2]", "\xEF\xBB\xBF{}"}) {
    write_file(dir / "Film.tspl", damaged);
    ASSERT_TRUE(begin(dir).ok());
    ASSERT_TRUE(commit("{\"layerFiles\": {}}", {}).ok());
    EXPECT_EQ(read_file(dir / "Film.tspl.prev"), prev) << damaged;
    EXPECT_EQ(read_file(dir / "Film.tspl"), "{\"layerFiles\": {}}");
  }
}

// The commit reads the manifest on disk again instead of trusting what it last wrote. As a result,
// a same-length replacement becomes the ".prev", and the picture it names stays.
TEST_F(SaveProtocol, AManifestReplacedBetweenSavesIsReadAgainForThePrevAndTheCleanUp) {
  save_layer("v1");
  // Something else (a sync, an older copy put back) replaces the manifest the last commit
  // wrote with one of the same length naming another picture.
  const std::string written = read_file(dir / "Film.tspl");
  const std::string other = save_layer("v2");
  save_layer("v3");
  std::string replaced = R"({"formatVersion": 4, "layerFiles": {"p/l": ")" + other + R"("}})";
  // Stored names differ only in their hash digits, so these manifests all have the same length,
  // and padding with spaces makes the replacement exactly as long as the text last committed.
  replaced.resize(written.size(), ' ');
  write_file(dir / "Film.tspl", replaced);
  save_layer("v4");
  EXPECT_EQ(read_file(dir / "Film.tspl.prev"), replaced);
  EXPECT_TRUE(fs::exists(dir / other)) << "the picture the .prev names stays";
}

// A symbolic link on the ".prev" temporary name is replaced, not written through. A manifest that
// is itself a link gets a plain-file ".prev" copy, and the link's target stays untouched.
TEST_F(SaveProtocol, ThePrevStaysTheFormerManifestWhateverLinksLieAround) {
  save_layer("v1");
  const std::string first = read_file(dir / "Film.tspl");
  // A link planted on the temporary name of the ".prev" is replaced, not written through.
  const fs::path outside = dir.parent_path() / "outside.txt";
  write_file(outside, "outside");
  fs::create_symlink(outside, dir / "Film.tspl.prev.tmp~");
  save_layer("v2");
  EXPECT_EQ(read_file(dir / "Film.tspl.prev"), first);
  EXPECT_FALSE(fs::is_symlink(dir / "Film.tspl.prev"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Film.tspl.prev.tmp~")));
  EXPECT_EQ(read_file(outside), "outside");

  // A manifest that is a link: its ".prev" is a copy, and what it points at stays as it was.
  const std::string second = read_file(dir / "Film.tspl");
  const fs::path target = dir.parent_path() / "elsewhere.tspl";
  write_file(target, second);
  fs::remove(dir / "Film.tspl");
  fs::create_symlink(target, dir / "Film.tspl");
  save_layer("v3");
  EXPECT_FALSE(fs::is_symlink(dir / "Film.tspl.prev"));
  EXPECT_EQ(read_file(dir / "Film.tspl.prev"), second);
  EXPECT_EQ(read_file(target), second);
  // The new manifest is written as a file of its own in place of the link, so the link's target
  // keeps the old text.
  EXPECT_NE(read_file(dir / "Film.tspl"), second);
}

// A disk whose hard links fail with one error; with `full`, it also takes no more bytes.
class NoLinks : public FileSystem {
public:
  NoLinks(std::errc error, bool full) : error_(error), full_(full) {}
  std::error_code link(const fs::path&, const fs::path&) override { return std::make_error_code(error_); }
  std::error_code write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
    if (!full_) return FileSystem::write(fd, data, size, written);
    written = 0;
    return std::make_error_code(std::errc::no_space_on_device);
  }

private:
  std::errc error_;
  bool full_;
};

// For each link error, first check that working links make ".prev" the former manifest file itself
// (the same inode). When links fail, ".prev" becomes a copy. When copies fail too, the commit
// fails and the previous save is left whole.
TEST_F(SaveProtocol, AFailedLinkKeepsThePrevAsACopyOrLeavesTheFormerSaveWhole) {
  for (const std::errc error : {std::errc::io_error, std::errc::no_space_on_device,
                                std::errc::cross_device_link, std::errc::operation_not_permitted}) {
    const std::string label = std::make_error_code(error).message();
    // Each error starts again from an empty folder and a fresh first save.
    fs::remove_all(dir);
    save_layer("v1");
    const std::string first = read_file(dir / "Film.tspl");
    const ino_t linked = inode_of(dir / "Film.tspl");
    const std::string v2 = save_layer("v2");
    EXPECT_EQ(inode_of(dir / "Film.tspl.prev"), linked) << "where links work the former file is kept";
    const std::string second = read_file(dir / "Film.tspl");
    const ino_t former = inode_of(dir / "Film.tspl");

    // Links fail, copies work: the ".prev" is a copy of the former manifest.
    NoLinks no_links(error, false);
    ASSERT_TRUE(begin(dir).ok());
    const std::string v3 = put("Pages/p/l.png", "v3").value();
    ASSERT_TRUE(
        save_commit(save, {dir.string(), "Film.tspl", "{\"v\": 3}", {v3}, {}, kCleanDirs}, no_links).ok())
        << label;
    finish_cleanup(save);
    EXPECT_EQ(read_file(dir / "Film.tspl"), "{\"v\": 3}") << label;
    EXPECT_EQ(read_file(dir / "Film.tspl.prev"), second) << label;
    // A different inode from the former manifest proves the ".prev" was copied, not linked.
    EXPECT_NE(inode_of(dir / "Film.tspl.prev"), former) << "a copy: " << label;
    EXPECT_TRUE(fs::exists(dir / v2)) << "the .prev's picture stays: " << label;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Film.tspl.prev.tmp~"))) << label;

    // Neither a link nor a copy: the commit fails and the last save stays whole.
    NoLinks full(error, true);
    ASSERT_TRUE(begin(dir).ok());
    EXPECT_FALSE(save_commit(save, {dir.string(), "Film.tspl", "{}", {}, {}, kCleanDirs}, full).ok())
        << label;
    EXPECT_EQ(read_file(dir / "Film.tspl"), "{\"v\": 3}") << label;
    EXPECT_EQ(read_file(dir / "Film.tspl.prev"), second) << label;
    EXPECT_TRUE(fs::exists(dir / v3)) << label;
    // The two manifests must differ, or the equality checks above could not tell them apart.
    EXPECT_NE(first, second);
  }
}

// Records when each flush and move starts and ends ("flush <file>", "flush <folder>/",
// "move <target>"), from any thread; with `fail_creates`, nothing can be created.
class FlushLog : public FileSystem {
public:
  std::error_code create(const fs::path& path, int& fd) override {
    if (fail_creates) return std::make_error_code(std::errc::no_space_on_device);
    const std::error_code ec = FileSystem::create(path, fd);
    const std::lock_guard lock(mutex_);
    // Records the descriptor after the base create, so a sync on that descriptor can log the
    // file's name.
    names_[fd] = path.filename().string();
    return ec;
  }
  std::error_code sync(int fd) override {
    std::string name;
    {
      const std::lock_guard lock(mutex_);
      // Copies the name under the lock and releases it before syncing, so other threads can log
      // during the flush.
      name = names_[fd];
    }
    return logged("flush " + name, [&] { return FileSystem::sync(fd); });
  }
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    return logged("move " + to.filename().string(), [&] { return FileSystem::rename(from, to); });
  }
  std::error_code sync_dir(const fs::path& dir) override {
    return logged("flush " + dir.filename().string() + "/", [&] { return FileSystem::sync_dir(dir); });
  }

  // The steps started, in order.
  std::vector<std::string> started() const { return with_prefix("start "); }
  // True when `before` ended before `after` started (each logged once).
  bool ended_before(const std::string& before, const std::string& after) const {
    const auto at = [&](const std::string& event) {
      return std::find(log_.begin(), log_.end(), event) - log_.begin();
    };
    const auto ended = at("end " + before);
    return ended < static_cast<std::ptrdiff_t>(log_.size()) && ended < at("start " + after);
  }
  void clear() { log_.clear(); }
  bool fail_creates = false;

private:
  template <class Step>
  std::error_code logged(const std::string& what, Step step) {
    note("start " + what);
    const std::error_code ec = step();
    note("end " + what);
    return ec;
  }
  void note(std::string event) {
    const std::lock_guard lock(mutex_);
    log_.push_back(std::move(event));
  }
  std::vector<std::string> with_prefix(std::string_view prefix) const {
    std::vector<std::string> steps;
    for (const std::string& event : log_)
      if (event.starts_with(prefix)) steps.push_back(event.substr(prefix.size()));
    return steps;
  }
  mutable std::mutex mutex_;
  std::map<int, std::string> names_;
  std::vector<std::string> log_;
};

// Puts flush each picture under its temporary name before moving it into place, and leave its
// folder unflushed. A successful commit flushes the new manifest and every pending folder before
// moving the manifest in, and flushes the project folder last.
TEST_F(SaveProtocol, EveryFlushAMoveDependsOnEndsBeforeTheMoveStarts) {
  save_layer("v1");
  FlushLog disk;
  ASSERT_TRUE(begin(dir).ok());
  const std::string stored = save_put_bytes(save, dir.string(), "Pages/p/l.png", raw("v2"), disk).value();
  const std::string ref = save_put_bytes(save, dir.string(), "Refs/r.png", raw("r"), disk).value();
  const std::string picture = fs::path(stored).filename().string();
  const std::string ref_picture = fs::path(ref).filename().string();
  // A picture's bytes are flushed under a temporary name before it takes its own; its folder
  // is not flushed yet.
  const std::vector<std::string> puts = disk.started();
  // Two puts, each a temporary flush followed by a move; there is no folder flush yet.
  ASSERT_EQ(puts.size(), 4u);
  EXPECT_EQ(puts[1], "move " + picture);
  EXPECT_EQ(puts[3], "move " + ref_picture);
  for (std::size_t i : {0u, 2u}) {
    EXPECT_TRUE(puts[i].starts_with("flush ") && puts[i].ends_with(".tmp~")) << puts[i];
    EXPECT_TRUE(disk.ended_before(puts[i], puts[i + 1])) << puts[i];
  }
  disk.clear();

  // A commit that cannot write its manifest leaves the folders to the next attempt, which
  // flushes them again.
  disk.fail_creates = true;
  // With creates failing, the manifest's temporary file cannot be made, so this commit fails; its
  // pending folders must still be flushed by the next commit.
  EXPECT_FALSE(save_commit(save, {dir.string(), "Film.tspl", "{}", {stored}, {}, kCleanDirs}, disk).ok());
  disk.fail_creates = false;
  disk.clear();
  const auto committed = [&] {
    return save_commit(save, {dir.string(), "Film.tspl", "{}", {stored, ref}, {}, kCleanDirs}, disk).ok();
  };
  ASSERT_TRUE(begin(dir).ok());
  ASSERT_TRUE(committed());
  // "p/" is the layer's folder under Pages, and "Refs/" is where the reference picture went.
  for (const char* before : {"flush Film.tspl.tmp~", "flush p/", "flush Refs/"})
    EXPECT_TRUE(disk.ended_before(before, "move Film.tspl")) << before;
  EXPECT_TRUE(disk.ended_before("flush Film.tspl.tmp~", "move Film.tspl.prev"))
      << "the .prev changes only once the new manifest's bytes are on the disk";
  EXPECT_TRUE(disk.ended_before("move Film.tspl", "flush Film/"));
  EXPECT_EQ(disk.started().back(), "flush Film/") << "the project folder is flushed last";
  // Six steps: the manifest temporary flush, p/, Refs/, the ".prev" move, the manifest move, and
  // the project folder.
  EXPECT_EQ(disk.started().size(), 6u) << "each flushed once";

  // Flushed once: the next commit has none of the folders to flush again.
  disk.clear();
  ASSERT_TRUE(begin(dir).ok());
  ASSERT_TRUE(committed());
  // The previous commit took every pending folder, so only the manifest's own steps remain.
  EXPECT_EQ(disk.started(), (std::vector<std::string>{"flush Film.tspl.tmp~", "move Film.tspl.prev",
                                                      "move Film.tspl", "flush Film/"}));
}

// Clean-up deletes anything in Pages or Refs that is neither kept nor protected: plain and
// content-hash names alike, whole subfolders, empty folders, and even a protected ".tmp~" file. A
// protected path matches regardless of letter case, and Audio is never touched.
TEST_F(SaveProtocol, CleanupRemovesWhatNothingRefersTo) {
  ASSERT_TRUE(begin(dir).ok());
  const std::string kept = put("Pages/p/l.png", "kept").value();
  write_file(dir / "Pages" / "p" / "stale-0123456789abcdef.png", "s");
  write_file(dir / "Pages" / "p" / "plain.png", "s");
  write_file(dir / "Pages" / "q" / "old.png", "s");
  fs::create_directories(dir / "Pages" / "empty" / "deeper");
  write_file(dir / "Pages" / "p" / "x.png.tmp~", "t");
  write_file(dir / "Refs" / "Kept.PNG", "r");
  write_file(dir / "Audio" / "song.wav", "w");

  ASSERT_TRUE(commit(R"({"layerFiles": {}})", {kept}, {"Pages/p/x.png.tmp~", "refs/kept.png"}).ok());
  EXPECT_TRUE(fs::exists(dir / kept));
  EXPECT_TRUE(fs::exists(dir / "Refs" / "Kept.PNG"));
  EXPECT_TRUE(fs::exists(dir / "Audio" / "song.wav"));
  for (const char* gone : {"Pages/p/stale-0123456789abcdef.png", "Pages/p/plain.png", "Pages/q",
                           "Pages/empty", "Pages/p/x.png.tmp~"})
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;

  // Emptied of everything, the clean-up folder itself stays.
  ASSERT_TRUE(begin(dir).ok());
  ASSERT_TRUE(commit(R"({"layerFiles": {}})", {}).ok());
  EXPECT_TRUE(fs::is_directory(dir / "Pages"));
  EXPECT_TRUE(fs::is_empty(dir / "Pages"));
}

// Each step runs while a clean-up that takes 50 ms is pending. The step must wait for it, so
// "cleaned" has to be noted before the step's name.
TEST_F(SaveProtocol, WhatWritesIntoTheProjectAfterACommitWaitsForItsCleanUp) {
  const std::vector<std::pair<std::string, std::function<bool()>>> steps = {
      {"begin", [&] { return begin(dir).ok(); }},
      {"put", [&] { return put("Pages/p/l.png", "l").ok(); }},
      {"commit", [&] { return commit(R"({"layerFiles": {}})", {}).ok(); }},
      {"import", [&] { return bodies::import_asset(save, dir.string(), "Refs/i.png", raw("i")).ok(); }},
  };
  // Each round begins first, so that put, commit and import have a session to use.
  for (const auto& [name, step] : steps) {
    ASSERT_TRUE(begin(dir).ok());
    std::mutex mutex;
    std::vector<std::string> order;
    const auto note = [&](const std::string& what) {
      const std::lock_guard lock(mutex);
      order.push_back(what);
    };
    // A clean-up slower than the step: the step's end comes first unless it waits.
    start_cleanup(save, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      note("cleaned");
    });
    EXPECT_TRUE(step()) << name;
    note(name);
    finish_cleanup(save);
    EXPECT_EQ(order, (std::vector<std::string>{"cleaned", name}));
  }
}

// Kept paths match the disk without regard to letter case, so the stored file survives clean-up.
TEST_F(SaveProtocol, KeptPathsMatchTheDiskWithoutRegardToLetterCase) {
  ASSERT_TRUE(begin(dir).ok());
  const std::string stored = put("Pages/P1/L1.png", "x").value();
  std::string other_case = stored;
  // Lower-casing changes only "Pages", "P1" and "L1"; the hash digits are already lower case.
  for (char& c : other_case) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_NE(other_case, stored);
  ASSERT_TRUE(commit(R"({"layerFiles": {}})", {other_case}).ok());
  EXPECT_TRUE(fs::exists(dir / stored));
}

// When the former manifest has an older format version, clean-up removes only names of the
// content-hash form. Upper-case digits, 15 digits or a plain name stay.
TEST_F(SaveProtocol, AnOlderPrevManifestLimitsCleanupToContentHashNames) {
  write_file(dir / "Film.tspl", R"({"formatVersion": 3})");
  for (const char* name :
       {"l1-0123456789abcdef.png", "l1.png", "l1-0123456789ABCDEF.png", "l1-0123456789abcde.png"})
    write_file(dir / "Pages" / "p" / name, "x");
  ASSERT_TRUE(begin(dir).ok());
  ASSERT_TRUE(commit(R"({"layerFiles": {}})", {}).ok());
  EXPECT_FALSE(fs::exists(dir / "Pages/p/l1-0123456789abcdef.png"));
  EXPECT_TRUE(fs::exists(dir / "Pages/p/l1.png"));
  EXPECT_TRUE(fs::exists(dir / "Pages/p/l1-0123456789ABCDEF.png"));
  EXPECT_TRUE(fs::exists(dir / "Pages/p/l1-0123456789abcde.png"));
}

// Saving over an old-format project moves "project.json" into Auto Saves under the name shown,
// replacing the file already there. The old project's plain-named pictures survive later saves
// too.
TEST_F(SaveProtocol, SavingOverAnOldFormatProjectKeepsItsPictures) {
  write_file(dir / "project.json", R"({"formatVersion": 3})");
  write_file(dir / "Pages" / "p" / "l.png", "legacy");
  write_file(dir / "Auto Saves" / "project（旧形式）.json", "earlier");

  save_layer("converted");
  EXPECT_FALSE(fs::exists(dir / "project.json"));
  EXPECT_EQ(read_file(dir / "Auto Saves" / "project（旧形式）.json"), R"({"formatVersion": 3})");
  EXPECT_EQ(read_file(dir / "Pages" / "p" / "l.png"), "legacy");

  // Later saves still leave the original's pictures, while replaced content-hash pictures go.
  const std::string second = save_layer("second");
  save_layer("third");
  save_layer("fourth");
  EXPECT_EQ(read_file(dir / "Pages" / "p" / "l.png"), "legacy");
  // `second` is referenced by neither the manifest nor the ".prev" after the fourth save, so it is
  // removed.
  EXPECT_FALSE(fs::exists(dir / second));
}

// Clean-up does not follow links. A folder link and a file link pointing outside, and a link
// looping back to Refs, are left in place, and nothing outside the project changes.
TEST_F(SaveProtocol, CleanupNeverFollowsLinks) {
  const fs::path outside = tmp / "Outside";
  write_file(outside / "precious.png", "p");
  write_file(outside / "deep" / "more.png", "m");
  ASSERT_TRUE(begin(dir).ok());
  fs::create_directory_symlink(outside, dir / "Pages" / "linked");
  fs::create_symlink(outside / "precious.png", dir / "Pages" / "file-link.png");
  fs::create_directories(dir / "Refs" / "a");
  fs::create_directory_symlink(dir / "Refs", dir / "Refs" / "a" / "loop");

  ASSERT_TRUE(commit(R"({"layerFiles": {}})", {}).ok());
  EXPECT_EQ(read_file(outside / "precious.png"), "p");
  EXPECT_EQ(read_file(outside / "deep" / "more.png"), "m");
  std::error_code ec;
  // Links are never deleted either; a folder holding one is not empty.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "Pages" / "linked", ec)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "Pages" / "file-link.png", ec)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "Refs" / "a" / "loop", ec)));
}

// A begin on another folder closes the first session, and a begin that fails closes it as well.
TEST_F(SaveProtocol, ALaterBeginEndsTheSaveInProgress) {
  const fs::path other = tmp / "Other";
  ASSERT_TRUE(begin(dir).ok());
  ASSERT_TRUE(begin(other).ok());
  EXPECT_EQ(put("Pages/p/l.png", "x").error(), "The save was not started: " + dir.string());
  EXPECT_EQ(commit("{}", {}).error(), "The save was not started: " + dir.string());
  EXPECT_TRUE(save_put_bytes(save, other.string(), "Pages/p/l.png", raw("x")).ok());
  // A begin that fails still forgets the save in progress.
  EXPECT_FALSE(save_begin(save, other.string(), "bad.txt", {}).ok());
  EXPECT_FALSE(save_put_bytes(save, other.string(), "Pages/p/l.png", raw("x")).ok());
}

// Eight threads begin different folders at once. Afterwards ensure_save_started accepts exactly
// one of them.
TEST_F(SaveProtocol, ConcurrentBeginsLeaveExactlyOneSession) {
  std::vector<fs::path> folders;
  for (int i = 0; i < 8; ++i) folders.push_back(tmp / ("P" + std::to_string(i)));
  std::vector<std::thread> threads;
  for (const fs::path& folder : folders)
    threads.emplace_back([&, folder] { EXPECT_TRUE(begin(folder).ok()); });
  for (std::thread& t : threads) t.join();
  int open = 0;
  for (const fs::path& folder : folders) open += ensure_save_started(save, folder.string()).ok() ? 1 : 0;
  EXPECT_EQ(open, 1);
}

// A content-hash name has exactly 16 lower-case hex digits after the stem's last dash, followed by
// an extension or by nothing. Anything after the extension, such as ".tmp~", disqualifies the
// name.
TEST(ContentHashNames, AreTheStemsLastDashAndSixteenSmallHexDigits) {
  // content_hash_hex gives the first 16 hex digits of the SHA-256 of the bytes.
  EXPECT_EQ(content_hash_hex(bytes("abc")), kAbcHash);
  const struct {
    const char* name;
    bool hash;
  } cases[] = {
      {"l1-0123456789abcdef.png", true},
      {"a-b-0123456789abcdef.jpeg", true},
      {"x-0123456789abcdef", true},
      {"l1-0123456789ABCDEF.png", false},
      {"l1-0123456789abcdef0.png", false},
      {"l1_0123456789abcdef.png", false},
      {"l1-0123456789abcdeg.png", false},
      {"l1.png", false},
      {"l1-0123456789abcdef.png.tmp~", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_content_hash_name(c.name), c.hash) << c.name;
}

}  // namespace
}  // namespace tp::storage
