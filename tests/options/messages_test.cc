// The numbered messages, byte for byte as they reach standard error.
#include "options/messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "data/byte_stream.h"
#include "support/e2e.h"
#include "support/text.h"

namespace kivo {
namespace {

// The stream lives in an inner block so that it is destroyed before the captured text is read;
// there is no explicit flush.
std::string reported(Error error, const char* name = "") {
  testing::internal::CaptureStderr();
  {
    OutStream stderr_stream(STDERR_FILENO, false, true);
    report_error(stderr_stream, error, name);
  }
  return testing::internal::GetCapturedStderr();
}

TEST(ReportError, EveryMessage) {
  using test::err_text;
  using test::sjis;
  // The literal is split because "a" is a hex digit and would otherwise be taken into the escape.
  // It is the trail byte of the pair that 0x83 opens.
  std::string name =
      "D\x83"
      "a.TXT";  // a name holding a double-byte character
  const std::pair<Error, std::string> cases[] = {
      {ERR_STDIN, sjis("標準入力が不適当です")},
      {ERR_OPEN, sjis("ファイル ") + name + sjis(" がオープンできません")},
      {ERR_TOO_MANY_FILES, sjis("ファイルの数が多すぎます")},
      {ERR_TOO_MANY_RECORDS, sjis("レコードの数が多すぎます")},
      {ERR_NO_MEMORY, sjis("メモリ不足です")},
      {ERR_BAD_LINE, sjis("不適切な行が見つかりました")},
      {ERR_OVERWRITE, sjis("ファイル ") + name + sjis(" の上書きに失敗しました")},
  };
  // The name is passed with every error, so the five messages that have no place for it must also
  // leave it out.
  for (const auto& [error, text] : cases) {
    SCOPED_TRACE(static_cast<int>(error));
    EXPECT_EQ(reported(error, name.c_str()), err_text(text + "\r\n"));
  }
  // Stored CR LF appears as CR CR LF.
  EXPECT_EQ(reported(ERR_NO_MEMORY),
            "KIVO: \x83\x81\x83\x82\x83\x8a\x95s\x91\xab\x82\xc5\x82\xb7\r\r\n");
}

// No line end follows the prefix here, unlike the messages in the table.
TEST(ReportError, NumbersOutsideTheTableWriteThePrefixAlone) {
  for (int number : {0, 8, -1}) {
    EXPECT_EQ(reported(static_cast<Error>(number)), "KIVO: ") << number;
  }
}

// The blanks on both sides of the missing name stay, so two stand together.
TEST(ReportError, EmptyName) {
  EXPECT_EQ(reported(ERR_OPEN),
            test::err_text(test::sjis("ファイル ") + test::sjis(" がオープンできません") + "\r\n"));
}

}  // namespace
}  // namespace kivo
