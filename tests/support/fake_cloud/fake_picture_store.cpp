/*
 * Answers picture uploads, picture downloads and LAN secret requests from two maps held in memory.
 * answer() tries the three kinds in turn and returns nullopt when none fits; the caller has
 * already worked out the company from the token. Uploads are checked against their own digest
 * before they enter the map that downloads read. state() and restoreState() carry both maps
 * through JSON, so pictures and secrets can outlive one instance.
 */
#include "support/fake_cloud/fake_picture_store.h"

#include <QRegularExpression>

#include "platform/crypto.h"

namespace korvala::testing {

namespace {

const QString kUploadPath = QStringLiteral("/api/v1/products/image");
const QString kDownloadPrefix = QStringLiteral("/uploads/product-images/");

// \A and \z tie the pattern to the whole string, so even a trailing newline is refused. The 64
// digits must be lower case.
bool isPictureId(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\.(jpg|jpeg|png|webp)\\z"));
    return pattern.match(id).hasMatch();
}

ScriptedResponse answerJson(int status, const Json& body) { return ScriptedResponse::json(status, dumpJsonBytes(body)); }

}  // namespace

// Looks at the path alone and does not cover the lan-secret path. True is no promise of an answer:
// a DELETE on the upload path still gets nullopt from answer().
bool FakePictureStore::isPicturePath(const QString& path) {
    return path == kUploadPath || path.startsWith(kDownloadPrefix);
}

// The first call for a company makes 32 random bytes, written as 64 hex digits; later calls return
// the same text until restoreState() replaces the map.
QString FakePictureStore::secretOf(const QString& company) {
    auto found = secrets_.find(company);
    if (found == secrets_.end()) {
        found = secrets_.emplace(company, QString::fromLatin1(crypto::randomBytes(32).toHex())).first;
    }
    return found->second;
}

std::optional<ScriptedResponse> FakePictureStore::answer(const std::optional<QString>& company,
                                                         const HttpRequestRecord& request) {
    const QString& path = request.path;
    if (request.method == "GET" && path.startsWith(kDownloadPrefix)) {
        const QString id = path.mid(kDownloadPrefix.size());
        const auto found = pictures_.find(id);
        if (found == pictures_.end()) return answerJson(404, Json{{"error", "not_found"}});
        ScriptedResponse response;
        // The type comes from the text after the id's last dot: an id ending in .png is served as
        // image/png.
        response.headers = {{"Content-Type", "image/" + id.section(u'.', -1).toLatin1()}};
        response.body = found->second;
        return response;
    }
    if (request.method == "POST" && path == kUploadPath) {
        if (!company) return answerJson(401, Json{{"error", "unauthorized"}});
        const QString id = QString::fromUtf8(request.header("x-image-id"));
        // The first 64 characters of the id must equal the SHA-256 of the body, so changing one
        // byte of the picture without a new id gives 400.
        if (!isPictureId(id) || !request.header("content-type").startsWith("image/") ||
            crypto::sha256Hex(request.body) != id.left(64)) {
            return answerJson(400, Json{{"error", "invalid_image"}});
        }
        // The extension is part of the key: the same bytes sent as .png and as .webp are kept as
        // two pictures.
        pictures_[id] = request.body;
        return answerJson(201, Json{{"id", toStd(id)}});
    }
    static const QRegularExpression secretPath(QStringLiteral("\\A/api/v1/companies/([^/]+)/lan-secret\\z"));
    QByteArray target = request.target;
    // The pattern ends at lan-secret, so a query left on the target would stop it from matching.
    if (const qsizetype query = target.indexOf('?'); query >= 0) target.truncate(query);
    const QRegularExpressionMatch match = secretPath.match(QString::fromLatin1(target));
    if (request.method == "GET" && match.hasMatch()) {
        if (!company) return answerJson(401, Json{{"error", "unauthorized"}});
        if (areSecretsOff_) return answerJson(404, Json{{"error", "not_found"}});
        // Decoded only after the match, so an encoded slash stays inside one path segment: a%2Fb
        // is captured whole and then becomes a/b.
        const QString asked = QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(1).toLatin1()));
        if (asked != *company) return answerJson(403, Json{{"error", "forbidden"}});
        return answerJson(200, Json{{"secret", toStd(secretOf(asked))}});
    }
    return std::nullopt;
}

// Picture bytes go out as base64 because a JSON string cannot hold arbitrary bytes. The
// secrets-off switch is not part of the state.
Json FakePictureStore::state() const {
    Json pictures = Json::object();
    for (const auto& [id, bytes] : pictures_) pictures[toStd(id)] = bytes.toBase64().toStdString();
    Json secrets = Json::object();
    for (const auto& [company, secret] : secrets_) secrets[toStd(company)] = toStd(secret);
    return Json{{"pictures", pictures}, {"secrets", secrets}};
}

// Anything but an object leaves the store as it was. An object replaces both maps: a missing
// section leaves its map empty, and entries that are not strings are skipped.
void FakePictureStore::restoreState(const Json& state) {
    if (!state.is_object()) return;
    pictures_.clear();
    secrets_.clear();
    if (const auto found = state.find("pictures"); found != state.end() && found->is_object()) {
        for (const auto& [id, bytes] : found->items())
            if (bytes.is_string()) pictures_[fromStd(id)] = QByteArray::fromBase64(QByteArray::fromStdString(bytes.get<std::string>()));
    }
    if (const auto found = state.find("secrets"); found != state.end() && found->is_object()) {
        for (const auto& [company, secret] : found->items())
            if (secret.is_string()) secrets_[fromStd(company)] = fromStd(secret.get<std::string>());
    }
}

}  // namespace korvala::testing
