// The WebAssembly binding: four exports over the reply functions. Built
// only for wasm32 (see wasm/build.sh); addresses and lengths are 32-bit.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "replies.hpp"

extern "C" void __wasm_call_ctors();

// Allocation failure must stop the call: the C library answers null, and
// address 0 is ordinary writable memory in WebAssembly.
void* operator new(std::size_t size) {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) __builtin_trap();
    return memory;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// Buffers of length 0 all share this address and are never freed.
unsigned char empty_buffer;

void initialise_once() {
    static bool done = false;
    if (!done) {
        done = true;
        __wasm_call_ctors();
    }
}

std::uint64_t hand_over(const std::string& reply) {
    auto* buffer = static_cast<unsigned char*>(std::malloc(reply.size()));
    if (buffer == nullptr) __builtin_trap();
    std::memcpy(buffer, reply.data(), reply.size());
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer));
    return (address << 32) | static_cast<std::uint32_t>(reply.size());
}

std::string_view input(const unsigned char* address, std::uint32_t length) {
    return {reinterpret_cast<const char*>(address), length};
}

}  // namespace

extern "C" {

__attribute__((export_name("zarnex_alloc"))) unsigned char* zarnex_alloc(std::uint32_t length) {
    initialise_once();
    if (length == 0) return &empty_buffer;
    auto* buffer = static_cast<unsigned char*>(std::calloc(length, 1));
    if (buffer == nullptr) __builtin_trap();
    return buffer;
}

__attribute__((export_name("zarnex_free"))) void zarnex_free(unsigned char* address,
                                                             std::uint32_t length) {
    if (length == 0 || address == &empty_buffer) return;
    std::free(address);
}

__attribute__((export_name("zarnex_analyse"))) std::uint64_t zarnex_analyse(
    const unsigned char* address, std::uint32_t length, std::uint32_t process_count) {
    initialise_once();
    return hand_over(zarnex::analyse_json(input(address, length), process_count));
}

__attribute__((export_name("zarnex_allocate"))) std::uint64_t zarnex_allocate(
    const unsigned char* address, std::uint32_t length, std::uint32_t process_count) {
    initialise_once();
    return hand_over(zarnex::allocate_json(input(address, length), process_count));
}
}
