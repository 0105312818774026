#include "engine/fill_verify_pass.h"

#include <algorithm>

#include "engine/speed_meter.h"
#include "engine/sweep.h"

CFillVerifyPass::CFillVerifyPass(IPassHost& host, IPassView& view, TextSource text, PassConfig config)
    : m_host(host),
      m_view(view),
      m_text(text),
      m_config(config),
      m_blockWords(config.blockBytes / sizeof(uint32_t)),
      m_sliceWords(std::max<size_t>(config.sliceBytes / sizeof(uint32_t), 1)) {}

IPassView& CFillVerifyPass::View() {
    // While paused nothing changes on screen.
    m_host.WaitWhilePaused();
    return m_view;
}

void CFillVerifyPass::RunPass() {
    View().EnableTabs(false);
    View().ShowPauseButton(true);
    View().SetPauseButtonText(m_text(kTextPause));
    m_host.ScheduleNextPass();
    FillVerifyPass();
    View().ShowPauseButton(false);
    View().SetPauseButtonText(m_text(kTextPause));
    View().EnableTabs(true);
}

void CFillVerifyPass::UpdateLoadProgress(MemStatus& status) {
    m_host.QueryMemStatus(status);
    int v = PhysicalLoadPerMille(status);
    View().AddMemorySample(v);
    View().SetProgress(v);
}

namespace {
// One ascending sweep over a block, cut into slices so that a pause takes
// hold promptly.
template <class Fn>
void ForEachSlice(IPassHost& host, size_t words, size_t sliceWords, Fn&& fn) {
    for (size_t done = 0; done < words; done += sliceWords) {
        host.WaitWhilePaused();
        fn(done, std::min(sliceWords, words - done));
    }
}
}  // namespace

void CFillVerifyPass::WriteBlock(uint32_t* words) {
    const uint32_t pattern = PatternWord(m_patternByte);
    ForEachSlice(m_host, m_blockWords, m_sliceWords,
                 [&](size_t at, size_t n) { WriteSweep(words + at, n, pattern); });
}

uint64_t CFillVerifyPass::VerifyBlock(const uint32_t* words) {
    const uint32_t pattern = PatternWord(m_patternByte);
    uint64_t bad = 0;
    ForEachSlice(m_host, m_blockWords, m_sliceWords,
                 [&](size_t at, size_t n) { bad += VerifySweep(words + at, n, pattern); });
    return bad;
}

void CFillVerifyPass::ReleaseAll() {
    while (!m_blocks.empty()) {
        m_host.FreeBlock(m_blocks.back());
        m_blocks.pop_back();
    }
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
    m_blocks.reserve(64);

    bool cancelled = false;
    for (void* block = m_host.AllocBlock(m_config.blockBytes); block;
         block = m_host.AllocBlock(m_config.blockBytes)) {
        m_blocks.push_back(block);
        writeMeter.Reset();
        writeMeter.Start(m_host.TickMs());
        WriteBlock(static_cast<uint32_t*>(block));
        if (m_host.CancelRequested()) {
            cancelled = true;
            break;
        }
        writeMeter.Add(blockBytes, m_host.TickMs());
        View().SetStatusText(std::u16string(m_text(kTextWrite)) + u" " + writeMeter.Text());
        MemStatus status;
        UpdateLoadProgress(status);
        // Tested after the block, so even a machine short of one block's
        // worth writes one.
        if (static_cast<int64_t>(AvailableBytes(status)) <= m_config.stopAvailableBytes) break;
    }

    if (!cancelled) {
        m_host.AfterFill(m_blocks);
        while (!m_blocks.empty() && !m_host.CancelRequested()) {
            void* block = m_blocks.back();
            readMeter.Start(m_host.TickMs());
            m_badWords += VerifyBlock(static_cast<const uint32_t*>(block));
            readMeter.Add(blockBytes, m_host.TickMs());
            View().SetStatusText(std::u16string(m_text(kTextRead)) + u": " + readMeter.Text());
            MemStatus status;
            UpdateLoadProgress(status);
            m_host.FreeBlock(block);
            m_blocks.pop_back();
        }
    }
    ReleaseAll();

    View().SetLogText(u"");
    m_host.StartWorkingSetRun(m_view.RunLog());
    View().SetProgress(1000);
    View().SetStartButtonText(m_text(kTextStartOptimization));
    View().SetStatusText(std::u16string(m_text(kTextBadBytes)) + u":" + m_host.FormatCount(m_badWords));
    if (m_host.CancelRequested()) View().SetStatusText(m_text(kTextOptimizationCanceled));
}
