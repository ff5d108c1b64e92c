// Numbers of the string-table texts that the old-version migration shows. The numbers are
// the program's identifiers; the texts are in resources/strings.tsv. Texts shared with the
// store (142, 167, 196) are in resources/stringids.h.
#pragma once

namespace MigrationText {
inline constexpr int NoOldData = 105;  // 旧バージョンの日記データが見つかりません。
inline constexpr int RebuildFailed = 131;  // 圧縮が失敗しました。
inline constexpr int WrongPassword = 143;  // パスワードが違います。
inline constexpr int OldDataFound = 149;  // 旧バージョンの日記データ(%s)が見つかりました。\n...
inline constexpr int MigrationFailed = 150;  // 日記データの移行に失敗しました。
inline constexpr int OldDataMissing = 190;  // 旧バージョンデータが見つかりません。
inline constexpr int OldDataPassword =
    204;  // 旧バージョンデータはパスワードで保護されています。\n...
inline constexpr int Cancelled = 217;  // 処理を中止しました。
inline constexpr int KeptAsBackup =
    219;  // 旧バージョンの日記データは\n %s\nとして保存されています。
inline constexpr int Migrating = 221;  // 旧バージョンデータの移行中です
inline constexpr int Migrated = 222;  // 旧バージョンの日記を新バージョンに移行しました。\n
inline constexpr int MigratedWithBackup =
    223;  // 旧バージョンの日記を新バージョンに移行しました。\n...%s...
inline constexpr int CompressingAttachments = 230;  // 添付ファイルの圧縮中です
inline constexpr int ConverterMissing = 269;  // コンバートに必要なDLLが見つかりませんでした。
}  // namespace MigrationText
