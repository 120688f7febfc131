// File-system queries and path parts.
#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/test_dir.h"

namespace {

// Splits paths as plain text, then asks the real file system about types, sizes and the working
// directory. The path cases need no files; the other tests build what they query in a temporary
// folder, or look at the running program itself.
TEST(Paths, DirectoryFileNameAndExtensionParts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
    const char* stripped;
  };
  // The last dot after the last separator decides: "archive.tar.gz" gives "gz" and "archive.tar",
  // while the dot in "a.dir/noext" belongs to the folder and gives no extension. A backslash
  // separates too, and a file in the root keeps "/" as its directory.
  const Case cases[] = {
      {"models/mat.b3d", "models", "mat.b3d", "b3d", "models/mat"},
      {"mat.b3d", "", "mat.b3d", "b3d", "mat"},
      {"C:/Windows/Fonts/Arial.ttf", "C:/Windows/Fonts", "Arial.ttf", "ttf", "C:/Windows/Fonts/Arial"},
      {"textures\\panel_NRM.tga", "textures", "panel_NRM.tga", "tga", "textures\\panel_NRM"},
      {"a.dir/noext", "a.dir", "noext", "", "a.dir/noext"},
      {"/root.png", "/", "root.png", "png", "/root"},
      {"archive.tar.gz", "", "archive.tar.gz", "gz", "archive.tar"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ExtractDir(c.path), c.dir) << c.path;
    EXPECT_EQ(platform::StripDir(c.path), c.file) << c.path;
    EXPECT_EQ(platform::ExtractExt(c.path), c.ext) << c.path;
    EXPECT_EQ(platform::StripExt(c.path), c.stripped) << c.path;
  }
}

TEST(FileSystem, FileTypeAndSize) {
  ptest::TempDir dir;
  std::ofstream(dir.File("five.txt")) << "12345";
  EXPECT_EQ(platform::FileType(dir.File("five.txt")), platform::FILETYPE_FILE);
  EXPECT_EQ(platform::FileSize(dir.File("five.txt")), 5);
  EXPECT_EQ(platform::FileType(dir.path()), platform::FILETYPE_DIR);
  EXPECT_EQ(platform::FileSize(dir.path()), -1);
  EXPECT_EQ(platform::FileType(dir.File("missing")), platform::FILETYPE_NONE);
  EXPECT_EQ(platform::FileSize(dir.File("missing")), -1);
  // A device exists but is neither a regular file nor a directory, so it counts as none.
  EXPECT_EQ(platform::FileType("/dev/null"), platform::FILETYPE_NONE);
}

TEST(FileSystem, CurrentDirectoryReadAndChanged) {
  ptest::TempDir dir;
  std::string saved = platform::CurrentDir();
  ASSERT_FALSE(saved.empty());
  std::filesystem::create_directory(dir.File("models"));
  ASSERT_TRUE(platform::ChangeDir(dir.File("models")));
  // Both sides are resolved paths, so a temporary folder reached through a symbolic link still
  // compares equal.
  EXPECT_EQ(platform::CurrentDir(), std::filesystem::canonical(dir.File("models")).string());
  EXPECT_TRUE(platform::ChangeDir(".."));
  EXPECT_EQ(platform::CurrentDir(), std::filesystem::canonical(dir.path()).string());
  EXPECT_FALSE(platform::ChangeDir(dir.File("missing")));
  EXPECT_EQ(platform::CurrentDir(), std::filesystem::canonical(dir.path()).string());
  EXPECT_FALSE(platform::ChangeDir(""));
  // The working directory belongs to the whole process, so later tests would inherit a change left
  // here.
  ASSERT_TRUE(platform::ChangeDir(saved));
}

TEST(FileSystem, AppDirIsTheFolderOfThisProgram) {
  EXPECT_EQ(platform::FileType(platform::AppDir() + "/tarnel_platform_tests"), platform::FILETYPE_FILE);
  EXPECT_EQ(platform::AppDir().front(), '/');
}

}  // namespace
