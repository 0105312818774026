#pragma once
// The background thread that loads the menu icons once, at start.
#include "framework/worker_thread_win.h"

class CDlgBase;

class CIconLoader final : public CWorkerThread {
public:
    explicit CIconLoader(CDlgBase& dlg) : dlg_(dlg) {}
    ~CIconLoader() override { EndThread(); }
    uint32_t Run() override;

private:
    CDlgBase& dlg_;
};
