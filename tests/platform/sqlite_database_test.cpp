// A statement that does not compile (a table gone or of another shape) is an
// error at every step and a no-op at every other use, never a crash.
#include "platform/sqlite_database.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace platform {
namespace {

TEST(SqlStatement, OneThatDidNotCompileFailsEveryStepAndEveryOtherUseIsHarmless) {
  test_support::TempDir dir;
  std::string error;
  auto db = SqlDatabase::Open(dir.file("any.db"), SqlDatabase::Mode::ReadWrite, error);
  ASSERT_NE(db, nullptr) << error;
  SqlStatement statement = db->Prepare("INSERT INTO nowhere (a) VALUES (?1)");
  ASSERT_FALSE(statement.Valid());
  EXPECT_NE(db->LastError().find("no such table"), std::string::npos) << db->LastError();

  statement.Reset();
  statement.Bind(1, int64_t{1}).Bind(2, 2.5).Bind(3, std::string_view("x")).BindBlob(4, {}).BindNull(5);
  EXPECT_EQ(statement.Step(), SqlStatement::StepResult::Error);
  EXPECT_FALSE(statement.Run());
  EXPECT_TRUE(statement.IsNull(0));
  EXPECT_EQ(statement.Int(0), 0);
  EXPECT_EQ(statement.Real(0), 0.0);
  EXPECT_EQ(statement.Text(0), "");
  EXPECT_TRUE(statement.Blob(0).empty());
}

}  // namespace
}  // namespace platform
