// The [MES] settings checked before anything touches the network.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "mes/MesEndpoint.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kPassword = "S3cr3tPw";
constexpr int kProgramLineMs = 10'000;

MesSettings Settings(const std::string& url, const std::string& address = "/exchange/cfx/station")
{
    return {url, address, "Factory.Line1.ST-03", ""};
}

TEST(MesEndpoint, RefusesSettingsItCannotUseWithOneClearLine)
{
    const struct {
        MesSettings settings;
        const char* reason;
    } cases[] = {
        {Settings("http://broker:5672"), "must start with amqp:// or amqps://"},
        {Settings("broker:5672"), "must start with amqp:// or amqps://"},
        {Settings("amqp://"), "names no host"},
        {Settings("amqp://:5672"), "names no host"},
        {Settings("amqp://station:secret@broker"), "holds a password"},
        {Settings("amqp://broker", ""), "ADDRESS is empty"},
        {{"amqp://broker", "/queue/x", "", ""}, "HANDLE is empty"},
        {{"amqp://broker", "/queue/x", "h", "/nonexistent/credentials"}, "No such file"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ResolveMesEndpoint(c.settings, &error)) << c.settings.url;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(MesEndpoint, TakesTheUserFromTheUrlAndTlsFromTheScheme)
{
    std::string error;
    const auto plain = ResolveMesEndpoint(Settings("amqp://station@broker:5672"), &error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->url, "amqp://broker:5672");
    EXPECT_EQ(plain->user, "station");
    EXPECT_FALSE(plain->tls);
    const auto tls = ResolveMesEndpoint(Settings("amqps://broker"), &error);
    ASSERT_TRUE(tls) << error;
    EXPECT_TRUE(tls->tls);
}

TEST(MesEndpoint, ReadsCredentialsOnlyFromAFileOthersCannotRead)
{
    TempWorkDir dir;
    const auto file = dir.Path() / "mes-credentials";
    std::ofstream(file) << "station:s3cret:x\n";
    MesSettings settings = Settings("amqps://broker");
    settings.credentials = file.string();
    std::string error;

    chmod(file.c_str(), 0644);
    EXPECT_FALSE(ResolveMesEndpoint(settings, &error));
    EXPECT_NE(error.find("make it mode 0600"), std::string::npos) << error;

    chmod(file.c_str(), 0600);
    const auto endpoint = ResolveMesEndpoint(settings, &error);
    ASSERT_TRUE(endpoint) << error;
    EXPECT_EQ(endpoint->user, "station");
    EXPECT_EQ(endpoint->password, "s3cret:x");
}

// A credentials file of `mode` holding station:PASSWORD.
std::string CredentialsFile(const TempWorkDir& dir, mode_t mode)
{
    const auto file = dir.Path() / "mes-credentials";
    std::ofstream(file) << "station:" << kPassword << "\n";
    chmod(file.c_str(), mode);
    return file.string();
}

TEST(MesEndpoint, RefusesACredentialsFileItsGroupOrOthersMayUse)
{
    const struct {
        mode_t mode;
        bool accepted;
    } cases[] = {
        {0600, true}, {0400, true},  {0700, true},  {0640, false}, {0620, false}, {0610, false},
        {0660, false}, {0604, false}, {0602, false}, {0601, false}, {0644, false},
    };
    TempWorkDir dir;
    for (const auto& c : cases) {
        MesSettings settings = Settings("amqps://broker");
        settings.credentials = CredentialsFile(dir, c.mode);
        std::string error;
        EXPECT_EQ(ResolveMesEndpoint(settings, &error).has_value(), c.accepted) << std::oct << c.mode << ' ' << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("make it mode 0600"), std::string::npos) << error;
        }
    }
}

// A mistyped URL may hold the password: the reason names the part that is
// wrong and quotes nothing of the URL.
TEST(MesEndpoint, NoReasonQuotesTheUrlOrItsPassword)
{
    const struct {
        std::string url;
        const char* reason;
    } cases[] = {
        {std::string("amqq://station:") + kPassword + "@broker:5672", "must start with amqp:// or amqps://"},
        {std::string("amqp//station:") + kPassword + "@broker", "must start with amqp:// or amqps://"},
        {std::string("station:") + kPassword + "@broker", "must start with amqp:// or amqps://"},
        {std::string("amqp://station:") + kPassword + "@", "holds a password"},
        {std::string("amqps://:") + kPassword + "@broker", "holds a password"},
        {std::string("amqp://") + kPassword + "@", "names no host"},
        {std::string("amqp://") + kPassword + "@:5672/x", "names no host"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ResolveMesEndpoint(Settings(c.url), &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find(kPassword), std::string::npos) << error;
        EXPECT_EQ(error.find("broker"), std::string::npos) << error;
    }
}

// SASL PLAIN without TLS sends the password readable on the network.
TEST(MesEndpoint, APasswordGoesOverPlainAmqpOnlyWhenTheProfileAllowsIt)
{
    TempWorkDir dir;
    const std::string file = CredentialsFile(dir, 0600);
    const struct {
        std::string url;
        bool withFile;
        bool plaintextPassword;
        bool accepted;
    } cases[] = {
        {"amqp://broker", true, false, false},  {"amqp://broker", true, true, true},
        {"amqps://broker", true, false, true},  {"amqp://broker", false, false, true},
        {"amqp://station@broker", false, false, true},
    };
    for (const auto& c : cases) {
        MesSettings settings = Settings(c.url);
        settings.credentials = c.withFile ? file : "";
        settings.plaintextPassword = c.plaintextPassword;
        std::string error;
        const auto endpoint = ResolveMesEndpoint(settings, &error);
        EXPECT_EQ(endpoint.has_value(), c.accepted) << c.url << " file " << c.withFile << ' ' << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("PLAINTEXT_PASSWORD=1"), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
            EXPECT_EQ(error.find(kPassword), std::string::npos) << error;
        }
    }
}

TEST(MesEndpoint, APasswordFromTheEnvironmentIsRefusedOverPlainAmqpToo)
{
    setenv(kMesUserVariable, "station", 1);
    setenv(kMesPasswordVariable, kPassword, 1);
    std::string error;
    const bool plainAccepted = ResolveMesEndpoint(Settings("amqp://broker"), &error).has_value();
    const bool tlsAccepted = ResolveMesEndpoint(Settings("amqps://broker"), &error).has_value();
    unsetenv(kMesUserVariable);
    unsetenv(kMesPasswordVariable);
    EXPECT_FALSE(plainAccepted);
    EXPECT_TRUE(tlsAccepted);
}

// What the mes program prints on standard error for a mistyped URL.
TEST(MesEndpoint, TheMesProgramNeverPrintsThePassword)
{
    TempWorkDir dir;
    const std::string url = std::string("amqq://station:") + kPassword + "@broker:5672";
    ChildProcess program({"/bin/sh", "-c", "\"$0\" send --url \"$1\" --address /queue/x \"$2\" 2>&1; echo end",
                          RURIZUDA_MES_PROGRAM, url, (dir.Path() / "mes-outbox.db").string()});
    std::string output;
    for (std::string line; !(line = program.ReadLine(kProgramLineMs)).empty() && line != "end";)
        output += line + "\n";
    EXPECT_NE(output.find("must start with amqp:// or amqps://"), std::string::npos) << output;
    EXPECT_EQ(output.find(kPassword), std::string::npos) << output;
}

}  // namespace
