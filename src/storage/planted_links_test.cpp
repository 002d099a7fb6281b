// Project folders from archives and syncs carrying links: a save writes only new regular files
// inside the project, and no clean-up deletes a link or anything reached through one. Every
// case plants links to sentinel files in a folder outside the project and checks them byte
// for byte afterwards.

#include <gtest/gtest.h>

#include "src/storage/prune_dir.h"
#include "src/storage/save_files.h"
#include "src/storage/save_protocol.h"
#include "src/storage/save_test_support.h"

namespace tp::storage {
namespace {

using namespace test;

const std::vector<std::string> kCleanDirs = {"Pages", "Refs"};

class PlantedLinks : public ::testing::Test {
protected:
  tp::test::TempDir tmp;
  fs::path dir = tmp / "Film";
  fs::path outside = tmp / "outside";
  ActiveSave save;

  void SetUp() override { fs::create_directories(outside); }

  // A file outside the project with its own content, and a link to it planted at `rel`.
  fs::path plant(std::string_view rel, std::string_view sentinel_name) {
    const fs::path sentinel = outside / sentinel_name;
    write_file(sentinel, "sentinel " + std::string(sentinel_name));
    fs::create_directories((dir / rel).parent_path());
    fs::create_symlink(sentinel, dir / rel);
    return sentinel;
  }
  void expect_untouched(const fs::path& sentinel) {
    EXPECT_EQ(read_file(sentinel), "sentinel " + sentinel.filename().string()) << sentinel;
  }
  void expect_regular(const fs::path& path) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << path << " is no regular file";
  }
  Status commit(std::string json, std::vector<std::string> keep) {
    return save_commit(save, {dir.string(), "Film.tspl", std::move(json), std::move(keep), {}, kCleanDirs});
  }
};

TEST_F(PlantedLinks, LinksOnTemporaryNamesAreReplacedNotWrittenThrough) {
  write_file(dir / "Film.tspl", R"({"layerFiles": {}})");
  const std::string layer = stored_name("Pages/p/l.png", bytes("layer"));
  const std::string ref = stored_name("Refs/r.png", bytes("ref"));
  const fs::path sentinels[] = {
      plant("Film.tspl.tmp~", "manifest"),
      plant("Film.tspl.prev.tmp~", "prev"),
      plant(layer + ".tmp~", "layer"),
      plant(ref + ".tmp~", "ref"),
  };

  ASSERT_TRUE(save_begin(save, dir.string(), "Film.tspl", kCleanDirs).ok());
  ASSERT_EQ(save_put_bytes(save, dir.string(), "Pages/p/l.png", raw("layer")).value(), layer);
  ASSERT_EQ(save_put_bytes(save, dir.string(), "Refs/r.png", raw("ref")).value(), ref);
  const std::string manifest = R"({"layerFiles": {"p/l": ")" + layer + R"("}})";
  ASSERT_TRUE(commit(manifest, {layer, ref}).ok());

  for (const fs::path& sentinel : sentinels) expect_untouched(sentinel);
  for (const fs::path& written : {dir / "Film.tspl", dir / "Film.tspl.prev", dir / layer, dir / ref})
    expect_regular(written);
  EXPECT_EQ(read_file(dir / "Film.tspl"), manifest);
  EXPECT_EQ(read_file(dir / "Film.tspl.prev"), R"({"layerFiles": {}})");
  EXPECT_EQ(read_file(dir / layer), "layer");
}

TEST_F(PlantedLinks, TheSaveCleanUpNeitherDeletesLinksNorFollowsThem) {
  write_file(dir / "Film.tspl", R"({"layerFiles": {}})");
  // A page folder linked to storage elsewhere that holds a layer the manifest names.
  const fs::path storage = outside / "storage";
  write_file(storage / "l-0123456789abcdef.png", "kept layer");
  fs::create_directories(dir / "Pages");
  fs::create_directory_symlink(storage, dir / "Pages" / "p1");
  // A stray link to a file outside, under a name the clean-up would delete.
  const fs::path stray = plant("Refs/old-0123456789abcdef.png", "stray");
  // A linked clean-up folder whose contents no manifest names.
  const fs::path linked_pages = tmp / "other" / "Pages";
  write_file(linked_pages / "notes.txt", "user notes");

  ASSERT_TRUE(save_begin(save, dir.string(), "Film.tspl", kCleanDirs).ok());
  ASSERT_TRUE(commit(R"({"layerFiles": {"p1/l": "Pages/p1/l-0123456789abcdef.png"}})",
                     {"Pages/p1/l-0123456789abcdef.png"})
                  .ok());
  EXPECT_TRUE(fs::is_symlink(dir / "Pages" / "p1"));
  EXPECT_EQ(read_file(storage / "l-0123456789abcdef.png"), "kept layer");
  EXPECT_TRUE(fs::is_symlink(dir / "Refs" / "old-0123456789abcdef.png"));
  expect_untouched(stray);

  // Now "Pages" itself leads out of the project, to files nothing refers to.
  fs::rename(dir / "Pages", tmp / "old-pages");
  fs::create_directory_symlink(linked_pages, dir / "Pages");
  ASSERT_TRUE(save_begin(save, dir.string(), "Film.tspl", kCleanDirs).ok());
  ASSERT_TRUE(commit(R"({"layerFiles": {}})", {}).ok());
  EXPECT_EQ(read_file(linked_pages / "notes.txt"), "user notes");
}

TEST_F(PlantedLinks, PruningKeepsLinksAndNeverEntersALinkedFolder) {
  fs::create_directories(dir / "Pictures");
  write_file(dir / "Pictures" / "gone.png", "unwanted");
  const fs::path linked_picture = plant("Pictures/linked.png", "picture");
  const fs::path sounds = outside / "sounds";
  write_file(sounds / "notes.txt", "user notes");
  write_file(sounds / "take.wav", "take");
  fs::create_directory_symlink(sounds, dir / "Audio");

  ASSERT_TRUE(prune_dir(dir.string(), "Pictures", {}).ok());
  ASSERT_TRUE(prune_dir(dir.string(), "Audio", {"take.wav"}).ok());
  EXPECT_FALSE(fs::exists(dir / "Pictures" / "gone.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "Pictures" / "linked.png"));
  expect_untouched(linked_picture);
  EXPECT_EQ(read_file(sounds / "notes.txt"), "user notes");
  EXPECT_EQ(read_file(sounds / "take.wav"), "take");
}

TEST_F(PlantedLinks, TheSeamCreatesOnlyNewRegularFiles) {
  const fs::path sentinel = plant("a.tmp~", "target");
  fs::create_directories(dir / "folder.tmp~");
  int fd = -1;
  ASSERT_FALSE(real_file_system().create(dir / "a.tmp~", fd));
  real_file_system().close(fd);
  expect_regular(dir / "a.tmp~");
  expect_untouched(sentinel);
  EXPECT_TRUE(real_file_system().create(dir / "folder.tmp~", fd)) << "a folder under the name is refused";

  const fs::path linked = plant("b.png", "b");
  EXPECT_TRUE(remove_regular_file(dir / "b.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "b.png"));
  expect_untouched(linked);

  const fs::path tree = outside / "tree";
  write_file(tree / "inner.txt", "inner");
  fs::create_directories(dir / "tmp-folder");
  fs::create_directory_symlink(tree, dir / "tmp-folder" / "link");
  EXPECT_TRUE(remove_tree(dir / "tmp-folder" / "link")) << "a linked folder is refused";
  EXPECT_FALSE(remove_tree(dir / "tmp-folder"));
  EXPECT_FALSE(fs::exists(dir / "tmp-folder"));
  EXPECT_EQ(read_file(tree / "inner.txt"), "inner");
}

}  // namespace
}  // namespace tp::storage
