#include "safe_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace corolane {

namespace fs = std::filesystem;

namespace {

std::string systemMessage(int error) { return std::error_code(error, std::generic_category()).message(); }

// A name of its own beside the target (a rename never crosses file systems), hidden, unique to this
// process and call: two writers of the same file, in one process or two, never share one.
fs::path temporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    // Short enough that a long target name still leaves room under the 255-byte limit.
    const std::string stem = target.filename().string().substr(0, 200);
    return target.parent_path() /
           ("." + stem + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string replaceFile(const fs::path& target, std::string_view bytes) {
    if (target.filename().empty() || target.filename() == "." || target.filename() == "..") return "not a file name";
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = temporaryBeside(target);
        // O_EXCL: never a file or link that is already there.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return systemMessage(errno);
    }
    if (fd < 0) return systemMessage(EEXIST);

    // A full disk may only show at the flush or the close, so both are checked as the writes are.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        (void)::unlink(tmp.c_str());  // failure ignored on purpose: the reason reported is the write's
        return systemMessage(error);
    }
    return {};
}

}  // namespace corolane
