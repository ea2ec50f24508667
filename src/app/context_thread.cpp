/*
 * Runs a job on a new pthread with a chosen stack size and joins it at once, so the job and its
 * Job record may live on the caller's stack. Attribute or creation failures answer the system's
 * error text; success answers an empty text.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace vaskor {
namespace {

struct Job {
    std::string name;
    const std::function<void()>* fn;
};

// The system's text for an error number, with the number.
std::string os_error(int rc) {
    return std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")";
}

void* run_job(void* data) {
    auto* job = static_cast<Job*>(data);
    // Thread names are cut to 15 bytes, the longest a pthread name allows.
    pthread_setname_np(pthread_self(), job->name.substr(0, 15).c_str());
    (*job->fn)();
    return nullptr;
}

}  // namespace

std::string run_on_thread_with_stack(const std::string& name, std::size_t stack_size,
                                     const std::function<void()>& job) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return os_error(rc);
    if (int rc = pthread_attr_setstacksize(&attr, stack_size); rc != 0) {
        pthread_attr_destroy(&attr);
        return os_error(rc);
    }
    Job data{name, &job};
    pthread_t thread{};
    const int rc = pthread_create(&thread, &attr, &run_job, &data);
    pthread_attr_destroy(&attr);
    if (rc != 0) return os_error(rc);
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace vaskor
