// One request on the instance socket, read as its bytes come: a header,
// the class name, the title and the data.  The reader holds no more than
// the bytes it was given and refuses a header that announces more than the
// bounds below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kRequestMark = 0x314C444F; // "ODL1"
inline constexpr std::uint32_t kNoTitle = 0xFFFFFFFF;
inline constexpr std::uint32_t kLongestName = 1024;
// The most data one request carries.
inline constexpr std::uint32_t kLargestData = 4u << 20;

struct RequestHeader {
    std::uint32_t mark = kRequestMark;
    std::uint32_t message = 0;
    std::uint64_t tag = 0;
    std::uint32_t classLength = 0;
    std::uint32_t titleLength = kNoTitle;
    std::uint32_t dataLength = 0;
    std::uint32_t reserved = 0;
};

struct InstanceRequest {
    std::uint32_t message = 0;
    std::uint64_t tag = 0;
    std::string className;
    std::optional<std::string> title;
    std::vector<char> data;
};

class RequestReader {
public:
    enum class State { Reading, Complete, Invalid };

    State Current() const { return state_; }
    // How many more bytes the request surely has: the rest of the header,
    // then of what it announced; 0 once complete or invalid.
    std::size_t Wanted() const;
    // Takes up to `size` bytes, none beyond the request's end; returns how
    // many.  Fewer than `size` only when it is complete or invalid.
    std::size_t Take(const char* bytes, std::size_t size);
    // The bytes held so far.
    std::size_t Held() const { return headerBytes_.size() + body_.capacity(); }
    // The request, once complete; the reader holds nothing after.
    InstanceRequest TakeRequest();

private:
    void CheckHeader();

    State state_ = State::Reading;
    std::string headerBytes_;
    RequestHeader header_;
    bool headerRead_ = false;
    std::size_t bodyLength_ = 0;
    std::vector<char> body_;
};

} // namespace platform
