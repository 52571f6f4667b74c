/*
 * Runs the fake cloud with a file behind it. The constructor restores the saved state and hooks
 * answered() into the cloud, so a request other than a GET is saved before its answer leaves.
 * Seeding changes the same state without a request and therefore saves by itself. Ports open only
 * in listen(), after the state is back.
 */
#include "cloud_standin.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "cloud_keeper.h"

namespace korvala::standin {

namespace {

// A code-like picture for the WhatsApp linking dialog; no phone can link through the stand-in.
constexpr const char* kStandinQrPng =
    "iVBORw0KGgoAAAANSUhEUgAAAHQAAAB0CAAAAABx8Un7AAAAtklEQVR42u3ZMQ6DMBBFQe5/adKkimInOPvXEZqtaPAgAQ9LHMdkzuesHC8PtAQ930wFPFsXmkdf7/HopG9nti50P7oaB+j/oRVxgO5DRy/3r3G4/JWBlqC2oPdCK+J++YKgcbR7oFm0+yGC5lEZ1F4Z1F7t1V6o9kK1V3tlUHtlUHuh2gvVXu2VwfugqZ98wzhA4+joBW6JAzSGdv4nh+5D43GAtqNb4wCNBj+6G4Ta90I/HT8A/AMN7e9yyvQAAAAASUVORK5CYII=";

}  // namespace

CloudStandin::CloudStandin(const QString& dataFile, QObject* parent)
    : QObject(parent), keeper_(std::make_unique<CloudKeeper>(dataFile)) {
    // A long run would keep every request otherwise.
    cloud_.server().setRecording(false);
    realtime_.acceptOn(cloud_.server());
    // Runs before the hook below is set and before listen(), so no request can be answered from,
    // or saved over, a half-restored state.
    wasFound_ = keeper_->load(cloud_, registration_);
    cloud_.setWhatsAppQrAnswers({testing::ScriptedResponse::json(
        200, QByteArray(R"({"expiresInMs":60000,"qrcode":"data:image/png;base64,)") + kStandinQrPng + "\"}")});
    cloud_.setAnswered([this](const testing::HttpRequestRecord& request, testing::ScriptedResponse& response) {
        answered(request, response);
    });
}

// Defined here because the header only declares CloudKeeper, and unique_ptr needs the full type to
// delete it.
CloudStandin::~CloudStandin() = default;

std::optional<quint16> CloudStandin::listen(quint16 port) {
    if (cloud_.server().listen(port)) return cloud_.server().port();
    // With 8080 taken, this asks for port 0 and returns whatever port came of it; a failed 0 is
    // not tried twice.
    if (port != 0 && cloud_.server().listen(0)) return cloud_.server().port();
    return std::nullopt;
}

void CloudStandin::seedShop() {
    // A restart on the same file finds the account and leaves the shop as it was.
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
    // Only the last suffix goes: "shop.v2.zip" is offered as "shop.v2".
    readyCatalog_.setArchive(file.readAll(), QFileInfo(path).completeBaseName());
    return true;
}

void CloudStandin::answered(const testing::HttpRequestRecord& request, testing::ScriptedResponse& response) {
    // Before the answer leaves: what the client is told was kept is kept.
    if (request.method != "GET" && !save()) {
        response = testing::ScriptedResponse::json(503, R"({"error":"storage_failed"})");
    }
    // Logged after the save, so a 503 put in above shows here too.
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
