#pragma once
// The image library's own loops follow the thread setting, so that a tool given one thread by a
// batch runs on one core, not on every core of the machine.

namespace corolane {

/// Caps the image library's threads at the count `setting` (the value of the thread variable) asks
/// for when it is a positive integer; gives back the count in force.
int followThreadSetting(const char* setting);

}  // namespace corolane
