#include "platform/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp932.h"

namespace ver4 {
namespace {

// Every text of texts.h. A text added there belongs here too: Cp932Text
// aborts on a text that has no code page 932 form.
const std::u8string_view kAllTexts[] = {
    texts::kAppTitle,
    texts::kDriveName,
    texts::kPathInvalid,
    texts::kNoFinalYen,
    texts::kNoData,
    texts::kAlreadyConverted,
    texts::kCreateFolder,
    texts::kConverting,
    texts::kCompleted,
    texts::kNoDozozi,
    texts::kAnd,
    texts::kAlternation,
    texts::kSameFolder,
    texts::kCaseClash,
    texts::kCannotRead,
    texts::kCannotWrite,
    texts::kCannotCopy,
    texts::kCannotDelete,
    texts::kCannotRename,
    texts::kCannotCreateFolder,
    texts::kNotAFolder,
    texts::kNoSuchDrive,
    texts::kDriveNotReady,
    texts::kMissingTable,
    texts::kBadDriveFlag,
    texts::kBadDriveMapLine,
    texts::kLineNumberBefore,
    texts::kLineNumberAfter,
    texts::kNameClash,
    texts::kNameClashAnd,
    texts::kFolderMissing,
    texts::kFileMissing,
    texts::kCannotLock,
    texts::kDiskFull,
    texts::kReasonAccessDenied,
    texts::kReasonReadOnly,
    texts::kReasonNotFound,
    texts::kReasonIsAFolder,
    texts::kReasonNotAFolder,
    texts::kReasonLinkLoop,
    texts::kReasonIoError,
    texts::kReasonInUse,
    texts::kReasonNameTooLong,
    texts::kReasonExists,
    texts::kReasonOther,
    texts::kReasonOtherEnd,
    texts::kCliHelpPictures,
    texts::kLogArgs,
    texts::kBadPatternNumber,
    texts::kBadPaper,
    texts::kBadPictureFile,
    texts::kNoPatternFolderSet,
    texts::kWrotePicture,
    texts::kCannotDraw,
    texts::kNotDrawnMissing,
    texts::kPatternNotFound,
    texts::kPatternAt,
    texts::kHatchOutsideData,
    texts::kHatchCut,
    texts::kHatchBadCount,
    texts::kHatchExtraRecords,
    texts::kHatchOutsideCell,
    texts::kLayerAt,
    texts::kLayerNoCode,
    texts::kLayerUnknownCode,
    texts::kLayerNoPattern,
    texts::kLineNotDrawn,
    texts::kLabelsLeftOut,
    texts::kLabelsSmallScale,
    texts::kFontMissing,
    texts::kSheetHeading,
    texts::kSheetSoilQuality,
    texts::kSheetBaseSoil,
    texts::kSheetAdmixture,
    texts::kSheetNoLines,
    texts::kSheetFaulty,
    texts::kSheetNothing,
    texts::kLogHeading,
    texts::kLogSurvey,
    texts::kLogSite,
    texts::kLogBorehole,
    texts::kLogElevation,
    texts::kLogPeriod,
    texts::kLogCompany,
    texts::kLogScale,
    texts::kLogYear,
    texts::kLogMonth,
    texts::kLogDay,
    texts::kLogTo,
    texts::kColumnScale,
    texts::kColumnDepth,
    texts::kColumnSoil,
    texts::kColumnName,
    texts::kColumnColour,
    texts::kColumnInclusion,
    texts::kColumnRemarks,
    texts::kColumnN,
    texts::kColourAnd,
    texts::kHueBlack,
    texts::kHueWhite,
    texts::kHueGrey,
    texts::kHueBrown,
    texts::kHueTea,
    texts::kHueYellow,
    texts::kHueBlue,
    texts::kHueGreen,
    texts::kHueRed,
    texts::kHuePurple,
    texts::kHueOrange,
    texts::kHueNavy,
    texts::kShadeDark,
    texts::kShadeDeep,
    texts::kShadeLight,
    texts::kShadePale,
};

TEST(Texts, EveryTextHasACodePage932FormThatReadsBack) {
  for (const std::u8string_view text : kAllTexts) {
    const std::string utf8(reinterpret_cast<const char*>(text.data()), text.size());
    const std::string& cp932 = Cp932Text(text);
    EXPECT_FALSE(cp932.empty()) << utf8;
    EXPECT_EQ(Cp932ToUtf8(cp932), utf8);
  }
}

TEST(Texts, ConvertedOnceAndKeptInPlace) {
  const std::string* first = &Cp932Text(texts::kAnd);
  for (const std::u8string_view text : kAllTexts) Cp932Text(text);
  EXPECT_EQ(&Cp932Text(texts::kAnd), first);
}

TEST(Texts, BytesOfTheSystemsOwnTexts) {
  EXPECT_EQ(Cp932Text(texts::kAnd), "\x82\xC6");  // と
  // Half-width katakana stay one byte each; the full-width yen sign is 81 8F.
  const std::string& yen = Cp932Text(texts::kNoFinalYen);
  EXPECT_NE(yen.find("\xC3\xDE\xA8\xDA\xB8\xC4\xD8"), std::string::npos);  // ﾃﾞｨﾚｸﾄﾘ
  EXPECT_NE(yen.find("\x81\x75\x81\x8F\x81\x76"), std::string::npos);      // 「￥」
  EXPECT_EQ(Cp932Text(texts::kNoDozozi).substr(0, 8), " DOZOZI ");
}

}  // namespace
}  // namespace ver4
