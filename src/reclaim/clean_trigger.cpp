#include "reclaim/clean_trigger.h"

#include <algorithm>

int ThresholdFromStored(int stored) { return stored >= 1 && stored <= 99 ? stored : kThresholdOff; }

int64_t CoolDownSecondsFromMinutes(int64_t minutes) {
    if (minutes < 1) return kMinCoolDownSeconds;
    if (minutes > kMaxCoolDownSeconds / 60) return kMaxCoolDownSeconds;
    return minutes * 60;
}

void CCleanTrigger::SetThreshold(int percent) {
    const int t = ThresholdFromStored(percent);
    if (t == threshold_) return;
    // A new threshold starts afresh: the user asked for it just now.
    threshold_ = t;
    cleaned_ = false;
    coolDown_ = base_;
    nextAllowed_ = 0;
}

void CCleanTrigger::SetBaseCoolDown(int64_t seconds) {
    base_ = std::clamp(seconds, kMinCoolDownSeconds, kMaxCoolDownSeconds);
    if (!cleaned_) coolDown_ = base_;
}

bool CCleanTrigger::OnSample(int64_t now, int loadPercent) {
    if (threshold_ == kThresholdOff) return false;
    if (loadPercent < threshold_ - kThresholdHysteresis) {
        // Low again: the next high load gets the short cool-down. The wait
        // after the last clean still holds, so a load swinging around the
        // threshold cannot clean more often than the base cool-down.
        cleaned_ = false;
        coolDown_ = base_;
        return false;
    }
    if (loadPercent < threshold_ || now < nextAllowed_) return false;
    // Still high since the last clean: that clean did not help for long, wait longer.
    saved_ = {coolDown_, nextAllowed_, cleaned_};
    if (cleaned_) coolDown_ = std::min(coolDown_ * 2, std::max(kMaxCoolDownSeconds, base_));
    cleaned_ = true;
    nextAllowed_ = now + coolDown_;
    return true;
}

void CCleanTrigger::Retry() {
    coolDown_ = saved_.coolDown;
    nextAllowed_ = saved_.nextAllowed;
    cleaned_ = saved_.cleaned;
}
