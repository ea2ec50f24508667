/*
 * Exposes the updater to web pages as the "updater" plug-in with four commands. check runs
 * Updater::check on a worker and stores the Update it finds under a numeric rid, which is returned
 * with the offer. download, install and download_and_install look the update up by rid, mark it
 * busy and run on the same two-thread pool. A downloaded VerifiedPackage stays in the pending
 * entry until an install takes it out. mutex_ guards the rid counter, the map and each entry's
 * package and busy flag, and stopping_ lets the destructor end a running download.
 */
#include "updater/updater_plugin.hpp"

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <map>
#include <mutex>
#include <optional>

#include "plugins/args.hpp"
#include "updater/log.hpp"
#include "updater/update_error.hpp"
#include "updater/updater.hpp"
#include "webview/channel.hpp"

namespace fs = std::filesystem;

namespace vaskor::updater {
namespace {

// With two workers, a download can run while another command still gets a thread.
constexpr std::size_t kWorkers = 2;

// The page's extra headers: an object of texts, or absent.
std::optional<HttpHeaders> read_headers(webview::plugins::Args& args) {
    HttpHeaders headers;
    const auto* raw = args.raw({"headers"});
    // An absent headers argument gives an empty list, not nullopt. nullopt means args.fail was
    // called, so the caller must check args.ok() before using the value.
    if (raw == nullptr) return headers;
    if (!raw->is_object()) {
        args.fail("headers", "invalid type: expected a map of header names to texts");
        return std::nullopt;
    }
    for (const auto& [name, value] : raw->items()) {
        if (!value.is_string()) {
            args.fail("headers", "invalid type: expected a map of header names to texts");
            return std::nullopt;
        }
        headers.emplace_back(name, value.get<std::string>());
    }
    return headers;
}

fs::path executable_folder() {
    std::error_code ec;
    // Reads the /proc/self/exe link; on any error the result is an empty path.
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

class UpdaterPlugin final : public webview::Plugin {
  public:
    explicit UpdaterPlugin(UpdaterPluginOptions options) : options_(std::move(options)) {}
    // Stops a running download at its next chunk and waits for the commands
    // still running; they refer to this plug-in.
    ~UpdaterPlugin() override {
        stopping_ = true;
        // join waits for queued and running tasks, which capture this and use its members.
        pool_.join();
    }

    std::string name() const override { return "updater"; }

    webview::Status initialize(const webview::AppHandle& app,
                               const nlohmann::json& settings) override {
        // With null settings, updater_ stays empty and initialization still succeeds.
        if (settings.is_null()) return std::nullopt;  // commands answer "not configured"
        try {
            const auto& version = app.context().package.version;
            // install_dir falls back to the folder holding the running executable when the options
            // give none.
            UpdaterEnvironment environment{
                version,
                "",
                "",
                options_.install_dir.empty() ? executable_folder() : options_.install_dir,
                options_.download_dir,
                "VaskorClient/" + version,
            };
            // The hook holds a copy of app, so it can exit the program with status 0 after a
            // Windows installer has started.
            environment.exit_for_installer = [app] { app.exit(0); };
            // Settings errors become the initialize error, so updater_ is set only when the
            // settings parse.
            updater_ = std::make_shared<const Updater>(UpdaterSettings::from_json(settings),
                                                       std::move(environment));
        } catch (const UpdateError& e) {
            return webview::Error{e.what()};
        }
        return std::nullopt;
    }

    void invoke(std::string_view command, webview::Invocation inv) override {
        const std::string full = "plugin:updater|" + std::string(command);
        // Unknown commands are refused before the configured check, so they get the same answer
        // whether or not the updater is set up.
        if (command != "check" && command != "download" && command != "install" &&
            command != "download_and_install") {
            inv.responder.reject(webview::unknown_plugin_command_text("updater", command));
            return;
        }
        if (!updater_) {
            inv.responder.reject("the updater is not configured");
            return;
        }
        webview::plugins::Args args(inv.args, full);
        if (command == "check") {
            check(args, inv);
        } else {
            take_update(args, std::string(command), inv);
        }
    }

  private:
    // One offered update. package holds a download not yet installed, and busy is true while a
    // worker downloads or installs it.
    struct Pending {
        Update update;
        std::optional<VerifiedPackage> package;  // guarded by the plug-in's mutex
        bool busy = false;                       // guarded by the plug-in's mutex
    };

    // `args` reads `inv.args`.
    void check(webview::plugins::Args& args, const webview::Invocation& inv) {
        auto headers = read_headers(args);
        if (!args.ok()) {
            inv.responder.reject(args.error());
            return;
        }
        // headers is dereferenced only after args.ok() has confirmed that read_headers succeeded.
        run(inv.responder, [this, headers = std::move(*headers)]() -> nlohmann::json {
            auto update = updater_->check(headers);
            if (!update) return nullptr;
            auto offer = update->offer_json();
            std::lock_guard lock(mutex_);
            // Each found update gets a fresh rid, starting at 1, and the offer carries it so the
            // page can name the update later. Entries stay in pending_ until they are installed.
            const auto rid = next_rid_++;
            pending_[rid] =
                std::make_shared<Pending>(Pending{std::move(*update), std::nullopt, false});
            offer["rid"] = rid;
            return offer;
        });
    }

    // download, install and download_and_install: one update, by its rid.
    void take_update(webview::plugins::Args& args, const std::string& command,
                     const webview::Invocation& inv) {
        // When Args reports an error, the command is rejected before anything is looked up.
        const auto rid = args.integer({"rid"});
        if (!args.ok()) {
            inv.responder.reject(args.error());
            return;
        }
        // download is true for download and download_and_install; install is true for install and
        // download_and_install.
        const bool download = command != "install";
        const bool install = command != "download";
        // The channel comes from the onEvent argument, and progress is sent only when one is
        // given.
        const auto channel =
            webview::Channel::from_arg(inv.app, inv.window_label, inv.args, "onEvent");

        std::shared_ptr<Pending> pending;
        std::optional<VerifiedPackage> package;
        {
            std::lock_guard lock(mutex_);
            // A negative rid converts to a very large unsigned value and finds no entry, since
            // rids count up from 1.
            const auto it = pending_.find(static_cast<std::uint64_t>(*rid));
            if (it == pending_.end()) {
                inv.responder.reject("no update with the id " + std::to_string(*rid));
                return;
            }
            pending = it->second;
            // busy stops two commands from working on one update at once.
            if (pending->busy) {
                inv.responder.reject("the update is already being downloaded or installed");
                return;
            }
            // install on its own takes the stored package out of the entry, so a second install of
            // the same download finds none.
            if (!download) {
                if (!pending->package) {
                    inv.responder.reject("the update has not been downloaded");
                    return;
                }
                package = std::move(pending->package);
                pending->package.reset();
            }
            // Set under the same lock as the checks above. Release in the worker clears it on
            // every exit, normal or thrown.
            pending->busy = true;
        }

        const auto key = static_cast<std::uint64_t>(*rid);
        // pending is a shared_ptr copy, so the entry stays alive after pending_.erase below, while
        // Release still uses it.
        run(inv.responder,
            [this, pending, key, channel, download, install,
             package = std::make_shared<std::optional<VerifiedPackage>>(
                 std::move(package))]() -> nlohmann::json {
                struct Release {
                    UpdaterPlugin* self;
                    Pending* pending;
                    ~Release() {
                        std::lock_guard lock(self->mutex_);
                        pending->busy = false;
                    }
                } release{this, pending.get()};
                if (download) {
                    *package = updater_->download(pending->update, [&](const DownloadEvent& event) {
                        // Checked on every download event. Throwing here ends Updater::download,
                        // and the package it was building is destroyed, which removes its folder.
                        if (stopping_) {
                            throw UpdateError("the download stopped: the program is ending");
                        }
                        if (channel) channel->send(event.to_json());
                    });
                }
                // download on its own stores the verified package for a later install.
                if (!install) {
                    std::lock_guard lock(mutex_);
                    pending->package = std::move(*package);
                    return nullptr;
                }
                // The package is moved into install. If install throws, the entry holds no
                // package, so a later install is rejected until the update is downloaded again.
                updater_->install(std::move(**package));
                std::lock_guard lock(mutex_);
                // Only a completed install removes the update from pending_.
                pending_.erase(key);
                return nullptr;
            });
    }

    // Runs `work` on a worker and answers its value or its error text.
    template <class Work>
    void run(const webview::Responder& responder, Work work) {
        // responder and work are captured by value, so the task outlives this call. Any
        // std::exception becomes a rejection carrying its text.
        boost::asio::post(pool_, [responder, work = std::move(work)]() mutable {
            try {
                responder.resolve(work());
            } catch (const std::exception& e) {
                updater_log()->warn("update command failed: {}", e.what());
                responder.reject(e.what());
            }
        });
    }

    UpdaterPluginOptions options_;
    std::shared_ptr<const Updater> updater_;
    std::mutex mutex_;
    std::uint64_t next_rid_ = 1;
    std::map<std::uint64_t, std::shared_ptr<Pending>> pending_;
    // Read by worker threads without the mutex, hence atomic.
    std::atomic<bool> stopping_{false};
    // Declared last, so it is destroyed first, after the destructor has joined it.
    boost::asio::thread_pool pool_{kWorkers};
};

}  // namespace

std::unique_ptr<webview::Plugin> updater_plugin(UpdaterPluginOptions options) {
    return std::make_unique<UpdaterPlugin>(std::move(options));
}

}  // namespace vaskor::updater
