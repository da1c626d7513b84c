// A file descriptor owned by one object, closed when it goes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

    // Closes the descriptor, if any; errno stays, as it still tells why a
    // caller gave up.
    void Reset()
    {
        const int error = errno;
        if (fd_ >= 0)
            close(std::exchange(fd_, -1));
        errno = error;
    }

    // Closes the descriptor now and tells whether that went well, for a
    // file written: an interrupted close has closed it all the same.
    bool Close()
    {
        if (!Valid())
            return true;
        const int fd = std::exchange(fd_, -1);
        return close(fd) == 0 || errno == EINTR;
    }

    // Hands the descriptor over to the caller, who closes it.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

} // namespace platform
