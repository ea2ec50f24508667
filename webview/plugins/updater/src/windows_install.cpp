/*
 * Turns a configured install mode and a downloaded installer into a command line and starts it on
 * Windows. parse_windows_install_mode reads the setting. windows_installer_command uses msiexec
 * for .msi files and otherwise runs the setup program itself. run_windows_installer quotes and
 * joins the arguments and launches the process without waiting for it. On other systems, only a
 * stub that throws is built.
 */
#include "updater/windows_install.hpp"

#include "updater/update_error.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vaskor::updater {

WindowsInstallMode parse_windows_install_mode(const std::string& text) {
    if (text == "passive") return WindowsInstallMode::Passive;
    if (text == "basicUi") return WindowsInstallMode::BasicUi;
    if (text == "quiet") return WindowsInstallMode::Quiet;
    throw UpdateError("unknown Windows install mode \"" + text + "\"");
}

std::vector<std::string> windows_installer_command(const std::filesystem::path& installer,
                                                   WindowsInstallMode mode) {
    // Only ".msi" and ".MSI" count; any other spelling runs as a setup program.
    const bool msi = installer.extension() == ".msi" || installer.extension() == ".MSI";
    if (msi) {
        const char* ui = mode == WindowsInstallMode::Passive   ? "/passive"
                         : mode == WindowsInstallMode::BasicUi ? "/qb"
                                                               : "/quiet";
        // For example, Passive with app.msi gives: msiexec.exe /i app.msi /passive /promptrestart.
        return {"msiexec.exe", "/i", installer.string(), ui, "/promptrestart"};
    }
    // Setup programs take /P for a passive run and /S for a silent one.
    switch (mode) {
        case WindowsInstallMode::Passive:
            return {installer.string(), "/P", "/R"};
        case WindowsInstallMode::Quiet:
            return {installer.string(), "/S", "/R"};
        case WindowsInstallMode::BasicUi:
            break;
    }
    // BasicUi runs the setup program with no switches.
    return {installer.string()};
}

#ifdef _WIN32
namespace {

std::wstring widen(const std::string& text) {
    // The first call asks for the length and the second converts. Empty text gives n = 0 and an
    // empty result.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Quotes one argument the way the C runtime splits command lines.
std::wstring quote(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

void run_windows_installer(const std::filesystem::path& installer, WindowsInstallMode mode) {
    std::wstring line;
    for (const auto& arg : windows_installer_command(installer, mode)) {
        if (!line.empty()) line += L' ';
        line += quote(widen(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may modify its command-line buffer, so it is given line.data() of a writable
    // string.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        throw UpdateError("could not start the installer: error " + std::to_string(GetLastError()));
    }
    // Both handles are closed without waiting, and the installer keeps running on its own.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
#else
void run_windows_installer(const std::filesystem::path&, WindowsInstallMode) {
    throw UpdateError("the Windows installer can only run on Windows");
}
#endif

}  // namespace vaskor::updater
