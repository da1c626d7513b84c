/*
 * Gathers a request from pieces of any size. Take fills the header bytes first, CheckHeader turns
 * them into a body length or refuses them, and later bytes go to one flat body, which TakeRequest
 * cuts into class name, title and data. The state leaves Reading once, for Complete or Invalid,
 * and after that no byte is taken.
 */
#include "platform/linux/window/instance_request.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::size_t RequestReader::Wanted() const
{
    if (state_ != State::Reading)
        return 0;
    if (!headerRead_)
        return sizeof(RequestHeader) - headerBytes_.size();
    return bodyLength_ - body_.size();
}

std::size_t RequestReader::Take(const char* bytes, std::size_t size)
{
    std::size_t taken = 0;
    while (taken < size && state_ == State::Reading) {
        const std::size_t part = std::min(Wanted(), size - taken);
        // Grown as bytes come, never beyond what the header announced.
        if (headerRead_ && body_.size() + part > body_.capacity())
            body_.reserve(std::min(bodyLength_, std::max(2 * body_.capacity(), body_.size() + part)));
        if (headerRead_)
            body_.insert(body_.end(), bytes + taken, bytes + taken + part);
        else
            headerBytes_.append(bytes + taken, part);
        taken += part;
        if (!headerRead_ && headerBytes_.size() == sizeof(RequestHeader))
            CheckHeader();
        // Tested right after the header too: with all lengths 0 there is no body, and Wanted()
        // would give 0 while still Reading, so the loop would never end.
        if (headerRead_ && state_ == State::Reading && body_.size() == bodyLength_)
            state_ = State::Complete;
    }
    return taken;
}

void RequestReader::CheckHeader()
{
    std::memcpy(&header_, headerBytes_.data(), sizeof header_);
    headerBytes_.clear();
    headerBytes_.shrink_to_fit();
    headerRead_ = true;
    const bool titled = header_.titleLength != kNoTitle;
    if (header_.mark != kRequestMark || header_.classLength > kLongestName ||
        (titled && header_.titleLength > kLongestName) || header_.dataLength > kLargestData) {
        state_ = State::Invalid;
        return;
    }
    // Summed only after each length passed its bound, so at most 1024 + 1024 + 4194304 bytes;
    // kNoTitle is a marker and adds 0.
    bodyLength_ = std::size_t {header_.classLength} + (titled ? header_.titleLength : 0) + header_.dataLength;
}

// To be called once: the state stays Complete although the body is given up.
InstanceRequest RequestReader::TakeRequest()
{
    InstanceRequest request;
    if (state_ != State::Complete)
        return request;
    request.message = header_.message;
    request.tag = header_.tag;
    const char* at = body_.data();
    request.className.assign(at, header_.classLength);
    at += header_.classLength;
    if (header_.titleLength != kNoTitle) {
        request.title.emplace(at, header_.titleLength);
        at += header_.titleLength;
    }
    const char* end = body_.data() + body_.size();
    request.data.assign(at, end);
    // Swapped, since clear() would keep the capacity that Held() counts.
    std::vector<char>().swap(body_);
    return request;
}

} // namespace platform
