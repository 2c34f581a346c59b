#pragma once

#include "tool_protocol.h"

// The thread setting (tool_protocol::kThreadsVariable): how many threads a tool may use, for a batch that shares out the cores.

namespace corolane {

inline constexpr const char* kThreadsVariable = tool_protocol::kThreadsVariable;

/// The thread count that `setting` asks for, or 0 when it is no positive integer (null, empty, signs,
/// blanks, trailing characters or an overflow).
int threadsFromSetting(const char* setting);

}  // namespace corolane
