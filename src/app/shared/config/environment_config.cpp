#include "config/environment_config.h"

#include <QUrl>

#ifndef KORVALA_ENVIRONMENT
#define KORVALA_ENVIRONMENT "production"
#endif
#ifndef KORVALA_API_BASE_URL
#define KORVALA_API_BASE_URL "https://api.korvala.example/api/v1"
#endif
#ifndef KORVALA_RELEASE_CHANNEL
#define KORVALA_RELEASE_CHANNEL "stable"
#endif
#ifndef KORVALA_CRASH_REPORT_DSN
#define KORVALA_CRASH_REPORT_DSN ""
#endif

namespace korvala {

namespace {

AppEnvironment environmentFromName(const QString& name) {
    if (name == QLatin1String("development")) return AppEnvironment::development;
    if (name == QLatin1String("test")) return AppEnvironment::test;
    return AppEnvironment::production;
}

}  // namespace

QString EnvironmentConfig::apiBaseUrlFrom(const QString& environmentValue) {
    const QString overridden = environmentValue.trimmed();
    return overridden.isEmpty() ? QStringLiteral(KORVALA_API_BASE_URL) : overridden;
}

const EnvironmentConfig& EnvironmentConfig::current() {
    static const EnvironmentConfig config{
        environmentFromName(QStringLiteral(KORVALA_ENVIRONMENT)),
        apiBaseUrlFrom(qEnvironmentVariable("KORVALA_API_BASE_URL")),
        QStringLiteral(KORVALA_RELEASE_CHANNEL),
        QStringLiteral(KORVALA_CRASH_REPORT_DSN),
    };
    return config;
}

QString EnvironmentConfig::wsBaseUrl() const {
    const QUrl base(apiBaseUrl.trimmed());
    const bool secure = base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    QUrl ws;
    ws.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    ws.setHost(base.host());
    ws.setPort(base.port(secure ? 443 : 80));
    ws.setPath(path + QStringLiteral("/realtime/live"));
    return ws.toString();
}

}  // namespace korvala
