/*
 * Performs one memory trim from start to end on the calling thread and writes the report while it
 * works. CReport turns texts and figures into log appends and paces them with short sleeps, while
 * the run itself goes to the system interface for the real work. Two snapshots frame that work,
 * and the megabytes available in each decide the verdict. A failed process list or a refused purge
 * does not end the run: it still reaches the second snapshot and the verdict.
 */
#include "engine/working_set_run.h"

namespace {

constexpr char16_t kSeparator[] = u"============================================";

// Keeps references only, so the system and the log must outlive the report object.
class CReport {
public:
    CReport(IWorkingSetSystem& sys, ILogSink& log, TextSource text) : m_sys(sys), m_log(log), m_text(text) {}

    void Append(std::u16string_view t) { m_log.Append(t); }
    void Text(int id) { m_log.Append(m_text(id)); }
    void NewLine() { m_log.Append(u"\r\n"); }
    void Number(int32_t n) { m_log.Append(SignedDecimal(n)); }

    // The figures of the very snapshot the verdict compares.
    void StatusBlock(int titleId, const PhysMemSnapshot& s) {
        Text(titleId);
        NewLine();
        Figure(kTextTotal, s.TotalMB, true);
        Figure(kTextAvailable, s.AvailMB, true);
        Figure(kTextUtilization, s.UtilizationPercent, false);
    }

    // 50 dots in the rhythm of the thread's generator.
    void ProgressRow() {
        for (int i = 0; i < 50; ++i) {
            Append(u".");
            // On average one dot in three is followed by a pause; with a non-negative generator it
            // lasts 10 to 39 ms, because the remainder is 0 to 29. A pause draws from the
            // generator a second time.
            if (m_sys.Rand() % 3 == 0) m_sys.Sleep(10 + m_sys.Rand() % 30);
        }
    }

private:
    void Figure(int labelId, uint32_t value, bool megabytes) {
        Text(labelId);
        Append(u": ");
        // The original prints these figures with "%d".
        Number(static_cast<int32_t>(value));
        if (megabytes) {
            Append(u" ");
            Text(kTextMB);
        } else {
            Append(u"%");
        }
        NewLine();
        m_sys.Sleep(10);
    }

    IWorkingSetSystem& m_sys;
    ILogSink& m_log;
    TextSource m_text;
};

void TrimAllProcesses(IWorkingSetSystem& sys) {
    uint32_t ids[kMaxTrimmedProcesses] = {};
    uint32_t bytes = 0;
    if (!sys.ListProcesses(ids, sizeof ids, &bytes)) return;
    uint32_t n = bytes / sizeof ids[0];
    // The byte count comes from outside, so it is clamped before it indexes the array: 4096 bytes
    // make 1024 ids, and a larger count must not read past the end.
    if (n > kMaxTrimmedProcesses) n = kMaxTrimmedProcesses;
    for (uint32_t i = 0; i < n; ++i)
        if (ids[i] != 0) sys.TrimProcess(ids[i]);
}

}  // namespace

std::u16string_view ReportSeparator() { return kSeparator; }

std::u16string VerdictText(uint32_t beforeMB, uint32_t afterMB, TextSource text) {
    if (afterMB > beforeMB) {
        std::u16string t = text(kTextOptimizationSuccessful);
        t += u" (+";
        // The unsigned subtraction cannot wrap, since this branch has after > before: 4000 and
        // 4650 give "(+650 MB".
        t += SignedDecimal(static_cast<int32_t>(afterMB - beforeMB));
        t += u" MB ";
        t += text(kTextFree);
        t += u")";
        return t;
    }
    return text(kTextNoSignificantChange);
}

void RunWorkingSetOptimization(IWorkingSetSystem& sys, ILogSink& log, TextSource text) {
    CReport r(sys, log, text);
    r.Append(kSeparator);
    r.NewLine();
    const PhysMemSnapshot before = sys.Snapshot();
    r.StatusBlock(kTextStatusBefore, before);
    r.NewLine();
    const uint32_t beforeMB = before.AvailMB;

    r.Text(kTextOptimizingWorkingSets);
    r.NewLine();
    sys.EmptyOwnWorkingSet();
    TrimAllProcesses(sys);

    r.Text(kTextEmptyStandbyCache);
    r.Append(u"  ");
    const StandbyPurge purge = sys.PurgeStandbyList();
    sys.Sleep(10);
    r.ProgressRow();
    sys.Sleep(1000);
    // The row must not read as if the cache had been emptied.
    if (purge != StandbyPurge::Purged) {
        r.Append(u" (");
        r.Text(purge == StandbyPurge::NotPermitted ? kTextStandbyNotPermitted : kTextStandbyNotAvailable);
        r.Append(u")");
    }
    r.NewLine();

    sys.EnableQuotaPrivilege();
    sys.TrimOwnWorkingSetSize();

    r.Text(kTextWaitingForSystem);
    r.Append(u"  ");
    sys.Sleep(10);
    r.ProgressRow();
    sys.Sleep(1000);
    r.NewLine();
    // Together with the two waits above, at least 2010 ms pass between the last trim and the
    // second snapshot, the dots' pauses not counted.
    sys.Sleep(1000);

    const PhysMemSnapshot after = sys.Snapshot();
    const uint32_t afterMB = after.AvailMB;
    r.StatusBlock(kTextStatusAfter, after);
    r.NewLine();
    r.Append(kSeparator);
    r.NewLine();

    r.Append(VerdictText(beforeMB, afterMB, text));
    r.NewLine();
    r.Append(kSeparator);
    r.NewLine();
    r.NewLine();
}
