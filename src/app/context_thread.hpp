#pragma once
// Running a job on a thread with a stack of a given size, joined at once.

#include <cstddef>
#include <functional>
#include <string>

namespace vaskor {

inline constexpr std::size_t kContextStackSize = 8U * 1024U * 1024U;

// Runs `job` on a new thread named `name` with `stack_size` bytes of stack
// and waits for it. Answers the system's error text when the thread cannot
// be started, else an empty text.
std::string run_on_thread_with_stack(const std::string& name, std::size_t stack_size,
                                     const std::function<void()>& job);

}  // namespace vaskor
