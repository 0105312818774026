#pragma once
// What the run log and the notification say about automatic work, in the
// user's language. Portable: texts come through a TextSource.
#include <cstdint>
#include <string>

#include "engine/text_source.h"
#include "reclaim/busy_state.h"
#include "reclaim/memory_area.h"

enum AutoCleanText : int {
    kTextCleanWhenLoadReaches = 680,
    kTextTriggerOff = 681,
    kTextTrayFigure = 682,
    kTextHotkeyItem = 683,
    kTextNotifyItem = 684,
    kTextTrayTooltip = 685,
    kTextDecimalSeparator = 686,
    kTextTriggerReached = 687,
    kTextHotkeyClean = 688,
    kTextCleanPostponed = 689,
    kTextPassPostponed = 690,
    kTextBusyFullScreen = 691,
    kTextBusyDirect3D = 692,
    kTextBusyPresentation = 693,
    kTextBusyProgram = 694,
    kTextPostponedRuns = 695,
    kTextHotkeyInvalid = 696,
    kTextHotkeyTaken = 697,
    kTextBalloonTitle = 698,
    kTextBalloonFreed = 699,
    kTextBackOff = 700,
    kTextMinutesShort = 701,
    kTextSecondsShort = 22,
};

enum class AutoWork { Clean, Pass };

std::u16string TextOf(TextSource text, int id);
std::u16string Percent(int value);  // "62 %"
// "45 Sek." below a minute, "12 min" from one minute on (rounded up).
std::u16string Duration(TextSource text, int64_t seconds);
// "850 MB" below 1 GB, "1.2 GB" from there on, with the language's separator.
std::u16string Amount(TextSource text, int64_t bytes);

std::u16string BusyText(TextSource text, const BusyReason& reason);
std::u16string TriggerLine(TextSource text, int load, int threshold);
std::u16string BackOffLine(TextSource text, int64_t coolDownSeconds);
std::u16string PostponedLine(TextSource text, AutoWork work, const BusyReason& reason);
std::u16string PostponedRunsLine(TextSource text, int64_t waitedSeconds, const BusyReason& reason);
std::u16string HotkeyCleanLine(TextSource text, std::u16string_view keys);
std::u16string HotkeyInvalidLine(TextSource text, std::u16string_view bad, std::u16string_view used);
std::u16string HotkeyTakenLine(TextSource text, std::u16string_view keys);

// The notification's text: the memory freed in all, and the areas that were
// emptied, by their menu names; areas that were not emptied are left out.
std::u16string BalloonText(TextSource text, const CleanReport& report);
