/*
 * Checks which portal address an override may set: https to any host, or plain http to the machine
 * itself. An accepted override serves both production and test mode, while a refused one leaves
 * both addresses empty and gives a reason, so a mistyped override cannot quietly fall back to the
 * built-in portals.
 */
#include <gtest/gtest.h>

#include "config/environment_config.h"

namespace korvala::testing {
namespace {

TEST(EArsivPortalAddress, theOverrideMustBeHttpsOrLoopbackHttp) {
    const EnvironmentConfig::PortalAddresses built = EnvironmentConfig::earsivPortalUrlsFrom(QString());
    EXPECT_TRUE(built.production.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(built.test.startsWith(QStringLiteral("https://")));
    EXPECT_NE(built.production, built.test);
    // A blank override counts as none.
    EXPECT_EQ(EnvironmentConfig::earsivPortalUrlsFrom(QStringLiteral("   ")).production, built.production);

    struct Case {
        const char* value;
        const char* taken;  // nullptr: refused
    };
    // Outer blanks and a closing slash are dropped, while port and path stay. The whole 127 block
    // counts as loopback, but a host name that merely begins like a loopback address does not, and
    // a text without scheme or host is refused.
    const Case cases[] = {
        {"https://portal.ornek.example/", "https://portal.ornek.example"},
        {" https://portal.ornek.example:8443/yol ", "https://portal.ornek.example:8443/yol"},
        {"http://127.0.0.1:8788", "http://127.0.0.1:8788"},
        {"http://127.5.0.9:80", "http://127.5.0.9:80"},
        {"http://localhost:8788/", "http://localhost:8788"},
        {"http://[::1]:8788", "http://[::1]:8788"},
        {"http://portal.ornek.example", nullptr},
        {"http://10.0.0.5:8788", nullptr},
        {"http://127.0.0.1.ornek.example", nullptr},
        {"ftp://127.0.0.1", nullptr},
        {"portal.ornek.example", nullptr},
        {"https://", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const EnvironmentConfig::PortalAddresses addresses =
            EnvironmentConfig::earsivPortalUrlsFrom(QString::fromUtf8(c.value));
        if (c.taken) {
            EXPECT_EQ(addresses.production, QString::fromUtf8(c.taken));
            EXPECT_EQ(addresses.test, QString::fromUtf8(c.taken));
            EXPECT_TRUE(addresses.refusal.isEmpty());
        } else {
            EXPECT_TRUE(addresses.production.isEmpty());
            EXPECT_TRUE(addresses.test.isEmpty());
            EXPECT_TRUE(addresses.refusal.contains(QStringLiteral("neither https nor http to a loopback host")))
                << addresses.refusal.toStdString();
        }
    }
}

}  // namespace
}  // namespace korvala::testing
