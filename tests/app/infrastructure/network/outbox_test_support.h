#pragma once

#include <QStringList>
#include <QTest>
#include <QTemporaryDir>
#include <memory>

#include "cloud_test_support.h"
#include "platform/shared_preferences.h"

namespace korvala::testing {

// Debug lines written while it lives.
class DebugLines {
public:
    DebugLines() {
        active() = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            if (active()) active()->lines_.append(line);
        });
    }
    ~DebugLines() {
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    // The lines that begin with `start`.
    QStringList matching(const QString& start) const {
        QStringList found;
        for (const QString& line : lines_) {
            if (line.startsWith(start)) found.append(line);
        }
        return found;
    }

private:
    static DebugLines*& active() {
        static DebugLines* current = nullptr;
        return current;
    }
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

// A signed-in client, a preferences file in a temporary folder, and the store's state at
// the arrival of each request to `watchedPath`, as "<key> | <ids in the store>".
class OutboxTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        preferences_ = std::make_shared<SharedPreferences>(dir_.filePath("shared_preferences.json"));
        preferences_->setString(QStringLiteral("last_authenticated_company_id"), FakeCloud::kCompanyId);
        client_->setJwtToken(cloud_.issueToken());
        shared_ = std::shared_ptr<ApiClient>(client_.get(), [](ApiClient*) {});
    }

    // Ids of the stored entries, oldest first, with "*n" for n counted attempts.
    QStringList store(const QString& key, const char* idKey) const {
        QStringList ids;
        for (const QString& text : preferences_->getStringList(key).value_or(QStringList())) {
            const std::optional<Json> entry = tryParseJson(text.toUtf8());
            if (!entry || !entry->is_object()) {
                ids.append(QStringLiteral("<bad>"));
                continue;
            }
            QString id = jsonString(*entry, idKey);
            const std::int64_t attempts = entry->value("_attempt_count", std::int64_t{0});
            if (attempts > 0) id += QStringLiteral("*%1").arg(attempts);
            ids.append(id);
        }
        return ids;
    }

    // Records "<idempotency key> | <store ids>" for every request to `path`.
    void watch(const QString& path, const QString& storeKey, const char* idKey) {
        QObject::connect(&cloud_.server(), &FakeHttpServer::requestReceived, &cloud_.server(),
                         [this, path, storeKey, idKey](const HttpRequestRecord& request) {
                             if (request.path != path) return;
                             log_.append(QString::fromUtf8(request.header("idempotency-key")) + " | " +
                                         store(storeKey, idKey).join(','));
                         });
    }

    // Every body sent to `path` holds no internal key.
    bool bodiesHoldNoInternalKey(const QString& path) const {
        for (const HttpRequestRecord& request : cloud_.requestsTo("POST", path)) {
            const Json body = parseJson(request.body);
            for (const auto& [key, value] : body.items()) {
                if (!key.empty() && key.front() == '_') return false;
            }
        }
        return true;
    }

    QTemporaryDir dir_;
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<ApiClient> shared_;
    QStringList log_;
};

}  // namespace korvala::testing
