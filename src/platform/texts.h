#pragma once
// Every Japanese text of the system, in one place, written as UTF-8 and handed
// out as code page 932 bytes (converted once, on first use).

#include <string>
#include <string_view>

namespace ver4 {

// The code page 932 bytes of a UTF-8 literal of this file. Aborts the program
// when the literal has no code page 932 form (a fault of this file, found by the
// tests that use every text).
const std::string& Cp932Text(std::u8string_view utf8_literal);

namespace texts {

// The window and the conversion command.
inline constexpr std::u8string_view kAppTitle = u8"旧Ｖｅｒ -> Ｖｅｒ４ （個別）変換プログラム";
inline constexpr std::u8string_view kDriveName =
    u8"規定値のドライブ名が正しくありません。ドライブ名は１文字のアルファベットと \":\" "
    u8"でなければいけません。  例 \"C:\", \"D:\"...";
inline constexpr std::u8string_view kPathInvalid = u8"指定されたパスは正しくありません。";
inline constexpr std::u8string_view kNoFinalYen = u8"最後のﾃﾞｨﾚｸﾄﾘに「￥」は要りません。";
inline constexpr std::u8string_view kNoData = u8"データがありません。";
inline constexpr std::u8string_view kAlreadyConverted = u8"既に変換済み見です。";
inline constexpr std::u8string_view kCreateFolder =
    u8"ディレクトリがありません。新規作成しますか？";
inline constexpr std::u8string_view kConverting = u8"只今変換中！　しばらくお待ちください。";
inline constexpr std::u8string_view kCompleted = u8"変換が正常に終了しました。";
inline constexpr std::u8string_view kNoDozozi = u8" DOZOZI の設定がありません.";

// Data texts of the converters.
inline constexpr std::u8string_view kAnd = u8"と";
inline constexpr std::u8string_view kAlternation = u8"の互層";

// Failures of our own (refusals and failures that the old program did not report).
// Each is followed by the path or name concerned where one is named.
inline constexpr std::u8string_view kSameFolder =
    u8"変換先のフォルダが変換元のフォルダと同じです。別のフォルダを指定してください。";
inline constexpr std::u8string_view kCaseClash =
    u8"変換元のフォルダに、英字の大文字・小文字だけが違う同名のファイルがあります: ";
inline constexpr std::u8string_view kCannotRead = u8"ファイルを読み込めません: ";
inline constexpr std::u8string_view kCannotWrite = u8"ファイルを書き込めません: ";
inline constexpr std::u8string_view kCannotCopy = u8"ファイルをコピーできません: ";
inline constexpr std::u8string_view kCannotDelete = u8"ファイルを削除できません: ";
inline constexpr std::u8string_view kCannotRename = u8"ファイルの名前を変更できません: ";
inline constexpr std::u8string_view kCannotCreateFolder = u8"フォルダを作成できません: ";
inline constexpr std::u8string_view kNotAFolder = u8"フォルダではなくファイルです: ";
inline constexpr std::u8string_view kNoSuchDrive = u8"ドライブがありません: ";
inline constexpr std::u8string_view kDriveNotReady = u8"ドライブの準備ができていません: ";
inline constexpr std::u8string_view kMissingTable = u8"コード表がありません: ";

// The platform layer: drive map, path resolution and file services.
inline constexpr std::u8string_view kBadDriveFlag =
    u8"ドライブの割り当てが正しくありません（L:=フォルダ の形で指定してください）: ";
inline constexpr std::u8string_view kBadDriveMapLine =
    u8"ドライブ割り当てファイルの行が正しくありません: ";
inline constexpr std::u8string_view kLineNumberBefore = u8" （";
inline constexpr std::u8string_view kLineNumberAfter = u8"行目）";
inline constexpr std::u8string_view kNameClash =
    u8"英字の大文字・小文字だけが違う同名のファイルまたはフォルダがあります: ";
inline constexpr std::u8string_view kNameClashAnd = u8" と ";
inline constexpr std::u8string_view kFolderMissing = u8"フォルダがありません: ";
inline constexpr std::u8string_view kFileMissing = u8"ファイルがありません: ";
inline constexpr std::u8string_view kCannotLock = u8"フォルダを使用中にできません: ";
inline constexpr std::u8string_view kDiskFull = u8" （ディスクの空きが足りません）";

}  // namespace texts
}  // namespace ver4
