// Named numbers of the string table texts that code refers to. The numbers are the
// program's identifiers and never change; the texts are in resources/strings.tsv.
#pragma once

namespace StrId {
inline constexpr int DecompressFailed = 122;     // 解凍に失敗しました。
inline constexpr int DiskFull = 123;             // これ以上書き込めません。
inline constexpr int FileWriteFailed = 124;      // ファイルへの書き込みに失敗しました。
inline constexpr int CompressFailed = 125;       // 圧縮に失敗しました。
inline constexpr int TooManyAttachments = 126;   // これ以上は添付できません。
inline constexpr int StoreInvalid = 142;         // 日記データが正しくありません。
inline constexpr int FileNameTooLong = 163;      // ファイル名が長すぎます。
inline constexpr int EmptyFile = 164;            // 空のファイルは添付できません。
inline constexpr int FileTooLarge = 165;         // 20Mバイト以上のファイルは添付できません。
inline constexpr int FileReadFailed = 166;       // ファイルの読み込みに失敗しました。
inline constexpr int StoreWriteFailed = 167;     // ファイルの書き込みに失敗しました。
inline constexpr int OutOfMemory = 196;          // メモリ不足です。
inline constexpr int StoreTooLarge = 226;        // 日記データが大きすぎます。\n保存に失敗しました。
inline constexpr int AttachmentBroken = 229;     // 添付ファイルが壊れている可能性があります。
inline constexpr int FileOpenFailed = 255;       // ファイル「%s」の読み込みに失敗しました。
inline constexpr int NotAFile = 256;             // 「%s」はファイルではありません。\n添付に失敗しました。
inline constexpr int ThumbnailMemory = 257;      // メモリ不足のため、一部のサムネイルが表示できません。
inline constexpr int PathTooLong = 296;          // 日付：%s\nファイル名：%s\nパス名が長すぎます。
}  // namespace StrId
