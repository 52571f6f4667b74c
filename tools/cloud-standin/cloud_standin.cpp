#include "cloud_standin.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "cloud_keeper.h"

namespace korvala::standin {

CloudStandin::CloudStandin(const QString& dataFile, QObject* parent)
    : QObject(parent), keeper_(std::make_unique<CloudKeeper>(dataFile)) {
    // A long run would keep every request otherwise.
    cloud_.server().setRecording(false);
    realtime_.acceptOn(cloud_.server());
    wasFound_ = keeper_->load(cloud_, registration_);
    cloud_.setAnswered([this](const testing::HttpRequestRecord& request, testing::ScriptedResponse& response) {
        answered(request, response);
    });
}

CloudStandin::~CloudStandin() = default;

std::optional<quint16> CloudStandin::listen(quint16 port) {
    if (cloud_.server().listen(port)) return cloud_.server().port();
    if (port != 0 && cloud_.server().listen(0)) return cloud_.server().port();
    return std::nullopt;
}

void CloudStandin::seedShop() {
    if (cloud_.companyOfAccount(kSeedEmail)) return;
    cloud_.addAccount(
        Json{{"id", "owner-seed"}, {"email", toStd(kSeedEmail)}, {"name", "Deneme Sahibi"}, {"role", "admin"}},
        kSeedPassword);
    cloud_.company()["name"] = toStd(kSeedShop);
    cloud_.company()["email"] = toStd(kSeedEmail);
    save();
}

bool CloudStandin::offerReadyCatalog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    readyCatalog_.setArchive(file.readAll(), QFileInfo(path).completeBaseName());
    return true;
}

void CloudStandin::answered(const testing::HttpRequestRecord& request, testing::ScriptedResponse& response) {
    // Before the answer leaves: what the client is told was kept is kept.
    if (request.method != "GET" && !save()) {
        response = testing::ScriptedResponse::json(503, R"({"error":"storage_failed"})");
    }
    QTextStream err(stderr);
    err << request.method << ' ' << request.path << ' '
        << (response.dropConnection ? QStringLiteral("dropped") : QString::number(response.status)) << Qt::endl;
}

bool CloudStandin::save() {
    try {
        keeper_->save(cloud_, registration_);
        return true;
    } catch (const std::exception& error) {
        QTextStream(stderr) << "saving failed: " << error.what() << Qt::endl;
        return false;
    }
}

}  // namespace korvala::standin
