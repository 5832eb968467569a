// The tool's words in Japanese (messages.h), written for a game maker who
// uses Japanese tools: polite, short, the terms of Japanese Windows
// ("フォルダー", "アーカイブ", "エントリ"), and the facts in the order a
// Japanese sentence gives them, not the English one's. The texts are
// UTF-8 literals (u8): the project's narrow literals are code page 932, the
// tool's output is UTF-8.
#include "tools/pak/messages.h"

namespace pak_tool {

namespace {

const std::vector<CatalogueEntry> kJapanese = {
    // Every command.
    {"common.warning", u8"警告: {1}"},
    {"common.out_of_memory", u8"メモリーが足りません"},
    {"common.unexpected_failure", u8"予期しないエラーが発生しました"},

    // The command line.
    {"cli.unknown_command", u8"'{1}' というコマンドはありません。使えるコマンド: {2}"},
    {"cli.usage_error", u8"{1}（使い方は '{2}' で表示できます）"},
    {"cli.quiet_and_verbose", u8"-q と -v は同時に指定できません"},
    {"cli.command_needed", u8"コマンドを指定してください: {1}（使い方は 'pak help' で表示できます）"},
    {"cli.bad_language", u8"--lang には en か ja を指定してください（指定された値: '{1}'）"},
    {"cli.bad_format", u8"--format には 0、1、2 のいずれかを指定してください（指定された値: '{1}'）"},
    {"cli.bad_compression", u8"--compress には auto、always、never のいずれかを指定してください（指定された値: '{1}'）"},
    {"cli.bad_level", u8"--level には 0 から 9 までの数値を指定してください（指定された値: '{1}'）"},
    {"cli.output_is_stdout", u8"アーカイブは標準出力には書き出せません。OUT にはファイル名を指定してください"},
    {"cli.no_path", u8"パックするファイルがありません。ファイルかフォルダーを指定するか、-T FILE で一覧を渡してください"},
    {"cli.null_without_list", u8"--null は -T の一覧の区切り方を指定するオプションですが、-T が指定されていません"},
};

}  // namespace

const std::vector<CatalogueEntry>& japaneseCatalogue() { return kJapanese; }

}  // namespace pak_tool
