#pragma once
// Every file the tools write is replaced whole: the bytes go to a new file beside the target, each
// write and the flush to the disk are checked, and one rename puts it in place. So a full disk or a
// crash leaves the earlier file as it was, and a symbolic link at the target's name is replaced by
// the new file instead of being written through (its target stays untouched).

#include <filesystem>
#include <string>
#include <string_view>

namespace corolane {

/// Writes `bytes` as the file `target`. Empty when written; otherwise the reason (the system's
/// message), and `target` is left as it was, with no temporary file behind. The new file gets the
/// usual permissions (0666 less the umask), not those of the file it replaces.
std::string replaceFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace corolane
