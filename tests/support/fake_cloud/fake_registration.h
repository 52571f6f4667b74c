#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <functional>

#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {

// The cloud's shop registration, installed on a FakeCloud: POST /api/v1/auth/register answers
// a new registration with ten recovery codes and opens its account (the body's email and
// password sign in; the company record takes the shop's name and address); a repeated
// Idempotency-Key gets the first registration's answer again and registers nothing. An
// address that has an account already keeps it. scriptNext() replaces the next answer.
class FakeRegistration {
public:
    explicit FakeRegistration(FakeCloud& cloud);

    // Whether new registrations report the starter catalogue as already created (any JSON).
    void setStarterCatalogSeeded(Json value) { seeded_ = std::move(value); }
    void scriptNext(ScriptedResponse answer) { scripted_.append(std::move(answer)); }
    // Every answer of its own waits this long.
    void delayAnswers(std::chrono::milliseconds delay) { delay_ = delay; }
    // Hears each new registration (not a repeated key): the request body and the answer.
    void onRegistered(std::function<void(const Json& body, const Json& answer)> listener) {
        registered_ = std::move(listener);
    }

    // Shops registered, one per distinct key.
    int registrations() const { return int(answers_.size()); }
    QList<QByteArray> keys() const { return keys_; }
    // The raw bodies received, in order.
    QList<QByteArray> bodies() const { return bodies_; }

    static QStringList codes();

    // The answers by key, so a cloud started again still knows its registrations.
    Json state() const;
    void restoreState(const Json& state);

private:
    ScriptedResponse registerShop(const HttpRequestRecord& request, const QByteArray& key);

    FakeCloud& cloud_;
    Json seeded_ = false;
    std::chrono::milliseconds delay_{0};
    std::function<void(const Json&, const Json&)> registered_;
    QList<ScriptedResponse> scripted_;
    QMap<QByteArray, QByteArray> answers_;
    QList<QByteArray> keys_;
    QList<QByteArray> bodies_;
};

}  // namespace korvala::testing
