/*
 * Replaces the operating system behind ICleanSystem with a simulated clock, a count of available
 * memory and a call log. The area calls other than trimming go through one helper that logs,
 * advances the clock, then looks for a scripted outcome; trimming does the same by process id.
 * Because the clock moves only inside these calls and Sleep, tests can compare durations exactly.
 */
#pragma once
// A scripted system for the clean's native tests: every call is recorded in
// order, memory figures and outcomes are set per test.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reclaim/clean_options.h"
#include "reclaim/clean_system.h"

class CFakeCleanSystem : public ICleanSystem {
public:
    // The running count replaces any availPhysBytes a test put in the template, so snapshots
    // before and after a clean differ by what was freed.
    CleanFigures Figures() override {
        calls.push_back("figures");
        CleanFigures f = figures;
        f.availPhysBytes = avail;
        return f;
    }
    // Reading memory or the clock is not logged, so expected call lists can leave it out.
    uint64_t AvailableBytes() override { return avail; }
    double NowMs() override { return now; }
    void Sleep(uint32_t ms) override {
        calls.push_back("sleep " + std::to_string(ms));
        now += ms;
    }
    bool Elevated() override { return elevated; }

    SysOutcome SetMemoryList(MemoryListCommand c) override {
        return Call("memlist " + std::to_string(static_cast<int>(c)));
    }
    SysOutcome FlushSystemFileCache() override { return Call("filecache"); }
    SysOutcome CombinePhysicalMemory() override { return Call("combine"); }
    SysOutcome ReconcileRegistry() override { return Call("registry"); }
    std::vector<char16_t> FixedVolumes() override { return volumes; }
    SysOutcome FlushVolume(char16_t letter) override { return Call(std::string("volume ") + static_cast<char>(letter)); }

    bool ListProcesses(std::vector<uint32_t>& ids, uint32_t& error) override {
        calls.push_back("list");
        if (listError) {
            error = listError;
            return false;
        }
        ids = processes;
        return true;
    }
    uint32_t ForegroundProcessId() override { return foreground; }
    uint32_t OwnProcessId() override { return 4242; }
    TrimOutcome TrimProcess(uint32_t id, const std::vector<std::u16string>& excluded) override {
        calls.push_back("trim " + std::to_string(id));
        // Time is charged before the outcome is known: an excluded or unopenable process costs
        // trimMs too, but frees nothing.
        now += trimMs;
        auto name = names.find(id);
        if (name != names.end())
            for (const std::u16string& e : excluded)
                if (SameFileName(name->second, e)) return TrimOutcome::Excluded;
        if (unopenable.count(id)) return TrimOutcome::NotOpened;
        avail += freedPerTrim;
        return TrimOutcome::Trimmed;
    }

    // Each named call: its outcome (default success), its duration and the
    // memory it frees.
    SysOutcome Call(const std::string& name) {
        calls.push_back(name);
        now += callMs;
        auto it = outcomes.find(name);
        // A scripted outcome, even a successful one, returns before memory is added.
        if (it != outcomes.end()) return it->second;
        avail += freedPerCall;
        return SysOutcome::Nt(0);
    }

    std::vector<std::string> calls;
    // Keys must match the logged name exactly, argument included, such as "memlist 4" or "volume
    // D".
    std::map<std::string, SysOutcome> outcomes;
    CleanFigures figures;
    uint64_t avail = 1000ull << 20;
    double now = 100;
    double callMs = 2;
    double trimMs = 0.5;
    uint64_t freedPerCall = 10ull << 20;
    uint64_t freedPerTrim = 1ull << 20;
    bool elevated = true;
    std::vector<char16_t> volumes;
    std::vector<uint32_t> processes;
    std::map<uint32_t, std::u16string> names;
    std::set<uint32_t> unopenable;
    uint32_t foreground = 0;
    uint32_t listError = 0;
};
