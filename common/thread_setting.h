#pragma once

#include "tool_protocol.h"

// The thread setting (tool_protocol::kThreadsVariable): how many threads a tool may use, for a batch that shares out the cores.

namespace corolane {

inline constexpr const char* kThreadsVariable = tool_protocol::kThreadsVariable;

/// The threads this machine runs at once (at least 1).
int machineThreads();

/// The thread count that `setting` asks for, at most `limit` (more threads than cores only slow the run,
/// and tens of thousands make the thread pool fail); 0 when it is no positive integer (null, empty, signs,
/// blanks, trailing characters or an overflow).
int threadsFromSetting(const char* setting, int limit = machineThreads());

}  // namespace corolane
