// The users file on disk: no file is an empty list, a damaged file lets
// nobody in, and a saved list is readable by its owner alone and holds no
// PIN, only the slow hash that the PIN matches.
#include "users/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/pin_hash.h"
#include "support/test_support.h"

namespace users {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UserFileTest, ASavedListReadsBackOwnerOnlyWithTheHashAndNotThePin) {
  test_support::TempDir dir;
  const std::string path = dir.file("users.txt");
  std::string error;
  auto list = LoadUsers(path, error);
  ASSERT_TRUE(list) << error;
  EXPECT_TRUE(list->users.empty());

  const auto hash = platform::HashSecret("482916");
  ASSERT_TRUE(hash);
  EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u) << *hash;
  ASSERT_EQ(AddUser(*list, "Anna", Role::Administrator, *hash), "");
  ASSERT_EQ(SaveUsers(path, *list), "");

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Contents(path).find("482916"), std::string::npos);

  const auto back = LoadUsers(path, error);
  ASSERT_TRUE(back) << error;
  ASSERT_NE(back->Find("Anna"), nullptr);
  EXPECT_TRUE(platform::SecretMatches(back->Find("Anna")->pin_hash, "482916"));
  EXPECT_FALSE(platform::SecretMatches(back->Find("Anna")->pin_hash, "482917"));
  EXPECT_FALSE(platform::SecretMatches("not a hash", "482916"));
  // Two hashes of one PIN differ: each has its own salt.
  EXPECT_NE(platform::HashSecret("482916"), hash);
}

TEST(UserFileTest, ADamagedFileLetsNobodyIn) {
  test_support::TempDir dir;
  const std::string path = dir.file("users.txt");
  std::ofstream(path) << "zelo users 1\nAnna\toperator\tact";
  std::string error;
  EXPECT_FALSE(LoadUsers(path, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

}  // namespace
}  // namespace users
