#pragma once
// One persisted integer option of the product section. Global objects are
// built before start-up with their key and default; owners load and store
// them explicitly.
#include <windows.h>

#include <atomic>

class CSetting {
public:
    static constexpr int kMaxKey = 63;

    CSetting(const wchar_t* key, int def);
    CSetting(const CSetting&) = delete;
    CSetting& operator=(const CSetting&) = delete;

    int Value() const { return m_value.load(std::memory_order_relaxed); }
    void Set(int v) { m_value.store(v, std::memory_order_relaxed); }
    const wchar_t* Key() const { return m_key; }

    // value = INI value of the key, the current value as default.
    void Load();
    // Stores and writes the combo's selection when it differs from the value;
    // returns true when it wrote.
    bool StoreComboSelection(HWND combo);
    // The same decision for a selection already read.
    bool StoreSelection(int selection);

private:
    // Read by the pass worker, written on the GUI thread.
    std::atomic<int> m_value;
    wchar_t m_key[kMaxKey + 1];
};

// The product section's options.
namespace Settings {
extern CSetting by_theme;
extern CSetting m_zoom;
extern CSetting m_test_lops;
}  // namespace Settings
