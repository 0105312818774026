/*
 * Names the numbers by which the one-shot modes ask the language archive for their texts. The
 * texts are looked up at run time, so a number changed here without the archive shows another text
 * or none, and the compiler does not notice.
 */
#pragma once
// Numbers of the one-shot modes' texts in the language archive.
inline constexpr int kTxtUsage = 640;
inline constexpr int kTxtUsageClean = 641;
inline constexpr int kTxtUsageAreas = 642;
inline constexpr int kTxtUsageJson = 643;
inline constexpr int kTxtUsageReport = 644;
inline constexpr int kTxtUsageRebound = 645;
inline constexpr int kTxtUsageIni = 646;
inline constexpr int kTxtUsageHelp = 647;
inline constexpr int kTxtAreasHeading = 648;
inline constexpr int kTxtAreaDefault = 649;
inline constexpr int kTxtAreaNeedsAdmin = 650;
inline constexpr int kTxtExitCodes = 651;
inline constexpr int kTxtExitDone = 652;
inline constexpr int kTxtExitPartly = 653;
inline constexpr int kTxtExitBadArgs = 654;
inline constexpr int kTxtExitFailure = 655;
inline constexpr int kTxtUnknownOption = 656;
inline constexpr int kTxtUnknownArea = 657;
inline constexpr int kTxtEmptyAreaList = 658;
inline constexpr int kTxtBadReportPath = 659;
// Serves two cases: a report path refused before the run starts, and a file that could not be
// written after it.
inline constexpr int kTxtReportNotWritten = 660;
inline constexpr int kTxtTwoCommands = 661;
// The sequence jumps here: 662 to 666 have no name in this list.
inline constexpr int kTxtCleanFailed = 667;
// The memory test's.
inline constexpr int kTxtBadMemTestValue = 563;
inline constexpr int kTxtUsageMemTest = 564;
inline constexpr int kTxtUsageMemTestSet = 565;
inline constexpr int kTxtUsageMemTestPasses = 566;
inline constexpr int kTxtUsageMemTestStop = 567;
inline constexpr int kTxtMemTestExitCodes = 568;
inline constexpr int kTxtMemTestExit1 = 569;
inline constexpr int kTxtMemTestExit2 = 570;
inline constexpr int kTxtMemTestExit4 = 571;
