#pragma once
// The pass's blocks, in allocation order, owned: whatever way the pass is
// left (end, cancel, early return, exception), every block still held goes
// back to the host, newest first.
#include <cstddef>
#include <vector>

template <class Host>
class CBlockList {
public:
    explicit CBlockList(Host& host) : m_host(host) { m_blocks.reserve(64); }
    ~CBlockList() { ReleaseAll(); }
    CBlockList(const CBlockList&) = delete;
    CBlockList& operator=(const CBlockList&) = delete;

    // Allocates one more block and keeps it; nullptr when the host refuses.
    void* Allocate(size_t bytes) {
        void* block = m_host.AllocBlock(bytes);
        if (block) {
            try {
                m_blocks.push_back(block);
            } catch (...) {
                m_host.FreeBlock(block);
                throw;
            }
        }
        return block;
    }
    bool Empty() const { return m_blocks.empty(); }
    void* Newest() const { return m_blocks.back(); }
    // Frees the newest block.
    void ReleaseNewest() {
        void* block = m_blocks.back();
        m_blocks.pop_back();
        m_host.FreeBlock(block);
    }
    void ReleaseAll() {
        while (!m_blocks.empty()) ReleaseNewest();
    }
    const std::vector<void*>& Blocks() const { return m_blocks; }

private:
    Host& m_host;
    std::vector<void*> m_blocks;
};
