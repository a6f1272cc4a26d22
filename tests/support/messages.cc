/*
 * Builds the exact standard error bytes that tests expect for each message. The functions pass
 * fixed UTF-8 text and a variable value to `message`, which converts the text to Shift-JIS unless
 * told otherwise and adds the prefix and line end. The value goes in unconverted, so callers give
 * it in the bytes they expect to see.
 */
#include "support/messages.h"

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test::msg {

namespace {

// `before`, `value` and `after` (the first and last in UTF-8) as one message.
std::string message(std::string_view before, std::string_view value = {},
                    std::string_view after = {}, Shown shown = Shown::ShiftJis) {
  // The line end is spelled out as err_text would produce it from CR LF, so both branches end in
  // the same bytes.
  if (shown == Shown::Utf8)
    return concat(std::string_view("KIVO: "), before, value, after, "\r\r\n");
  return err_text(concat(sjis(before), value, sjis(after), std::string_view("\r\n")));
}

}  // namespace

std::string bad_stdin() { return message("標準入力が不適当です"); }

std::string cannot_open(std::string_view name, Shown shown) {
  return message("ファイル ", name, " がオープンできません", shown);
}

std::string too_many_files() { return message("ファイルの数が多すぎます"); }

std::string too_many_records() { return message("レコードの数が多すぎます"); }

std::string out_of_memory() { return message("メモリ不足です"); }

std::string bad_tag_line() { return message("不適切な行が見つかりました"); }

std::string unpaired_line_end(std::string_view name, unsigned long line, bool mend) {
  std::string m = message("ファイル ", name, " の " + std::to_string(line) + " 行目の行末が CR LF ではありません");
  // The hint is a second full message with its own "KIVO: " prefix and line end.
  if (mend) m += message("行末は kivoconv --mend-line-ends で CR LF に直せます");
  return m;
}

std::string overwrite_failed(std::string_view name) {
  return message("ファイル ", name, " の上書きに失敗しました");
}

std::string other_version(std::string_view name, std::string_view kept) {
  // `name` is part of the leading text here and is converted with it, so it must be UTF-8; `kept`
  // is inserted as it stands.
  return message(concat(std::string_view("ファイル "), name, std::string_view(" の別の版が ")),
                 kept, " にあります");
}

std::string bad_charset(std::string_view value, Shown shown) {
  return message("KIVO_CHARSET=", value, " は使えません(sjis, utf-8, auto)", shown);
}

std::string guess_under_overwrite(std::string_view value, Shown shown) {
  return message("引数 ", value,
                 " を -o で使うには KIVO_CHARSET=utf-8 か KIVO_CHARSET=sjis を指定してください",
                 shown);
}

std::string unconvertible_line(std::string_view name, unsigned long line, Shown shown) {
  // The whole line is passed as leading text, so `name` is given in UTF-8 for either `shown`,
  // unlike in `cannot_open`.
  return message(concat(std::string_view("ファイル "), name, std::string_view(" の "),
                        std::to_string(line), std::string_view(" 行目を変換できません")),
                 {}, {}, shown);
}

std::string pipe_not_utf8(std::string_view name, unsigned long line, Shown shown) {
  // As above, `name` is converted together with the text around it.
  return message(concat(std::string_view("ファイル "), name, std::string_view(" の "),
                        std::to_string(line),
                        std::string_view(" 行目は UTF-8 ではありません(KIVO_CHARSET=utf-8 では"
                                         "パイプは UTF-8 です。Shift-JIS のファイルは引数か < "
                                         "で与えてください)")),
                 {}, {}, shown);
}

std::string cannot_convert(std::string_view value, Shown shown) {
  return message("引数 ", value, " を変換できません", shown);
}

}  // namespace kivo::test::msg
