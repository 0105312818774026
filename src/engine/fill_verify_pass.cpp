/*
 * Runs one memory pass on the calling thread, with a sweeper's helper threads sharing the work
 * inside each block. Blocks are allocated and written until memory runs short, then verified and
 * freed from the newest back. Up to EndOfCheckPoints, FillVerifyPass reaches the screen through
 * View(), which waits out a pause; after that it uses m_view directly. Cancelling leaves the loops
 * early, and the block list frees what is still held.
 */
#include "engine/fill_verify_pass.h"

#include <algorithm>
#include <thread>

#include "engine/speed_meter.h"
#include "engine/block_sweeper.h"
#include "engine/sweep.h"
#include "engine/sweep_pool.h"

// With 4096-byte pages, a limit of 1000000 pages and a block of 1024000000 bytes (250000 pages), a
// charge of 650000 pages comes to exactly 90 percent and passes; one page more stops the fill.
bool CommitWouldPassStop(const MemStatus& status, uint64_t blockBytes) {
    if (status.CommitLimit == 0 || status.PageSize == 0) return false;
    const uint64_t charge = uint64_t{status.CommitTotal} * status.PageSize + blockBytes;
    const uint64_t limit = uint64_t{status.CommitLimit} * status.PageSize;
    return charge * 100 > limit * kCommitStopPercent;
}

namespace {
unsigned HelpersFor(const PassConfig& config) {
    // A configured count is capped at 16; 0 picks the default from the processor count.
    return config.helperThreads ? std::min(config.helperThreads, 16u)
                                : DefaultHelperCount(std::thread::hardware_concurrency());
}
}  // namespace

CFillVerifyPass::CFillVerifyPass(IPassHost& host, IPassView& view, TextSource text, PassConfig config)
    : m_host(host),
      m_view(view),
      m_text(text),
      m_config(config),
      m_blockWords(config.blockBytes / sizeof(uint32_t)),
      m_sliceWords(std::max<size_t>(config.sliceBytes / sizeof(uint32_t), 1)),
      m_helpers(HelpersFor(config)) {}

IPassView& CFillVerifyPass::View() {
    // While paused nothing changes on screen.
    m_host.WaitWhilePaused();
    return m_view;
}

// Since PausedMs includes a pause under way, this clock stands still while paused and the speeds
// count working time only.
uint32_t CFillVerifyPass::ActiveMs() { return m_host.TickMs() - m_host.PausedMs(); }

void CFillVerifyPass::RunPass() {
    // No pause can be set before its button is there.
    m_view.EnableTabs(false);
    m_view.ShowPauseButton(true);
    m_view.SetPauseButtonText(m_text(kTextPause));
    m_host.StartOfCheckPoints();
    m_host.ScheduleNextPass();
    FillVerifyPass();
    // Past the last check point: these never wait on a pause.
    m_view.ShowPauseButton(false);
    m_view.SetPauseButtonText(m_text(kTextPause));
    m_view.EnableTabs(true);
}

// Hands the snapshot back so that the fill loop tests its stop conditions on the same figures it
// has just shown.
void CFillVerifyPass::UpdateLoadProgress(MemStatus& status) {
    m_host.QueryMemStatus(status);
    int v = PhysicalLoadPerMille(status);
    View().AddMemorySample(v);
    View().SetProgress(v);
}

void CFillVerifyPass::FillVerifyPass() {
    const uint64_t blockBytes = uint64_t{m_blockWords} * sizeof(uint32_t);
    CSpeedMeter writeMeter(m_text), readMeter(m_text);

    View().SetStartButtonText(m_text(kTextCancelOptimization));
    m_badWords = 0;
    readMeter.Reset();
    // The generator starts from the same seed in every thread, so every pass
    // writes the same byte.
    m_patternByte = static_cast<uint8_t>(m_host.Rand() % 255);
    // The remainder of 255 lies in 0..254, so the byte 0xFF is never written.
    const uint32_t pattern = PatternWord(m_patternByte);

    bool cancelled = false;
    {
        // Declared before the sweeper on purpose: destruction runs in reverse, so no helper can
        // still touch a block when it is freed.
        CBlockList<IPassHost> blocks(m_host);
        CBlockSweeper sweeper(m_host, m_helpers, m_blockWords, m_sliceWords);
        for (void* block = blocks.Allocate(m_config.blockBytes); block;
             block = blocks.Allocate(m_config.blockBytes)) {
            // Reset for every block, whereas the read meter is reset once before the pass and
            // carries on from block to block.
            writeMeter.Reset();
            writeMeter.Start(ActiveMs());
            // Write reports only a cancel seen before a slice; the second test catches one that
            // arrived during the last slices.
            if (!sweeper.Write(static_cast<uint32_t*>(block), pattern) || m_host.CancelRequested()) {
                cancelled = true;
                break;
            }
            writeMeter.Add(blockBytes, ActiveMs());
            View().SetStatusText(std::u16string(m_text(kTextWrite)) + u" " + writeMeter.Text());
            MemStatus status;
            UpdateLoadProgress(status);
            // Tested after the block, so even a machine short of one block's
            // worth writes one.
            if (static_cast<int64_t>(AvailableBytes(status)) <= m_config.stopAvailableBytes) break;
            if (CommitWouldPassStop(status, blockBytes)) break;
        }

        if (!cancelled) {
            // When not even the first allocation succeeded the list is empty, the loop below does
            // nothing and the bad count stays 0.
            m_host.AfterFill(blocks.Blocks());
            while (!blocks.Empty() && !m_host.CancelRequested()) {
                readMeter.Start(ActiveMs());
                uint64_t bad = 0;
                // A sweep cut short leaves bad untouched, so m_badWords counts fully verified
                // blocks only.
                if (!sweeper.Verify(static_cast<const uint32_t*>(blocks.Newest()), pattern, bad)) break;
                m_badWords += bad;
                readMeter.Add(blockBytes, ActiveMs());
                View().SetStatusText(std::u16string(m_text(kTextRead)) + u": " + readMeter.Text());
                MemStatus status;
                UpdateLoadProgress(status);
                // Freed after the status query, so the load just shown still includes this block.
                blocks.ReleaseNewest();
            }
        }
        // The helpers end first, then every block still held is freed.
    }
    m_host.EndOfCheckPoints();

    // Cleared before the working-set run receives the log, or its first lines could be wiped.
    m_view.SetLogText(u"");
    m_host.StartWorkingSetRun(m_view.RunLog());
    m_view.SetProgress(1000);
    m_view.SetStartButtonText(m_text(kTextStartOptimization));
    m_view.SetStatusText(std::u16string(m_text(kTextBadBytes)) + u":" + m_host.FormatCount(m_badWords));
    // Replaces the count set just above, so a cancelled pass ends with the cancel text.
    if (m_host.CancelRequested()) m_view.SetStatusText(m_text(kTextOptimizationCanceled));
}
