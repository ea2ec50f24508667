// Feeds arbitrary request parts to the sign-in listener's request handling,
// arbitrary bodies to the form decoding and arbitrary bytes to the chunked
// body reading.

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "auth/auth_log.hpp"
#include "auth/callback_request.hpp"
#include "auth/percent_codec.hpp"
#include "auth/utf8.hpp"
#include "callback_server.hpp"

namespace {

// Splits the input at NUL bytes into the request's parts.
std::string_view next_part(std::string_view& input) {
    const auto end = input.find('\0');
    const std::string_view part = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return part;
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// The bytes of a connection, handed out a few at a time.
class BytesStream final : public httplib::Stream {
  public:
    explicit BytesStream(std::string_view bytes) : bytes_(bytes) {}
    bool is_readable() const override { return !bytes_.empty(); }
    bool is_writable() const override { return false; }
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = std::min({size, bytes_.size(), std::size_t{7}});
        std::copy_n(bytes_.data(), count, ptr);
        bytes_.remove_prefix(count);
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char*, size_t) override { return -1; }
    void get_remote_ip_and_port(std::string&, int&) const override {}
    void get_local_ip_and_port(std::string&, int&) const override {}
    socket_t socket() const override { return INVALID_SOCKET; }

  private:
    std::string_view bytes_;
};

}  // namespace

// The handler's console lines are not what is being tested.
std::FILE* const kConsole = std::fopen("/dev/null", "w");

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vaskor::auth::auth_log()->set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vaskor::auth;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view whole = input;

    // Form decoding on its own.
    const std::string decoded = decode_form_value(whole);
    check(decoded.size() <= whole.size());
    const std::string encoded = percent_encode(whole);
    check(percent_decode_bytes(encoded) == whole);
    if (auto strict = percent_decode(whole)) check(is_utf8(*strict));

    // A chunked body never yields more data than the bytes that carried it.
    BytesStream stream(whole);
    std::string body;
    read_chunked(stream, body, kMaxCallbackBody);
    check(body.size() <= whole.size() && body.size() <= kMaxCallbackBody);

    // The listener's handling of one request.
    CallbackRequest request;
    request.method = std::string(next_part(input));
    request.target = std::string(next_part(input));
    const std::string_view flags = next_part(input);
    if (!flags.empty() && (flags[0] & 1)) request.content_length = std::string(next_part(input));
    if (!flags.empty() && (flags[0] & 2)) request.transfer_encoding = "chunked";
    const std::string_view state = next_part(input);
    request.body = std::string(input);
    const CallbackReply reply = handle_callback_request(request, state, kConsole);
    check(reply.status == 200 || reply.status == 400 || reply.status == 404);
    check(reply.fields.has_value() == (reply.status == 200));
    if (reply.fields) {
        check(reply.fields->at("state") == state);
        for (const auto& [key, value] : *reply.fields) {
            check(key.size() <= request.body.size() && value.size() <= request.body.size());
        }
    }
    return 0;
}
