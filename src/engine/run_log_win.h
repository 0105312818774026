#pragma once
// The run log's appenders. Every append is one unit under the process-wide
// log lock, so lines of two overlapping working-set runs never tear.
#include <windows.h>

#include <string_view>

#include "engine/log_sink.h"

// Appends to an edit control: caret to the end, insert (not undoable),
// scroll to the bottom. No lock; LogAppend takes it.
void EditAppend(HWND edit, std::u16string_view text);

void LogAppend(ILogSink* log, std::u16string_view text);
void LogNewLine(ILogSink* log);
void LogNumber(ILogSink* log, int n);

void LogAppend(HWND edit, std::u16string_view text);
void LogNewLine(HWND edit);
void LogNumber(HWND edit, int n);

// The log pane as a sink, for the pass and the working-set run.
class CEditLogSink : public ILogSink {
public:
    explicit CEditLogSink(HWND edit = nullptr) : m_edit(edit) {}
    void SetWindow(HWND edit) { m_edit = edit; }
    HWND Window() const { return m_edit; }
    void Append(std::u16string_view text) override { EditAppend(m_edit, text); }

private:
    HWND m_edit;
};

// Forwards every append to another sink under the log lock.
class CLockedLogSink : public ILogSink {
public:
    explicit CLockedLogSink(ILogSink& target) : m_target(target) {}
    void Append(std::u16string_view text) override { LogAppend(&m_target, text); }

private:
    ILogSink& m_target;
};
