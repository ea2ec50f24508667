/*
 * Tests UpdaterSettings::from_json, which reads endpoint URLs, a public key text and an optional
 * Windows install mode from JSON. It also tests windows_installer_command, which builds the
 * command line for an .msi package or a setup .exe. Valid settings are checked member by member,
 * with Passive as the default mode, and invalid settings are parameterised with the exact message.
 * The installer cases pair each file kind and mode with the expected argument list.
 */
#include <gtest/gtest.h>

#include "updater/update_error.hpp"
#include "updater/updater.hpp"
#include "updater/windows_install.hpp"

namespace vaskor::updater {
namespace {

TEST(UpdaterSettings, ReadsTheConfiguredForm) {
    // Endpoint texts are kept as written; from_json does not expand placeholders such as
    // {{target}}.
    const auto settings = UpdaterSettings::from_json(
        {{"endpoints", {"https://a.example/{{target}}", "https://b.example/{{arch}}"}},
         {"pubkey", "cHVia2V5"},
         {"windows", {{"installMode", "quiet"}}}});
    EXPECT_EQ(settings.endpoints, (std::vector<std::string>{"https://a.example/{{target}}",
                                                            "https://b.example/{{arch}}"}));
    EXPECT_EQ(settings.pubkey, "cHVia2V5");
    EXPECT_EQ(settings.windows_install_mode, WindowsInstallMode::Quiet);
}

TEST(UpdaterSettings, InstallsPassivelyWhenNoModeIsSet) {
    const auto settings =
        UpdaterSettings::from_json({{"endpoints", {"https://a.example/"}}, {"pubkey", "k"}});
    EXPECT_EQ(settings.windows_install_mode, WindowsInstallMode::Passive);
}

struct BadSettings {
    const char* name;
    nlohmann::json settings;
    const char* message;
};

class InvalidSettings : public ::testing::TestWithParam<BadSettings> {};

TEST_P(InvalidSettings, AreRefusedNamingTheSetting) {
    try {
        UpdaterSettings::from_json(GetParam().settings);
        FAIL() << "accepted";
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// Missing, empty and non-text endpoints share one message, so it does not tell those cases apart.
INSTANTIATE_TEST_SUITE_P(
    Settings, InvalidSettings,
    ::testing::Values(
        BadSettings{"NotAnObject", nlohmann::json::array(),
                    "invalid updater settings: not an object"},
        BadSettings{"NoEndpoints",
                    {{"pubkey", "k"}},
                    "invalid updater settings: `endpoints` must be a list of URLs"},
        BadSettings{"EmptyEndpoints",
                    {{"endpoints", nlohmann::json::array()}, {"pubkey", "k"}},
                    "invalid updater settings: `endpoints` must be a list of URLs"},
        BadSettings{"EndpointNotText",
                    {{"endpoints", {1}}, {"pubkey", "k"}},
                    "invalid updater settings: `endpoints` must be a list of URLs"},
        BadSettings{
            "NoKey", {{"endpoints", {"u"}}}, "invalid updater settings: `pubkey` must be a text"},
        BadSettings{"WindowsNotAnObject",
                    {{"endpoints", {"u"}}, {"pubkey", "k"}, {"windows", "passive"}},
                    "invalid updater settings: `windows` must be an object"},
        BadSettings{"UnknownInstallMode",
                    {{"endpoints", {"u"}}, {"pubkey", "k"}, {"windows", {{"installMode", "loud"}}}},
                    "invalid updater settings: unknown Windows install mode \"loud\""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// command is the full expected argument list, with the program first.
struct InstallerCase {
    const char* file;
    WindowsInstallMode mode;
    std::vector<std::string> command;
};

class WindowsInstaller : public ::testing::TestWithParam<InstallerCase> {};

TEST_P(WindowsInstaller, RunsInTheConfiguredMode) {
    EXPECT_EQ(windows_installer_command(GetParam().file, GetParam().mode), GetParam().command);
}

// For .msi files, msiexec gets /i with the path, then the mode switch, then /promptrestart. Setup
// executables run directly; BasicUi passes them no switches at all.
INSTANTIATE_TEST_SUITE_P(
    Installers, WindowsInstaller,
    ::testing::Values(
        InstallerCase{
            "C:/t/vaskor-client.msi",
            WindowsInstallMode::Passive,
            {"msiexec.exe", "/i", "C:/t/vaskor-client.msi", "/passive", "/promptrestart"}},
        InstallerCase{"C:/t/vaskor-client.msi",
                      WindowsInstallMode::Quiet,
                      {"msiexec.exe", "/i", "C:/t/vaskor-client.msi", "/quiet", "/promptrestart"}},
        InstallerCase{"C:/t/vaskor-client.msi",
                      WindowsInstallMode::BasicUi,
                      {"msiexec.exe", "/i", "C:/t/vaskor-client.msi", "/qb", "/promptrestart"}},
        InstallerCase{"C:/t/vaskor-client-setup.exe",
                      WindowsInstallMode::Passive,
                      {"C:/t/vaskor-client-setup.exe", "/P", "/R"}},
        InstallerCase{"C:/t/vaskor-client-setup.exe",
                      WindowsInstallMode::Quiet,
                      {"C:/t/vaskor-client-setup.exe", "/S", "/R"}},
        InstallerCase{"C:/t/vaskor-client-setup.exe",
                      WindowsInstallMode::BasicUi,
                      {"C:/t/vaskor-client-setup.exe"}}));

}  // namespace
}  // namespace vaskor::updater
