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
// The UTF-8 bytes of a literal of this file, for the terminal.
inline std::string Utf8Of(std::u8string_view utf8_literal) {
  return std::string(reinterpret_cast<const char*>(utf8_literal.data()), utf8_literal.size());
}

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
// Why a file service failed, after the path of a failure text.
inline constexpr std::u8string_view kReasonAccessDenied = u8" （アクセスが拒否されました）";
inline constexpr std::u8string_view kReasonReadOnly = u8" （書き込みのできない場所です）";
inline constexpr std::u8string_view kReasonNotFound = u8" （見つかりません）";
inline constexpr std::u8string_view kReasonIsAFolder =
    u8" （同じ名前のフォルダなど、ファイルではないものがあります）";
inline constexpr std::u8string_view kReasonNotAFolder =
    u8" （途中にフォルダではないものがあります）";
inline constexpr std::u8string_view kReasonLinkLoop = u8" （シンボリックリンクが循環しています）";
inline constexpr std::u8string_view kReasonIoError = u8" （読み書きの際にエラーが発生しました）";
inline constexpr std::u8string_view kReasonInUse = u8" （使用中です）";
inline constexpr std::u8string_view kReasonNameTooLong = u8" （名前が長すぎます）";
inline constexpr std::u8string_view kReasonExists = u8" （同じ名前のものが既にあります）";
inline constexpr std::u8string_view kReasonOther = u8" （エラー番号 ";
inline constexpr std::u8string_view kReasonOtherEnd = u8"）";

// The conversion command and the command line (run engineer).
inline constexpr std::u8string_view kYes = u8"はい";
inline constexpr std::u8string_view kNo = u8"いいえ";
inline constexpr std::u8string_view kNoByDefault =
    u8"いいえ（端末からの実行ではないため。作成するには --yes を指定してください）";
inline constexpr std::u8string_view kYesNoPrompt = u8" [y/N] ";
inline constexpr std::u8string_view kSetupHint =
    u8"パターンデータフォルダを設定するには: ver4conv setup --pattern-folder フォルダ";
inline constexpr std::u8string_view kUsageError = u8"コマンドラインが正しくありません: ";
inline constexpr std::u8string_view kSeeHelp = u8"使い方は ver4conv --help で表示されます。";
inline constexpr std::u8string_view kNoCommand = u8"コマンド（convert または setup）がありません";
inline constexpr std::u8string_view kUnknownCommand = u8"不明なコマンドです: ";
inline constexpr std::u8string_view kUnknownOption = u8"不明なオプションです: ";
inline constexpr std::u8string_view kOptionNeedsValue = u8"オプションに値がありません: ";
inline constexpr std::u8string_view kYesAndNo = u8"--yes と --no は同時に指定できません";
inline constexpr std::u8string_view kConvertArgs =
    u8"convert には変換元と変換先の2つのフォルダを指定してください";
inline constexpr std::u8string_view kSetupArgs = u8"setup には --pattern-folder の指定が必要です";
inline constexpr std::u8string_view kUnexpectedArgument = u8"余分な引数があります: ";
inline constexpr std::u8string_view kNoDriveForPath =
    u8"ドライブの割り当てに含まれないパスです（--drive "
    u8"かドライブ割り当てファイルで割り当ててください）: ";
inline constexpr std::u8string_view kNoCp932Form = u8"シフトJISで表せない文字を含んでいます: ";
inline constexpr std::u8string_view kNoSystemDir = u8"システムディレクトリを準備できません: ";
inline constexpr std::u8string_view kWroteSetting = u8"設定ファイルを書き込みました: ";
inline constexpr std::u8string_view kSettingUnchanged = u8"設定ファイルは変更していません: ";
inline constexpr std::u8string_view kSystemDirIs = u8"システムディレクトリ: ";

// ver4conv --help.
inline constexpr std::u8string_view kCliHelp =
    u8"旧Ｖｅｒ -> Ｖｅｒ４ （個別）変換プログラム（コマンドライン版）\n"
    u8"\n"
    u8"旧バージョンのボーリング柱状図データフォルダ1つを、バージョン4のファイル構成に\n"
    u8"変換します。変換元フォルダのファイルを変換先フォルダへコピーし、コピーの側だけを\n"
    u8"変換します。変換元フォルダのデータは変更しません。\n"
    u8"\n"
    u8"使い方:\n"
    u8"  ver4conv [--system-dir DIR] [--drive L:=DIR]... convert [--yes | --no] 変換元 変換先\n"
    u8"  ver4conv [--system-dir DIR] [--drive L:=DIR]... setup --pattern-folder DIR\n"
    u8"                                                 [--old-pattern-folder DIR]\n"
    u8"  ver4conv --help\n"
    u8"\n"
    u8"convert  変換を実行します。変換元・変換先は画面の2つのフォルダ欄に入れる文字列と\n"
    u8"         同じく、ドライブ名付きの形で書きます（例 C:\\OLD\\B-1）。\"/\" で始まる\n"
    u8"         文字列はこのコンピュータのパスとみなし、ドライブの割り当てによって\n"
    u8"         ドライブ名付きの形に直します（割り当てのうち最も長く一致するものを使用）。\n"
    u8"         変換先の最後に \"\\\" は付けません（ドライブ直下は C: のように書きます）。\n"
    u8"         シェルではドライブ名付きのパスを '...' で囲んでください（'C:\\OLD\\B-1'）。\n"
    u8"  --yes   「ディレクトリがありません。新規作成しますか？」に「はい」と答えます。\n"
    u8"  --no    同じ質問に「いいえ」と答えます。どちらもない場合、標準入力が端末なら\n"
    u8"          その場で質問し、端末でなければ「いいえ」とします。\n"
    u8"\n"
    u8"setup    システムディレクトリに Dozozi32.ini（--pattern-folder、新しいパターン\n"
    u8"         データフォルダ）と Dozozi.ini（--old-pattern-folder、旧パターンデータ\n"
    u8"         フォルダ）を書き込みます。DIR はドライブ名付きの形か、このコンピュータの\n"
    u8"         パス（相対パスは現在のフォルダから）で、存在するフォルダでなければ\n"
    u8"         なりません。--old-pattern-folder がなければ Dozozi.ini は変更しません。\n"
    u8"\n"
    u8"共通オプション:\n"
    u8"  --system-dir DIR  システムディレクトリ（設定ファイル Dozozi32.ini、Dozozi.ini と\n"
    u8"                    ドライブ割り当てファイル drives.ini の場所）。省略時は環境変数\n"
    u8"                    VER4CONV_SYSTEM_DIR、次に $XDG_CONFIG_HOME/ver4conv、\n"
    u8"                    次に ~/.config/ver4conv を使います。\n"
    u8"  --drive L:=DIR    ドライブ L: をフォルダ DIR に割り当てます（何度でも指定可）。\n"
    u8"                    ドライブ割り当てファイルの指定より優先します。\n"
    u8"\n"
    u8"ドライブの割り当て:\n"
    u8"  データとパターンデータのパスは C:\\DATA\\B-1 のようなドライブ名付きの形で扱います。\n"
    u8"  各ドライブ名はこのコンピュータのフォルダ1つを表します。Z: は、割り当てがなければ\n"
    u8"  \"/\" です。割り当てのないドライブ名は「ドライブがない」ものとして扱います。\n"
    u8"  ファイル名・フォルダ名の英字の大文字・小文字は区別しません。\n"
    u8"\n"
    u8"ドライブ割り当てファイル（システムディレクトリの drives.ini、UTF-8）:\n"
    u8"  1行に1つ、--drive と同じ L:=DIR の形で書きます。DIR は絶対パスか、システム\n"
    u8"  ディレクトリからの相対パスです。文字の前後の空白は無視します。空行と、最初の\n"
    u8"  空白以外の文字が # か ; の行は注釈です。形式の誤りはファイル名と行番号で\n"
    u8"  知らせます。例:\n"
    u8"    # データのドライブ\n"
    u8"    C: = /srv/boring\n"
    u8"    D: = pattern-data\n"
    u8"\n"
    u8"終了コード:\n"
    u8"  0  変換が正常に終了しました（標準出力に「変換が正常に終了しました。」）\n"
    u8"  1  変換を行いませんでした（パスやデータの確認で断ったとき、質問に「いいえ」）\n"
    u8"  2  起動時に終了しました（Dozozi32.ini の設定がないとき、割り当ての誤りなど）\n"
    u8"  3  変換の途中で失敗しました（メッセージにファイル名を示します）\n"
    u8"  64 コマンドラインの誤り\n"
    u8"\n"
    u8"メッセージは標準エラー出力に1行ずつ出します。独自のタイトルを持つメッセージは\n"
    u8"「タイトル: 本文」の形です。\n";

// Pattern data: failures of the pattern-data folder.
inline constexpr std::u8string_view kDamagedPatternFile = u8"パターンファイルが壊れています: ";

// Depth tables (L200.txt, L201.txt): a depth table holding one depth twice,
// followed by the file and, in parentheses, the depth.
inline constexpr std::u8string_view kRepeatedDepth =
    u8"同じ深度のレコードが二つ以上あるため、変換できません: ";

// The main window: captions of its controls and the buttons of its message boxes.
inline constexpr std::u8string_view kLabel1 = u8"変換元フォルダ名：";
inline constexpr std::u8string_view kLabel2 = u8"変換先フォルダ名：";
inline constexpr std::u8string_view kFrame2 = u8"変換元フォルダ選択";
inline constexpr std::u8string_view kFrame1 = u8"変換先フォルダ選択";
inline constexpr std::u8string_view kFrame3 = u8"メッセージ";
inline constexpr std::u8string_view kCommand1 = u8"実  行";
inline constexpr std::u8string_view kCommand2 = u8"終  了";
inline constexpr std::u8string_view kYesButton = u8"はい(&Y)";
inline constexpr std::u8string_view kNoButton = u8"いいえ(&N)";

// Pictures (ver4conv patterns, ver4conv log): the command line, what a drawing
// could not show, and the words drawn on the pattern sheet and the borehole log.
inline constexpr std::u8string_view kCliHelpPictures =
    u8"\n"
    u8"図を描くコマンド:\n"
    u8"  ver4conv [共通オプション] patterns [--folder DIR] [--old] [--number N]...\n"
    u8"                                     [--paper a4|a3] [--out FILE]\n"
    u8"  ver4conv [共通オプション] log フォルダ [--paper a4|a3] [--out FILE]\n"
    u8"\n"
    u8"patterns ハッチパターンの一覧を描きます。パターンデータフォルダ（Dozozi32.ini の設定、\n"
    u8"         または --folder DIR）の KSPAT.DAT と KOPAT.DAT の各パターンを、64×64 のセルの\n"
    u8"         線を 2×2 に並べて描き、番号と、KISHITU.TXT・XKISHITU.TXT に名前があれば\n"
    u8"         そのコードと土質名を添えます。\n"
    u8"  --old        旧パターンデータフォルダ（Dozozi.ini の設定、または --folder DIR）の\n"
    u8"               SIPAT.DAT、KSPAT.DAT、MAPAT.DAT を描きます（名前は SHITU.TXT、\n"
    u8"               KISHITU.TXT、MAJIRI.TXT から）。\n"
    u8"  --number N   番号 N のパターンだけを描きます（何度でも指定可）。\n"
    u8"\n"
    u8"log      変換済みのフォルダのボーリング柱状図を描きます。標尺、X1.txt の地層（パターン\n"
    u8"         コードのハッチと土質名）、X4.txt の混入物、X3.txt の色調と記事、X5.txt の\n"
    u8"         N値のグラフ、titl01.txt～titl03.txt の表題（調査名、ボーリング名、孔口標高、\n"
    u8"         調査期間）。ないファイルの部分は描かずに、そのことを標準エラー出力に出します。\n"
    u8"\n"
    u8"  --out FILE     出力ファイル。拡張子で形式が決まります（.png、.svg、.pdf）。\n"
    u8"                 省略時は現在のフォルダの patterns.png、log.png です。\n"
    u8"  --paper a4|a3  PDF の用紙（省略時 a4、縦）。PDF の柱状図は縮尺 1:100 でページに\n"
    u8"                 分けて描きます。PNG と SVG は1枚の図です。\n"
    u8"  描けなかった部分（ないファイル、壊れたパターン）は標準エラー出力に1行ずつ出します。\n"
    u8"  終了コード: 0 図を書き込みました、1 フォルダがない、3 図を書き込めない、\n"
    u8"  64 コマンドラインの誤り。\n";
inline constexpr std::u8string_view kLogArgs = u8"log には変換済みのフォルダを1つ指定してください";
inline constexpr std::u8string_view kBadPatternNumber = u8"パターン番号が正しくありません: ";
inline constexpr std::u8string_view kBadPaper = u8"用紙は a4 か a3 で指定してください: ";
inline constexpr std::u8string_view kBadPictureFile =
    u8"出力ファイルの拡張子は .png、.svg、.pdf のいずれかにしてください: ";
inline constexpr std::u8string_view kNoPatternFolderSet =
    u8"パターンデータフォルダの設定がありません（--folder で指定するか、ver4conv setup で"
    u8"設定してください）";
inline constexpr std::u8string_view kWrotePicture = u8"図を書き込みました: ";
inline constexpr std::u8string_view kCannotDraw = u8"図を描けません: ";
inline constexpr std::u8string_view kNotDrawnMissing = u8"ファイルがないため描いていません: ";
inline constexpr std::u8string_view kPatternNotFound = u8"パターンがありません: ";
inline constexpr std::u8string_view kPatternAt = u8"パターン ";
inline constexpr std::u8string_view kHatchOutsideData =
    u8": 制御レコードの示すレコードがデータファイルにありません";
inline constexpr std::u8string_view kHatchCut =
    u8": グループの途中でデータが終わっています（そこまでの線を描きました）";
inline constexpr std::u8string_view kHatchBadCount = u8": グループ数または線の数が負です";
inline constexpr std::u8string_view kHatchExtraRecords =
    u8": 最後のグループの後に、使われないレコードがあります";
inline constexpr std::u8string_view kHatchOutsideCell =
    u8": セルから大きく外れた線（-64～128 の外）は描いていません";
inline constexpr std::u8string_view kLayerAt = u8"地層 ";
inline constexpr std::u8string_view kLayerNoCode = u8": パターンコードがありません";
inline constexpr std::u8string_view kLayerUnknownCode =
    u8": パターンコードが KISHITU.TXT にも XKISHITU.TXT にもありません: ";
inline constexpr std::u8string_view kLayerNoPattern =
    u8": パターンコードの示すパターンが KSPAT.DAT にありません: ";
inline constexpr std::u8string_view kLineNotDrawn =
    u8"深度が読めないか、上の行より浅い行は描いていません: ";
inline constexpr std::u8string_view kLabelsLeftOut = u8"重なるため描いていない文字の数: ";
inline constexpr std::u8string_view kLabelsSmallScale =
    u8" （縮尺が小さいため。PDF なら縮尺 1:100 でページに分けて描きます）";
inline constexpr std::u8string_view kFontMissing =
    u8"日本語フォント IPAGothic が見つかりません。次のフォントで描きます: ";

inline constexpr std::u8string_view kSheetHeading = u8"ハッチパターン一覧";
inline constexpr std::u8string_view kSheetSoilQuality = u8"土質";
inline constexpr std::u8string_view kSheetBaseSoil = u8"基本土質";
inline constexpr std::u8string_view kSheetAdmixture = u8"混り";
inline constexpr std::u8string_view kSheetNoLines = u8"（線なし）";
inline constexpr std::u8string_view kSheetFaulty = u8"（データに誤り）";
inline constexpr std::u8string_view kSheetNothing = u8"描くパターンがありません";
inline constexpr std::u8string_view kLogHeading = u8"ボーリング柱状図";
inline constexpr std::u8string_view kLogSurvey = u8"調査名";
inline constexpr std::u8string_view kLogSite = u8"調査位置";
inline constexpr std::u8string_view kLogBorehole = u8"ボーリング名";
inline constexpr std::u8string_view kLogElevation = u8"孔口標高";
inline constexpr std::u8string_view kLogPeriod = u8"調査期間";
inline constexpr std::u8string_view kLogCompany = u8"調査業者名";
inline constexpr std::u8string_view kLogScale = u8"縮尺";
inline constexpr std::u8string_view kLogYear = u8"年";
inline constexpr std::u8string_view kLogMonth = u8"月";
inline constexpr std::u8string_view kLogDay = u8"日";
inline constexpr std::u8string_view kLogTo = u8" ～ ";
inline constexpr std::u8string_view kColumnScale = u8"標尺";
inline constexpr std::u8string_view kColumnDepth = u8"深度";
inline constexpr std::u8string_view kColumnSoil = u8"柱状図";
inline constexpr std::u8string_view kColumnName = u8"土質名";
inline constexpr std::u8string_view kColumnColour = u8"色調";
inline constexpr std::u8string_view kColumnInclusion = u8"混入物";
inline constexpr std::u8string_view kColumnRemarks = u8"記事";
inline constexpr std::u8string_view kColumnN = u8"N値";
inline constexpr std::u8string_view kColourAnd = u8"・";

// Colour words of the colour names of X3.txt: hues, and the words that make
// one darker or lighter.
inline constexpr std::u8string_view kHueBlack = u8"黒";
inline constexpr std::u8string_view kHueWhite = u8"白";
inline constexpr std::u8string_view kHueGrey = u8"灰";
inline constexpr std::u8string_view kHueBrown = u8"褐";
inline constexpr std::u8string_view kHueTea = u8"茶";
inline constexpr std::u8string_view kHueYellow = u8"黄";
inline constexpr std::u8string_view kHueBlue = u8"青";
inline constexpr std::u8string_view kHueGreen = u8"緑";
inline constexpr std::u8string_view kHueRed = u8"赤";
inline constexpr std::u8string_view kHuePurple = u8"紫";
inline constexpr std::u8string_view kHueOrange = u8"橙";
inline constexpr std::u8string_view kHueNavy = u8"紺";
inline constexpr std::u8string_view kShadeDark = u8"暗";
inline constexpr std::u8string_view kShadeDeep = u8"濃";
inline constexpr std::u8string_view kShadeLight = u8"明";
inline constexpr std::u8string_view kShadePale = u8"淡";

}  // namespace texts
}  // namespace ver4
