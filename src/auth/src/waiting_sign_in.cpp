/*
 * Tracks the one waiting sign-in listener through a weak pointer, so it is not kept alive. begin()
 * replaces the earlier listener and cancel() cancels it; each listener call happens after the
 * mutex is released.
 */
#include "auth/waiting_sign_in.hpp"

#include "auth/callback_listener.hpp"

namespace vaskor::auth {

void WaitingSignIn::begin(const std::shared_ptr<SignInListener>& listener) {
    std::shared_ptr<SignInListener> earlier;
    {
        std::lock_guard lock(mutex_);
        earlier = waiting_.lock();
        waiting_ = listener;
    }
    // A listener whose wait has already ended takes no notice.
    if (earlier) earlier->replace();
}

void WaitingSignIn::cancel() {
    std::shared_ptr<SignInListener> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting = waiting_.lock();
        waiting_.reset();
    }
    if (waiting) waiting->cancel();
}

}  // namespace vaskor::auth
