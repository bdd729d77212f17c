// SPDX-License-Identifier: MIT
// The player's own files: where the data folder and the config file are,
// how a new data folder gets the shipped table without ever losing a table
// that is there, and the config file written whole or not at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/userfiles.h"
#include "score_support.h"

namespace {

struct PathCase {
  const char* what;
  const char* xdg;
  const char* home;
  const char* data;     // data_folder_path with XDG_DATA_HOME = xdg
  const char* config;   // config_file_path with XDG_CONFIG_HOME = xdg
};

TEST(UserFiles, FoldersFollowTheXdgRules) {
  const PathCase cases[] = {
      {"both unset", nullptr, "/home/ann", "/home/ann/.local/share/mibo",
       "/home/ann/.config/mibo/mibo.conf"},
      {"xdg set", "/x/dir", "/home/ann", "/x/dir/mibo", "/x/dir/mibo/mibo.conf"},
      {"xdg with a trailing slash", "/x/", "/home/ann", "/x/mibo", "/x/mibo/mibo.conf"},
      {"xdg empty", "", "/home/ann", "/home/ann/.local/share/mibo",
       "/home/ann/.config/mibo/mibo.conf"},
      {"xdg relative is ignored", "rel/dir", "/home/ann", "/home/ann/.local/share/mibo",
       "/home/ann/.config/mibo/mibo.conf"},
      {"home with a trailing slash", nullptr, "/home/ann/", "/home/ann/.local/share/mibo",
       "/home/ann/.config/mibo/mibo.conf"},
      {"no home, xdg set", "/x", nullptr, "/x/mibo", "/x/mibo/mibo.conf"},
      {"no home", nullptr, nullptr, "", ""},
      {"relative home", nullptr, "ann", "", ""},
      {"relative home and xdg", "x", "", "", ""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(data_folder_path(c.xdg, c.home), c.data);
    EXPECT_EQ(config_file_path(c.xdg, c.home), c.config);
  }
}

TEST(UserFiles, TheSourceTreesTableIsForTheProgramInItsBuildFolderOnly) {
  EXPECT_EQ(table_candidates("/opt/mibo/bin/mibo", "../share/mibo", "/src/build", "/src/data/score.dat"),
            std::vector<std::string>{"/opt/mibo/bin/../share/mibo/score.dat"});
  EXPECT_EQ(table_candidates("/src/build/mibo", "../share/mibo", "/src/build", "/src/data/score.dat"),
            (std::vector<std::string>{"/src/build/../share/mibo/score.dat", "/src/data/score.dat"}));
  // A build folder whose name only begins the program's folder is another.
  EXPECT_EQ(table_candidates("/src/build2/mibo", "../share/mibo", "/src/build", "/src/data/score.dat")
                .size(),
            1u);
  EXPECT_TRUE(table_candidates("", "../share/mibo", "/src/build", "/src/data/score.dat").empty());
}

// A folder of the test's own, removed with all it holds afterwards.
class Folder : public ::testing::Test {
 protected:
  std::string root;

  void SetUp() override {
    char name[] = "/tmp/mibo-userfiles.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string path(const std::string& name) const { return root + "/" + name; }

  static void write(const std::string& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
  }
  static std::string contents(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    return names;
  }
};

TEST_F(Folder, MakeFolderMakesThePathPrivateAndRefusesAFile) {
  std::string error;
  std::string deep = path("a/b/c");
  ASSERT_TRUE(make_folder(deep, &error)) << error;
  struct stat st;
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(make_folder(deep, &error)) << "a folder that is there is fine";

  write(path("file"), "x");
  EXPECT_FALSE(make_folder(path("file"), &error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
  EXPECT_FALSE(make_folder(path("file/below"), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Folder, SeedingCopiesTheFirstReadableTable) {
  std::string dir = path("data"), error, used;
  ASSERT_TRUE(make_folder(dir, &error));
  ASSERT_TRUE(make_folder(path("a_folder"), &error));
  write(path("shipped.dat"), std::string("TABLE\0\x01\xff", 8));
  write(path("second.dat"), "OTHER");
  std::vector<std::string> candidates = {path("missing.dat"), path("a_folder"), path("shipped.dat"),
                                         path("second.dat")};

  EXPECT_EQ(seed_data_folder(dir, candidates, &used, &error), Seed::copied) << error;
  EXPECT_EQ(used, path("shipped.dat"));
  EXPECT_EQ(contents(dir + "/score.dat"), std::string("TABLE\0\x01\xff", 8));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"score.dat"}) << "no temporary file is left";

  // The next start finds the table the player's games have changed, and
  // leaves it alone.
  write(dir + "/score.dat", "PLAYED");
  EXPECT_EQ(seed_data_folder(dir, candidates, &used, &error), Seed::present);
  EXPECT_EQ(contents(dir + "/score.dat"), "PLAYED");
}

TEST_F(Folder, SeedingNeverReplacesAnythingNamedScoreDat) {
  std::string error, used;
  write(path("shipped.dat"), "TABLE");
  struct {
    const char* what;
    void (*make)(const std::string& target);
  } cases[] = {
      {"an empty file", [](const std::string& t) { write(t, ""); }},
      {"a dangling link", [](const std::string& t) { ASSERT_EQ(symlink("/nowhere/at/all", t.c_str()), 0); }},
      {"a folder", [](const std::string& t) { ASSERT_EQ(mkdir(t.c_str(), 0700), 0); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = path("d" + std::to_string(n++));
    ASSERT_TRUE(make_folder(dir, &error));
    c.make(dir + "/score.dat");
    EXPECT_EQ(seed_data_folder(dir, {path("shipped.dat")}, &used, &error), Seed::present);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"score.dat"});
  }
}

TEST_F(Folder, SeedingWithoutATableLeavesTheFolderAsItWas) {
  std::string dir = path("data"), error, used;
  ASSERT_TRUE(make_folder(dir, &error));
  EXPECT_EQ(seed_data_folder(dir, {path("none1"), path("none2")}, &used, &error), Seed::no_table);
  EXPECT_NE(error.find(path("none2")), std::string::npos) << error;
  EXPECT_TRUE(names_in(dir).empty());
  EXPECT_EQ(seed_data_folder(dir, {}, &used, &error), Seed::no_table);
  EXPECT_FALSE(error.empty());
}

TEST_F(Folder, SeedingAFolderThatCannotBeWrittenFails) {
  // Root writes in any folder: the seeding runs with a player's rights
  // (as root, in a child that has become the test user).
  std::string dir = path("locked"), error, used;
  ASSERT_TRUE(make_folder(dir, &error));
  write(path("shipped.dat"), "TABLE");
  ASSERT_EQ(chmod(root.c_str(), 0711), 0);
  ASSERT_EQ(chmod(path("shipped.dat").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  int got = as_player([&]() {
    std::string why, from;
    Seed seeded = seed_data_folder(dir, {path("shipped.dat")}, &from, &why);
    if (seeded != Seed::failed) return 1;
    return why.empty() ? 2 : 0;
  });
  ASSERT_NE(got, cannot_become_player) << "could not become the test user";
  EXPECT_EQ(got, 0) << (got == 1 ? "the seeding did not fail" : "the failure said nothing");
  chmod(dir.c_str(), 0700);
  EXPECT_TRUE(names_in(dir).empty());
}

TEST_F(Folder, TextFilesAreReplacedWholeAndReadBack) {
  std::string file = path("conf/mibo/mibo.conf"), text, error;
  bool missing = false;
  EXPECT_FALSE(read_text_file(file, &text, &missing, &error));
  EXPECT_TRUE(missing);

  ASSERT_TRUE(save_text_file(file, "scale = 2\n", &error)) << error;
  ASSERT_TRUE(save_text_file(file, "scale = 3\n", &error)) << error;
  ASSERT_TRUE(read_text_file(file, &text, &missing, &error)) << error;
  EXPECT_EQ(text, "scale = 3\n");
  EXPECT_EQ(names_in(path("conf/mibo")), std::vector<std::string>{"mibo.conf"});

  // A folder where the file should be: reading says why, and it is no
  // missing file to be quietly made.
  ASSERT_TRUE(make_folder(path("dirconf"), &error));
  EXPECT_FALSE(read_text_file(path("dirconf"), &text, &missing, &error));
  EXPECT_FALSE(missing);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(save_text_file(path("dirconf"), "x", &error));
  struct stat st;
  ASSERT_EQ(stat(path("dirconf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the failed save left the folder as it was";
}

// Only a regular file of at most 64 KiB is read: a device that never ends
// and a pipe no one writes are refused at once.
TEST_F(Folder, TextFilesAreReadOnlyWhenPlainAndSmall) {
  std::string text, error;
  bool missing = false;
  write(path("big"), std::string(TEXT_FILE_MAX + 1, '#'));
  write(path("most"), std::string(TEXT_FILE_MAX, '#'));
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string file;
    bool read;
    const char* why;
  } cases[] = {
      {path("most"), true, ""},
      {path("big"), false, "larger than 64 KiB"},
      {path("fifo"), false, "not a regular file"},
      {"/dev/zero", false, "not a regular file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_text_file(c.file, &text, &missing, &error), c.read) << c.file;
    EXPECT_FALSE(missing) << c.file;
    if (!c.read) {
      EXPECT_NE(error.find(c.why), std::string::npos) << c.file << ": " << error;
    }
  }
}

// A config that is a link (a dotfiles repository's) stays a link, and the
// file it leads to gets the new text; the file's mode is kept.
TEST_F(Folder, ALinkedConfigStaysALinkAndKeepsItsMode) {
  std::string error;
  ASSERT_TRUE(make_folder(path("dotfiles"), &error));
  ASSERT_TRUE(make_folder(path("conf"), &error));
  write(path("dotfiles/mibo.conf"), "scale = 2\n");
  ASSERT_EQ(chmod(path("dotfiles/mibo.conf").c_str(), 0600), 0);
  ASSERT_EQ(symlink("../dotfiles/mibo.conf", path("conf/mibo.conf").c_str()), 0);
  ASSERT_TRUE(save_text_file(path("conf/mibo.conf"), "scale = 3\n", &error)) << error;
  struct stat st;
  ASSERT_EQ(lstat(path("conf/mibo.conf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(contents(path("dotfiles/mibo.conf")), "scale = 3\n");
  ASSERT_EQ(stat(path("dotfiles/mibo.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(names_in(path("dotfiles")), std::vector<std::string>{"mibo.conf"});
}

// Links planted at the names a save or a seeding would once have used for
// its new file lead nowhere the game writes: the files they lead to stay
// as they were, and the new file is a plain one.
TEST_F(Folder, LinksPlantedAtTheOldTemporaryNamesAreNeverWrittenThrough) {
  std::string error, used;
  write(path("victim"), "precious");
  write(path("table"), std::string(153, 'T'));
  ASSERT_TRUE(make_folder(path("shared"), &error));
  ASSERT_TRUE(make_folder(path("conf"), &error));
  std::string pid = std::to_string((long)getpid());
  for (const std::string& planted :
       {path("shared/.score.dat.new." + pid), path("conf/.mibo.conf.new." + pid)})
    ASSERT_EQ(symlink(path("victim").c_str(), planted.c_str()), 0) << planted;
  EXPECT_EQ(seed_data_folder(path("shared"), {path("table")}, &used, &error), Seed::copied)
      << error;
  ASSERT_TRUE(save_text_file(path("conf/mibo.conf"), "scale = 3\n", &error)) << error;
  EXPECT_EQ(contents(path("victim")), "precious");
  struct stat st;
  for (const std::string& file : {path("shared/score.dat"), path("conf/mibo.conf")}) {
    ASSERT_EQ(lstat(file.c_str(), &st), 0) << file;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
  }
  EXPECT_EQ(contents(path("shared/score.dat")), std::string(153, 'T'));
  // A table far larger than any is no table to start with.
  write(path("huge"), std::string(SEED_MAX + 1, 'T'));
  EXPECT_EQ(seed_data_folder(path("conf"), {path("huge")}, &used, &error), Seed::failed);
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
