#include "support/fake_cloud/fake_registration.h"

namespace korvala::testing {

FakeRegistration::FakeRegistration(FakeCloud& cloud) {
    const auto delayed = [this](ScriptedResponse response) {
        response.delay = delay_;
        return response;
    };
    cloud.route("POST", QStringLiteral("/api/v1/auth/register"),
                [this, delayed](const HttpRequestRecord& request) -> std::optional<ScriptedResponse> {
                    bodies_.append(request.body);
                    const QByteArray key = request.header("Idempotency-Key");
                    keys_.append(key);
                    if (!scripted_.isEmpty()) return scripted_.takeFirst();
                    if (!key.isEmpty() && answers_.contains(key)) return delayed(ScriptedResponse::json(201, answers_.value(key)));
                    Json codes = Json::array();
                    for (const QString& code : FakeRegistration::codes()) codes.push_back(toStd(code));
                    const Json answerJson{{"recovery_codes", codes},
                                          {"starter_catalog_seeded", seeded_},
                                          {"email_verification_required", false}};
                    const QByteArray answer = dumpJsonBytes(answerJson);
                    answers_.insert(key.isEmpty() ? QByteArray::number(answers_.size()) : key, answer);
                    if (registered_) registered_(tryParseJson(request.body).value_or(Json::object()), answerJson);
                    return delayed(ScriptedResponse::json(201, answer));
                });
}

QStringList FakeRegistration::codes() {
    QStringList codes;
    for (int i = 0; i < 10; ++i) codes.append(QStringLiteral("KRVL-%1-AB").arg(1000 + i));
    return codes;
}

}  // namespace korvala::testing
