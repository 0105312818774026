#pragma once
// When the memory load starts an automatic clean: a threshold, and a cool-down
// that doubles while the load stays high, so a load no clean can lower never
// turns into a clean loop. Fed with the figures the window already samples;
// time comes from the caller (seconds, any steady origin).
#include <array>
#include <cstdint>

inline constexpr int kThresholdOff = 0;
inline constexpr std::array<int, 6> kThresholdChoices = {70, 75, 80, 85, 90, 95};
// Points below the threshold the load has to fall to count as "low again".
inline constexpr int kThresholdHysteresis = 5;

inline constexpr int64_t kDefaultCoolDownSeconds = 5 * 60;
inline constexpr int64_t kMinCoolDownSeconds = 60;
inline constexpr int64_t kMaxCoolDownSeconds = 60 * 60;

// A stored threshold: Off, a choice of the menu, or any other percentage
// 1..99 written into the INI by hand (the menu then checks none); anything
// else is Off.
int ThresholdFromStored(int stored);
// The INI's cool-down in minutes; below 1 minute is 1 minute, above the
// 1-hour ceiling is the ceiling.
int64_t CoolDownSecondsFromMinutes(int64_t minutes);

class CCleanTrigger {
public:
    void SetThreshold(int percent);  // kThresholdOff or 1..99
    int Threshold() const { return threshold_; }
    void SetBaseCoolDown(int64_t seconds);
    int64_t BaseCoolDown() const { return base_; }

    // One sample of the load in percent. True when an automatic clean is to
    // start now; the trigger then counts it as started.
    bool OnSample(int64_t now, int loadPercent);

    // The clean that was due could not start (another clean or pass was
    // running): it is owed again at the next sample.
    // Puts the trigger back as it was before that sample.
    void Retry();
    // The clean it asked for started only now (it was postponed): the
    // cool-down counts from here.
    void StartedAt(int64_t now) { nextAllowed_ = now + coolDown_; }

    // What the next allowed clean has to wait for, from the last clean.
    int64_t CurrentCoolDown() const { return coolDown_; }
    int64_t NextAllowed() const { return nextAllowed_; }

private:
    int threshold_ = kThresholdOff;
    int64_t base_ = kDefaultCoolDownSeconds;
    int64_t coolDown_ = kDefaultCoolDownSeconds;  // the wait after the latest clean
    int64_t nextAllowed_ = 0;
    bool cleaned_ = false;  // a clean ran since the load was last low
    struct Saved {
        int64_t coolDown, nextAllowed;
        bool cleaned;
    } saved_{};
};
