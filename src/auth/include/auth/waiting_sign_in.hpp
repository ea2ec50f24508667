#pragma once
// The browser sign-in that waits for its callback. The browser sign-ins of
// one program take turns: a new one stops the listener of one still waiting,
// which the user has abandoned with its browser tab unfinished. The abandoned
// sign-in then ends at once, frees its worker and port, and its tab can no
// longer sign anyone in. The user may also cancel the waiting one in the
// program, which ends it the same way.

#include <memory>
#include <mutex>

namespace vaskor::auth {

class SignInListener;

class WaitingSignIn {
  public:
    // Makes `listener` the waiting one and replaces the one that waited.
    void begin(const std::shared_ptr<SignInListener>& listener);

    // Cancels the sign-in that waits, if one does; any thread may call it.
    void cancel();

  private:
    std::mutex mutex_;
    std::weak_ptr<SignInListener> waiting_;
};

}  // namespace vaskor::auth
