/*
 * Answers a FakeCloud's registration route and remembers what it answered. A request is logged,
 * then gets the next scripted answer, the stored answer of a known key, or a new registration, in
 * that order. The stored answers also give the registration count and the number in the next user
 * id, so state() carries only them.
 */
#include "support/fake_cloud/fake_registration.h"

namespace korvala::testing {

FakeRegistration::FakeRegistration(FakeCloud& cloud) : cloud_(cloud) {
    const auto delayed = [this](ScriptedResponse response) {
        // Reads delay_ when a request is answered, so a delay set after construction still counts.
        response.delay = delay_;
        return response;
    };
    cloud.route("POST", QStringLiteral("/api/v1/auth/register"),
                [this, delayed](const HttpRequestRecord& request) -> std::optional<ScriptedResponse> {
                    bodies_.append(request.body);
                    const QByteArray key = request.header("Idempotency-Key");
                    keys_.append(key);
                    // A scripted answer goes out without delay_ and stores nothing, so a new key
                    // stays new for the next try.
                    if (!scripted_.isEmpty()) return scripted_.takeFirst();
                    if (!key.isEmpty() && answers_.contains(key)) return delayed(ScriptedResponse::json(201, answers_.value(key)));
                    return delayed(registerShop(request, key));
                });
}

ScriptedResponse FakeRegistration::registerShop(const HttpRequestRecord& request, const QByteArray& key) {
    const Json body = tryParseJson(request.body).value_or(Json::object());
    const QString email = jsonString(body, "email");
    const QString password = jsonString(body, "password");
    // An address that has an account (a test's own) keeps it.
    if (!email.isEmpty() && !cloud_.companyOfAccount(email)) {
        // This answer is not stored yet, hence the + 1: with two stored answers the new owner is
        // "owner-3".
        const QString userId = QStringLiteral("owner-%1").arg(answers_.size() + 1);
        cloud_.addAccount(Json{{"id", toStd(userId)}, {"email", toStd(email)}, {"name", body.value("name", "")},
                               {"role", "admin"}},
                          password);
        Json& company = cloud_.company();
        const std::pair<const char*, const char*> fields[] = {
            {"company_name", "name"}, {"name", "owner_name"}, {"email", "email"},       {"phone", "phone"},
            {"tax_number", "tax_number"}, {"city", "city"}, {"district", "district"}, {"address", "address"}};
        // Fields that are absent or not strings leave the company record's old value in place.
        for (const auto& [from, to] : fields) {
            if (body.contains(from) && body[from].is_string()) company[to] = body[from];
        }
    }
    Json codes = Json::array();
    for (const QString& code : FakeRegistration::codes()) codes.push_back(toStd(code));
    const Json answerJson{{"recovery_codes", codes}, {"starter_catalog_seeded", seeded_}, {"email_verification_required", false}};
    const QByteArray answer = dumpJsonBytes(answerJson);
    // Without a key the count so far stands in, such as "2" after two registrations. Storing comes
    // before the listener, which therefore already finds this one counted.
    answers_.insert(key.isEmpty() ? QByteArray::number(answers_.size()) : key, answer);
    if (registered_) registered_(body, answerJson);
    return ScriptedResponse::json(201, answer);
}

Json FakeRegistration::state() const {
    Json answers = Json::object();
    for (auto it = answers_.cbegin(); it != answers_.cend(); ++it) answers[it.key().toStdString()] = it.value().toStdString();
    return Json{{"answers", answers}};
}

void FakeRegistration::restoreState(const Json& state) {
    answers_.clear();
    const Json answers = state.is_object() ? state.value("answers", Json::object()) : Json::object();
    // The old answers are cleared by now, so a state of another shape leaves none.
    if (!answers.is_object()) return;
    for (const auto& [key, answer] : answers.items()) {
        if (answer.is_string()) answers_.insert(QByteArray::fromStdString(key), QByteArray::fromStdString(answer.get<std::string>()));
    }
}

QStringList FakeRegistration::codes() {
    QStringList codes;
    for (int i = 0; i < 10; ++i) codes.append(QStringLiteral("KRVL-%1-AB").arg(1000 + i));
    return codes;
}

}  // namespace korvala::testing
