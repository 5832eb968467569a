// The tool's words in Japanese (messages.h), written for a game maker who
// uses Japanese tools: polite, short, the terms of Japanese Windows
// (u8"フォルダー", u8"アーカイブ", u8"エントリ"), and the facts in the order a
// Japanese sentence gives them, not the English one's. The texts are
// UTF-8 literals (u8): the project's narrow literals are code page 932, the
// tool's output is UTF-8.
#include "tools/pak/messages.h"

namespace pak_tool {

namespace {

// Pairs of key and template. The numbers in braces name arguments, not places, so a sentence may
// turn them round: "extract.entry_bad" puts {2} before {1}. Keys ending in _one carry the same
// text as their partners without it, because Japanese nouns do not change with the count; keep the
// two in step. Some texts are pieces that open with their own punctuation, such as "progress.rate"
// and "patch.sorts_ahead". Spaces after labels align columns, a full-width character counting as
// two: in find, アーカイブ takes 10 columns plus a colon and one space, サイズ 6 plus a colon and five, 12
// both times.
const std::vector<CatalogueEntry> kJapanese = {
    // Every command.
    {"common.warning", u8"警告: {1}"},
    {"common.out_of_memory", u8"メモリーが足りません"},
    {"common.unexpected_failure", u8"予期しないエラーが発生しました"},

    {"common.detail", "{1}"},

    // The progress line: "pak: パック中 42% 1.2 GiB / 2.9 GiB、85.3 MiB/秒、
    // 残り 21 秒: NAME".
    {"progress.line", "{1} {2}% {3} / {4}"},
    {"progress.rate", u8"、{1}/秒"},
    {"progress.left", u8"、残り {1}"},
    {"progress.bytes", u8"{1} バイト"},
    {"progress.seconds", u8"{1} 秒"},
    {"progress.minutes", u8"{1} 分 {2} 秒"},
    {"progress.hours", u8"{1} 時間 {2} 分"},
    {"stage.packing", u8"パック中"},
    {"stage.writing_index", u8"インデックスを書き込み中"},
    {"stage.writing_to_disk", u8"ディスクに書き込み中"},
    {"stage.extracting", u8"展開中"},
    {"stage.checking", u8"検査中"},

    // create
    {"create.always_with_version_0", u8"バージョン 0 のアーカイブは圧縮できません。--compress always を使うには --format 1 か 2 を指定してください"},
    {"create.names_from_unreadable", u8"-T の一覧を読めません: {1}"},
    {"create.path_not_relative", u8"{1}（{2}）: PATH には -C DIR からの相対パスを指定してください（その下のファイルがエントリになります）"},
    {"create.bad_exclude", u8"--exclude {1}: このパターンは使えません（{2}）"},
    {"create.missing", u8"{1}: ファイルまたはフォルダーが見つかりません"},
    {"create.dangling_link", u8"{1}: リンク先のないシンボリックリンクです"},
    {"create.dangling_link_left_out", u8"{1}: リンク先のないシンボリックリンクなので、含めません"},
    {"create.not_file_or_directory", u8"{1}: ファイルでもフォルダーでもありません"},
    {"create.bad_name", u8"{1}: この名前は使えません（{2}）"},
    {"create.unsafe_name", u8"{1}: エントリ名にできません（{2}）"},
    {"create.too_large", u8"{1}: {2} バイトあります。2 GiB 以上のエントリはランチャーで開けません"},
    {"create.same_name", u8"{1} と {2} が同じ名前 {3} になってしまいます"},
    {"create.differ_in_case", u8"{1} と {2} は大文字・小文字しか違わないため、ランチャーは先のほうしか開けません"},
    {"create.note.excluded", u8"{1}: 除外しました"},
    {"create.note.link_not_followed", u8"{1}: フォルダーへのリンクなので、たどりません（--follow でリンク先をパックします）"},
    {"create.note.not_file_or_directory", u8"{1}: ファイルでもフォルダーでもないので、含めません"},
    {"create.note.link_back", u8"{1}: パック中のフォルダーに戻るリンクなので、たどりません"},
    {"create.note.empty_directory", u8"{1}: 空のフォルダーはアーカイブに入れられません"},
    {"create.note.output_left_out", u8"{1}: 書き込み中のアーカイブ自身なので、含めません"},
    {"create.nothing_written", u8"何も書き込みませんでした"},
    {"create.no_files", u8"パックするファイルがありません。何も書き込みませんでした"},
    {"create.failed", u8"{1}。何も書き込みませんでした"},
    {"create.entry_failed", u8"{1}: {2}。何も書き込みませんでした"},
    {"create.file_shrank", u8"{1}: パック中にファイルが変更されました（{2} バイトより小さくなりました）。何も書き込みませんでした"},
    {"create.file_grew", u8"{1}: パック中にファイルが変更されました（{2} バイトより大きくなりました）。何も書き込みませんでした"},
    {"create.cannot_write", u8"{1}: 書き込めません（{2}）。何も書き込みませんでした"},
    {"create.out_of_memory", u8"メモリーが足りません。何も書き込みませんでした"},
    {"create.unexpected_failure", u8"予期しないエラーが発生しました。何も書き込みませんでした"},
    {"create.cancelled", u8"キャンセルしました。何も書き込みませんでした"},
    {"create.summary_one", u8"{1}: {2} エントリ、{3} バイト、バージョン {4}"},
    {"create.summary", u8"{1}: {2} エントリ、{3} バイト、バージョン {4}"},

    // list
    {"list.column.size", u8"サイズ"},
    {"list.column.stored", u8"格納サイズ"},
    {"list.column.kind", u8"形式"},
    {"list.column.position", u8"位置"},
    {"list.column.name", u8"名前"},
    {"list.kind.zlib", u8"圧縮"},
    {"list.kind.plain", u8"無圧縮"},
    {"list.problem", "{1}: {2}"},

    // find
    {"find.bad_name", u8"{1}: この名前は使えません（{2}）"},
    {"find.not_a_directory", u8"{1}: フォルダーではありません"},
    {"find.folder_unnamable", u8"{1}: このパスはランチャーからは指定できません（{2}）"},
    {"find.not_found", u8"見つかりません: {1} のどのアーカイブにも、名前が {2} で始まるエントリはありません"},
    {"find.index_does_not_inflate", u8"{1}: インデックスを展開できません。ランチャーはここでエラー「{2}」を出して止まります"},
    {"find.index_unreadable",
     u8"{1}: インデックスのサイズが 0 か、バージョンが不明です。ランチャーはここでメモリー不足のステータス"
     u8"（0xC0000017）で止まります"},
    {"find.entry_too_large", u8"{1}: 見つかったエントリは大きすぎて展開できません"},
    {"find.cannot_read_again", u8"{1}: アーカイブをもう一度読めません（{2}）"},
    {"find.entry_does_not_inflate",
     u8"{1}: 見つかったエントリを展開できません。ランチャーはここでエラー「{2}」を出して止まります"},
    {"find.archive", u8"アーカイブ: {1}"},
    {"find.entry", u8"エントリ:   {1}"},
    {"find.size_compressed", u8"サイズ:     {1} バイト（圧縮して {2} バイトで格納）"},
    {"find.size_plain", u8"サイズ:     {1} バイト（無圧縮で格納）"},

    // extract
    {"common.entry", u8"エントリ {1}「{2}」"},
    {"common.nothing_written", u8"何も書き込みませんでした"},
    {"extract.bad_name", u8"{1}: この名前は使えません（{2}）"},
    {"extract.no_such_entry", u8"{1}: そのようなエントリはありません"},
    {"extract.bad_exclude", u8"--exclude {1}: このパターンは使えません（{2}）"},
    {"extract.note.excluded", u8"{1}: 除外しました"},
    {"extract.note.kept", u8"{1}: ファイルがすでにあるので、そのままにしました"},
    {"extract.refused", u8"{1}は展開できません: {2}"},
    {"extract.data_problem", "{2}: {1}"},
    {"extract.not_a_folder", u8"{1} がすでにありますが、フォルダーではありません（リンクはたどりません）"},
    {"extract.exists_as_folder", u8"{1} が同じ名前のフォルダーとしてすでにあります"},
    {"extract.entry_bad", u8"{2}: {1}。書き出しませんでした"},
    {"extract.cannot_write", u8"{1}: 書き込めません"},
    {"extract.output_part", u8"{2}: {1}。出力にはこのエントリの途中までが含まれています"},
    {"extract.cancelled", u8"キャンセルしました。ここまでに書き出したファイルは残っています"},
    {"clash.file_where_folder", u8"{2}はファイルですが、{3}を書き出すにはそこ（{1}）がフォルダーでなければなりません。{4}"},
    {"clash.one_file", u8"{2}と{3}が同じファイル {1} に書き出されてしまいます。{4}"},
    {"clash.launcher_opens_one", u8"どちらの名前で開いても、ランチャーはエントリ {1} を開きます"},
    {"clash.launcher_opens_each", u8"ランチャーは「{1}」ではエントリ {2} を、「{3}」ではエントリ {4} を開きます"},

    // verify
    {"verify.line", "{1}: {2}"},
    {"verify.line_warning", u8"{1}: 警告: {2}"},
    {"verify.entry_problem", "{1}: {2}"},
    {"verify.data_unreadable", u8"データを読めません（{1}）"},
    {"verify.extract_refuses_entry", u8"{2}: pak extract では展開できません（{1}）"},
    {"verify.extract_refuses", u8"pak extract では展開できません: {1}"},
    {"verify.shadowed", u8"{1}は自分の名前では開けません。ランチャーは先に{2}を開きます"},
    {"verify.problems_one", u8"問題 {1} 件"},
    {"verify.problems", u8"問題 {1} 件"},
    {"verify.warnings_one", u8"警告 {1} 件"},
    {"verify.warnings", u8"警告 {1} 件"},
    {"verify.entries_one", u8"{1} エントリ"},
    {"verify.entries", u8"{1} エントリ"},
    {"verify.ok", u8"正常です（バージョン {1}、{2}）"},
    {"verify.with_warnings", u8"{1}、{2}"},
    {"verify.strict", u8"{1}（--strict のため失敗）"},
    {"verify.plain_one",
     u8"{1} 個のエントリが無圧縮で格納されています。無圧縮のエントリには検査用の値がないため、内容が変わっても"
     u8"検出できません。元のデータと比べるには pak diff DATA {2} を使ってください"},
    {"verify.plain",
     u8"{1} 個のエントリが無圧縮で格納されています。無圧縮のエントリには検査用の値がないため、内容が変わっても"
     u8"検出できません。元のデータと比べるには pak diff DATA {2} を使ってください"},
    {"verify.cancelled", u8"キャンセルしました"},

    // check
    {"check.note", u8"注意: {1}"},
    {"check.entry", u8"{1} のエントリ {2}「{3}」"},
    {"check.entry_damaged_index", u8"{1} のエントリ「{2}」（壊れたインデックスから読んだもの）"},
    {"check.archive_problem", "{1}: {2}"},
    {"check.entry_problem", "{2}: {1}"},
    {"check.unordered",
     u8"{1} と {2}: 大文字・小文字しか違わない名前なので、ランチャーがどちらを先に読むかは決まっていません"
     u8"（Windows では両方を置くこともできません）"},
    {"check.lookup_fails", u8"{1} を読もうとすると、ランチャーは {2} で失敗します: {3}"},
    {"check.lookup_fails_in_an_archive", u8"{1} を読もうとすると、ランチャーはアーカイブで失敗します: {2}"},
    {"check.loose_folder", u8"{1} を読もうとすると、ランチャーは同じ名前のフォルダーを見つけて開けずに失敗します"},
    {"check.other_request",
     u8"{2}は自分の名前では読まれません。ランチャーは要求された名前の \"\\\\\" を \"\\\" と読むため、この名前では"
     u8" {1} を探します"},
    {"check.never_served", u8"{1}は読まれることがありません。先に {2}が見つかります"},
    {"check.source.loose_file", u8"ファイル"},
    {"check.source.loose_folder", u8"フォルダー（失敗）"},
    {"check.source.lookup_fails", u8"検索が失敗"},
    {"check.source.nothing", u8"なし"},
    {"check.reason.earlier_archive", u8"代わりに {1}が読まれます（前のアーカイブ）"},
    {"check.reason.loose_file", u8"代わりにフォルダー内のファイル {1} が読まれます"},
    {"check.reason.earlier_entry", u8"代わりに {1}が読まれます（インデックスの前にある同じ名前）"},
    {"check.reason.longer_name", u8"代わりに {1}が読まれます（名前がこのエントリの名前で始まっています）"},
    {"check.reason.loose_folder", u8"ゲームフォルダーに同じ名前のフォルダーがあり、ランチャーは開けずに失敗します"},
    {"check.reason.lookup_fails", u8"その前にランチャーの検索が失敗します: {1}"},
    {"check.reason.not_reached", u8"ランチャーの検索は壊れたインデックスを読むため、ここまで届きません"},
    {"check.reason.other_request", u8"この名前で要求すると、ランチャーは {1} を探し、{2}を返します"},
    {"check.reason.other_request_loose", u8"この名前で要求すると、ランチャーは {1} を探し、ファイル {2} を返します"},
    {"check.reason.other_request_nothing", u8"この名前で要求すると、ランチャーは {1} を探し、何も返しません"},
    {"check.heading.archives", u8"アーカイブ（ランチャーが探す順、{1} 個）:"},
    {"check.heading.served", u8"ランチャーが読む名前と読み込み元（{1} 個）:"},
    {"check.heading.unserved", u8"自分の名前では読まれないエントリ（{1} 個）:"},
    {"check.heading.problems", u8"問題（{1} 件）:"},
    {"check.archive_facts", u8"（バージョン {1}、{2}）"},
    {"check.archive_facts_damaged", u8"（バージョン {1}、{2}、破損）"},
    {"check.served_by_entry", u8"（エントリ {1}）"},
    {"check.unserved_line", "{1}: {2}"},
    {"check.summary", u8"{1}、{2}、{3}、{4}、{5}"},
    {"check.entries_one", u8"{1} エントリ"},
    {"check.entries", u8"{1} エントリ"},
    {"check.archives_one", u8"アーカイブ {1} 個"},
    {"check.archives", u8"アーカイブ {1} 個"},
    {"check.loose_files_one", u8"ファイル {1} 個"},
    {"check.loose_files", u8"ファイル {1} 個"},
    {"check.names_served_one", u8"読まれる名前 {1} 個"},
    {"check.names_served", u8"読まれる名前 {1} 個"},
    {"check.unserved_one", u8"自分の名前で読まれないエントリ {1} 個"},
    {"check.unserved", u8"自分の名前で読まれないエントリ {1} 個"},
    {"check.problems_one", u8"問題 {1} 件"},
    {"check.problems", u8"問題 {1} 件"},

    // diff
    {"diff.lookup_fails", u8"{1}: {2} を読もうとすると、ランチャーは失敗します: {3}"},
    {"diff.loose_folder", u8"{1}: {2} を読もうとすると、ランチャーは同じ名前のフォルダーを見つけて開けずに失敗します"},
    {"diff.missing", u8"{1}: ファイルまたはフォルダーが見つかりません"},
    {"diff.dangling_link", u8"{1}: リンク先のないシンボリックリンクです"},
    {"diff.not_archive_or_folder", u8"{1}: アーカイブでもフォルダーでもありません"},
    {"diff.added", u8"追加      {1}"},
    {"diff.removed", u8"削除      {1}"},
    {"diff.case", u8"大小文字  {1} -> {2}"},
    {"diff.changed", u8"変更      {1}"},
    {"diff.summary", u8"追加 {1}、削除 {2}、変更 {3}、大文字・小文字だけの変更 {4}"},

    // patch
    {"patch.no_path", u8"新しいデータの PATH がありません。ファイルかフォルダーを指定するか（-C DIR .）、-T FILE で一覧を渡してください"},
    {"patch.not_pak", u8"{1}: ランチャーが読むのは *.pak という名前のアーカイブだけです"},
    {"patch.mend_folder",
     u8"壊れたアーカイブのあるフォルダーでは、ランチャーの返すものが予測できません（'pak check {1}' で確かめられます）。"
     u8"先にフォルダーを直してください"},
    {"patch.mend_replaced",
     u8"パッチは {1} を置き換えますが、壊れたアーカイブが返すものはランチャー次第です。直すか、パッチに別の名前を付けて"
     u8"ください"},
    {"patch.replaces",
     u8"ゲームフォルダーの {1} はパッチと同じ名前です。パッチはそれを置き換えるので、そのアーカイブだけが返すものも"
     u8"パッチに引き継ぎます"},
    {"patch.sorts_after_proposal",
     u8"{1} は {3} を持つ {2} より後に並んでしまいます。たとえば {4} という名前にしてください"},
    {"patch.sorts_after",
     u8"{1} は {3} を持つ {2} より後に並んでしまいます。{2} より前に並ぶ名前を付けてください"},
    {"patch.not_below", u8"{1}: {2} の下にありません"},
    {"patch.line.new", u8"新規      {1}"},
    {"patch.line.changed", u8"変更      {1}"},
    {"patch.line.carried", u8"引き継ぎ  {1}"},
    {"patch.carried_from_replaced",
     u8"  （変更なし。パッチが置き換える {1} が返しており、ほかに同じものを返すアーカイブがありません）"},
    {"patch.carried_for_longer", u8"  （変更なし。含めないとパッチの {1} が代わりに返されてしまいます）"},
    {"patch.summary", u8"{1}: 新規 {2}、変更 {3}、引き継ぎ {4}、変更なし {5}"},
    {"patch.sorts_ahead", u8"。{1} より前に並びます"},
    {"patch.not_in_new_data_one",
     u8"フォルダーのアーカイブが返す名前のうち {1} 個は新しいデータにありません。パッチでは削除できません"},
    {"patch.not_in_new_data",
     u8"フォルダーのアーカイブが返す名前のうち {1} 個は新しいデータにありません。パッチでは削除できません"},
    {"patch.nothing_differs", u8"フォルダーが返すものと違うものがないので、パッチは作りませんでした"},
    {"patch.replaced_stays", u8"。{1} はそのままです"},
    {"patch.dry_run", u8"試行のみ: 何も書き込みませんでした"},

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

// Hands out a reference to the one table, which is built during static initialisation and lives
// until the program ends, so a caller may keep the reference and need not copy the texts. The
// table's construction is ordered only against other objects of this source file; code that runs
// while another file's globals are being built must therefore not call this.
const std::vector<CatalogueEntry>& japaneseCatalogue() { return kJapanese; }

}  // namespace pak_tool
