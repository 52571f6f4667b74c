/*
 * Normalises the build's version text into a process-wide cache, and separately turns application
 * state changes into a resumed signal. getAppVersion is the cache's one writer, so the static
 * readers have nothing to work from until it has run.
 */
#include "infrastructure/services/version_checker.h"

#include <QDebug>
#include <QGuiApplication>
#include <QRegularExpression>

namespace korvala {

namespace {

QString lastKnownVersion;

QString buildVersionText() { return QStringLiteral(KORVALA_VERSION_TEXT); }

}  // namespace

// An empty Source, the default argument, selects the build's own text.
VersionChecker::VersionChecker(Source source) : source_(source ? std::move(source) : Source(buildVersionText)) {}

QString VersionChecker::getAppVersion() {
    try {
        const QString text = source_().trimmed();
        if (text.isEmpty()) return lastKnownVersion;
        // Both halves are trimmed: "1.5.3 + 411" is cached as "1.5.3+411", and "1.5.3+" as
        // "1.5.3".
        const qsizetype plus = text.indexOf(QLatin1Char('+'));
        const QString version = (plus < 0 ? text : text.left(plus)).trimmed();
        const QString build = plus < 0 ? QString() : text.mid(plus + 1).trimmed();
        lastKnownVersion = build.isEmpty() ? version : version + QLatin1Char('+') + build;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[VersionChecker] version unreadable, keeping the last:" << error.what();
    }
    return lastKnownVersion;
}

QString VersionChecker::displayVersion() {
    QString version = lastKnownVersion;
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    // Cutting comes before the prefix check; "v1.5.3+411" becomes "v1.5.3", then "1.5.3".
    if (plus >= 0) version.truncate(plus);
    version = version.trimmed();
    if (version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive)) version.remove(0, 1);
    return version.isEmpty() ? QStringLiteral("1.0.0") : version;
}

QString VersionChecker::currentAppVersion() { return lastKnownVersion; }

ApplicationResumeWatcher::ApplicationResumeWatcher(QObject* parent) : QObject(parent) {
    // Without a GUI application the cast gives null, and the watcher reacts only to direct calls.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    }
}

void ApplicationResumeWatcher::applicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        // Activation without an earlier absence emits nothing; inactive, hidden, then active emits
        // once.
        if (wasAway_) emit resumed();
        wasAway_ = false;
        return;
    }
    if (state == Qt::ApplicationInactive || state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        wasAway_ = true;
    }
}

}  // namespace korvala
