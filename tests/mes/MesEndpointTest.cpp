// The [MES] settings checked before anything touches the network.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "mes/MesEndpoint.h"
#include "tests/support/TempDir.h"

namespace {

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
    MesSettings settings = Settings("amqp://broker");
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

}  // namespace
