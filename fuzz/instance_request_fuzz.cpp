// libFuzzer target for the instance socket's requests: the input after its
// first byte is the bytes a sender sends, handed to the reader in pieces
// whose sizes the first byte sets.  The reader must take no byte beyond
// the request, hold no more than it announced, and give back a whole
// request exactly as it was sent; the window's count of the names in it
// must be what taking them apart finds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/single_instance.h"
#include "platform/linux/window/instance_request.h"

namespace {

using platform::RequestReader;

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "odelix_instance_request_fuzz: invariant violated: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + input[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(input + 1);
    const std::size_t length = size - 1;
    constexpr std::size_t kMostHeld =
        sizeof(platform::RequestHeader) + 2 * platform::kLongestName + platform::kLargestData;

    RequestReader reader;
    std::size_t taken = 0;
    while (taken < length && reader.Current() == RequestReader::State::Reading) {
        const std::size_t wanted = reader.Wanted();
        Require(wanted > 0, "a reading request wants no bytes");
        const std::size_t offered = std::min(piece, length - taken);
        const std::size_t took = reader.Take(bytes + taken, offered);
        Require(took >= std::min(offered, wanted) && took <= offered, "took other than what was offered and wanted");
        Require(took == offered || reader.Current() != RequestReader::State::Reading, "left bytes it still wants");
        taken += took;
        Require(reader.Held() <= std::max(taken, sizeof(platform::RequestHeader)) * 2 && reader.Held() <= kMostHeld,
                "holds more than it was given");
    }
    if (reader.Current() != RequestReader::State::Reading)
        Require(reader.Wanted() == 0 && reader.Take(bytes, length) == 0, "takes bytes after its end");
    if (reader.Current() != RequestReader::State::Complete)
        return 0;

    platform::RequestHeader header;
    Require(taken >= sizeof header, "complete before its header");
    std::memcpy(&header, bytes, sizeof header);
    const platform::InstanceRequest request = reader.TakeRequest();
    Require(reader.Held() == 0, "holds bytes after the request was taken");
    Require(header.mark == platform::kRequestMark && request.message == header.message && request.tag == header.tag,
            "header fields changed");
    Require(request.title.has_value() == (header.titleLength != platform::kNoTitle), "title present or not");
    std::string again(bytes, sizeof header);
    again += request.className + request.title.value_or("") + std::string(request.data.begin(), request.data.end());
    Require(again == std::string(bytes, taken), "the request is not what was sent");
    Require(request.className.size() == header.classLength && request.data.size() == header.dataLength,
            "lengths differ from the header's");

    const COPYDATASTRUCT copy {kHandedFilesTag, static_cast<DWORD>(request.data.size()),
                               const_cast<char*>(request.data.data())};
    const auto names = SplitHandedNames(copy);
    Require(names.has_value() && names->size() == CountHandedNames(request.data.data(), request.data.size()),
            "the names counted are not the names found");
    return 0;
}
