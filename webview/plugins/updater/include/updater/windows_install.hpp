#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vaskor::updater {

// How the Windows installer shows itself: "passive" (progress only, no
// questions), "basicUi" (the installer's basic interface) or "quiet" (nothing).
enum class WindowsInstallMode { Passive, BasicUi, Quiet };

// Reads the `installMode` setting; throws UpdateError for another text.
WindowsInstallMode parse_windows_install_mode(const std::string& text);

// The command line that runs a downloaded installer in the given mode: an
// ".msi" package through msiexec, any other file as a setup program.
std::vector<std::string> windows_installer_command(const std::filesystem::path& installer,
                                                   WindowsInstallMode mode);

// Starts the installer and does not wait for it; the program is expected to
// exit so that the installer can replace it. Only available on Windows; throws
// UpdateError elsewhere and when the installer cannot be started.
void run_windows_installer(const std::filesystem::path& installer, WindowsInstallMode mode);

}  // namespace vaskor::updater
