// dir_search_test.cpp - wild cards, order and the kinds of names a search finds.
#include "dump/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Rows come in near pairs, so a matcher that is too loose fails as surely as one too strict.
// "READ*.*" takes README because the first star covers "ME" and the closing ".*" may stand for no
// dot at all, while "*.M*" must refuse it since that leave holds for a closing ".*" alone.
TEST(DumpNameMatches, WildCardsAndCase) {
  struct row {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // clang-format off
  const row rows[] = {
      {"*.MSG", "1.msg", true},
      {"*.msg", "1.MSG", true},
      {"*.MSG", "1.MSGX", false},
      {"*.MSG", "1.MS", false},
      {"?.MSG", "1.MSG", true},
      {"?.MSG", "12.MSG", false},
      {"1?.MSG", "1.MSG", false},
      {"*", "anything.at.all", true},
      {"A*B*C", "AxxBxxBxC", true},
      {"A*B*C", "AxxBxxCx", false},
      {"*1*", "a1b", true},
      {"1.MSG", "1.MSG", true},
      {"1.MSG", "10.MSG", false},
      {"*.*", "README", true},  // DOS: no dot is an empty extension
      {"READ*.*", "README", true},
      {"*.*", "a.b", true},
      {"*.M*", "README", false},
      {"\xc4.MSG", "\xe4.MSG", false},  // only a to z fold
      {"[1].MSG", "1.MSG", false},  // brackets are plain bytes
      {"[1].MSG", "[1].msg", true},
  };
  // clang-format on
  for (const row& r : rows) {
    // Names the row in a failure, since every row reports from the same line below.
    SCOPED_TRACE(std::string(r.pattern) + " / " + r.name);
    EXPECT_EQ(name_matches(r.pattern, r.name), r.matches);
  }
}

// The expected list also fixes the ties: 02 and 2 have the same value, yet 02.MSG comes first, and
// A.MSG comes before a.MSG.
TEST(DumpNaturalCompare, DigitRunsByValue) {
  std::vector<std::string> names = {"10.MSG", "b.MSG", "2.msg", "100.MSG", "A.MSG",
                                    "02.MSG", "1.MSG", "a.MSG", "9z.MSG",  "9.MSG"};
  // std::sort may reorder elements that compare equal, so the one expected order relies on
  // natural_compare giving 0 for identical names only.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return natural_compare(a.c_str(), b.c_str()) < 0;
  });
  const std::vector<std::string> expected = {"1.MSG",  "02.MSG",  "2.msg", "9.MSG", "9z.MSG",
                                             "10.MSG", "100.MSG", "A.MSG", "a.MSG", "b.MSG"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(natural_compare("7.MSG", "7.MSG"), 0);
}

// Each test gets its own scratch folder and an empty folder cache. dir_ is initialised from
// folder_, so folder_ must stay declared before it. TearDown runs before the members are
// destroyed, so the cache may still hold a folder open while the scratch folder is removed.
class DumpDirSearch : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(folder_.remove()); }
  // A failed ASSERT leaves only this helper, not the test that called it. The name may include a
  // subfolder, which must already exist because fopen creates none.
  void touch(const std::string& name) {
    std::FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // Names are copied into strings, so a result stays usable after the same search object is
  // started again.
  std::vector<std::string> find_all(dir_search& search, const std::string& pattern) {
    std::vector<std::string> names;
    for (const char* n = find_first(search, folders_, pattern.c_str()); n != nullptr;
         n = find_next(search))
      names.emplace_back(n);
    return names;
  }
  folder_cache folders_;
  scratch_dir folder_;
  const std::string dir_ = folder_.path();
};

TEST_F(DumpDirSearch, FindsPlainFilesOnlyInNaturalOrder) {
  touch("10.MSG");
  touch("2.msg");
  touch("1.MSG");
  touch("notes.txt");
  touch(".hidden.MSG");
  // From here on each entry ends in .MSG and so fits the pattern; its kind, or its leading dot,
  // has to keep it out.
  ASSERT_EQ(mkdir((dir_ + "/folder.MSG").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/.folder.MSG").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir_ + "/fifo.MSG").c_str(), 0644), 0);
  // Link targets are relative to the folder holding the link, so this one leads to the plain file
  // beside it, and "gone" leads nowhere.
  ASSERT_EQ(symlink("1.MSG", (dir_ + "/link.MSG").c_str()), 0);
  ASSERT_EQ(symlink("folder.MSG", (dir_ + "/dirlink.MSG").c_str()), 0);
  ASSERT_EQ(symlink("gone", (dir_ + "/dangling.MSG").c_str()), 0);

  dir_search search;
  EXPECT_EQ(find_all(search, dir_ + "/*.MSG"),
            (std::vector<std::string>{"1.MSG", "2.msg", "10.MSG", "link.MSG"}));
  EXPECT_EQ(search.folder, dir_ + "/");
  EXPECT_EQ(find_next(search), nullptr);  // stays at the end
}

TEST_F(DumpDirSearch, FolderOfThePattern) {
  touch("1.MSG");
  ASSERT_EQ(mkdir((dir_ + "/.sub").c_str(), 0755), 0);
  std::FILE* f = std::fopen((dir_ + "/.sub/2.MSG").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  dir_search search;
  // A hidden folder named by the pattern is searched; it is only never found.
  EXPECT_EQ(find_all(search, dir_ + "/.sub/*.MSG"), std::vector<std::string>{"2.MSG"});
  EXPECT_EQ(search.folder, dir_ + "/.sub/");
  // The search has just found 2.MSG, so an empty result here also shows that a new search drops
  // the earlier names.
  EXPECT_TRUE(find_all(search, dir_ + "/nowhere/*.MSG").empty());
  EXPECT_TRUE(find_all(search, dir_ + "/*.TXT").empty());
  EXPECT_TRUE(find_all(search, dir_ + "/").empty());  // an empty name pattern finds nothing

  // Without a folder the search reads the current one and the folder stays empty.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  // The working folder belongs to the whole process, so results are only stored here and checked
  // after the old folder is restored.
  std::vector<std::string> here = find_all(search, "*.msg");
  std::string folder = search.folder;
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(here, std::vector<std::string>{"1.MSG"});
  EXPECT_EQ(folder, "");
}

// Names in another case and patterns, alternating between two folders: every look
// answers as a fresh read would, while each folder is read at most twice.
TEST_F(DumpDirSearch, LooksInTwoFoldersShareTheirListings) {
  ASSERT_EQ(mkdir((dir_ + "/a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/b").c_str(), 0755), 0);
  for (const char* name : {"a/1.MSG", "a/1.msg", "a/2.Msg", "a/10.MSG", "a/x.txt", "b/1.mSg",
                           "b/3.MSG"})
    touch(name);
  ASSERT_EQ(mkdir((dir_ + "/a/1.Msg").c_str(), 0755), 0);  // not a plain file
  // find_any_case looks in the folder last entered, so each look enters its folder first. error
  // starts at -1, so finding 0 afterwards proves the call set it.
  const auto any_case = [&](const std::string& folder, const char* name) {
    const std::string text = dir_ + "/" + folder;
    EXPECT_GE(enter_folder(folders_, text.data(), text.size()), 0);
    name_list found;
    int error = -1;
    find_any_case(folders_, name, found, error);
    EXPECT_EQ(error, 0);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < found.size(); ++i) names.emplace_back(found[i]);
    return names;
  };
  using names = std::vector<std::string>;
  dir_search search;
  // One round looks at a/ four times and b/ three times, by turns, so the open folder changes at
  // each step. Later rounds must give the same answers from the kept listings.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(any_case("a/", "1.mSG"), (names{"1.MSG", "1.msg"}));
    EXPECT_EQ(any_case("b/", "1.MSG"), names{"1.mSg"});
    EXPECT_EQ(any_case("a/", "2.MSG"), names{"2.Msg"});
    // Nothing found is no error: the list is empty and error is still 0.
    EXPECT_EQ(any_case("b/", "2.MSG"), names{});
    EXPECT_EQ(find_all(search, dir_ + "/a/*.MSG"), (names{"1.MSG", "1.msg", "2.Msg", "10.MSG"}));
    EXPECT_EQ(find_all(search, dir_ + "/b/*.MSG"), (names{"1.mSg", "3.MSG"}));
    EXPECT_EQ(find_all(search, dir_ + "/a/1*"), (names{"1.MSG", "1.msg", "10.MSG"}));
  }
  // Listings are keyed by device and inode, so 21 looks leave just two entries.
  EXPECT_EQ(folders_.listings.size(), 2u);
  // Over three rounds a/ is looked at 12 times and b/ 9 times, by name and by pattern, so a limit
  // of two reads holds only if both kinds of look share one listing.
  for (const auto& [folder, listing] : folders_.listings) EXPECT_LE(listing.reads, 2u);
}

}  // namespace
