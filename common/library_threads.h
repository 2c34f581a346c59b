#pragma once
// The image library's own loops follow the thread setting, so that a tool given one thread by a
// batch runs on one core, not on every core of the machine.

namespace corolane {

/// Sets the image library's thread count from the thread setting when it asks for one; gives back
/// the count in force.
int followThreadSetting();

}  // namespace corolane
