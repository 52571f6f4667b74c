#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_hardware_profile.h"
#include "support/fake_cloud/fake_ready_catalog.h"
#include "support/fake_cloud/fake_realtime.h"
#include "support/fake_cloud/fake_recovery.h"
#include "support/fake_cloud/fake_registration.h"
#include "support/fake_cloud/fake_shared_hardware.h"
#include "support/fake_cloud/fake_upkeep_service.h"

namespace korvala::standin {

class CloudKeeper;

// The shop's cloud for a development machine: the tests' fake cloud with every answer it
// knows, on 127.0.0.1, keeping what it is sent in a file of its own.
class CloudStandin : public QObject {
public:
    // The shop --seed-shop opens, for scripted runs.
    static inline const QString kSeedEmail = QStringLiteral("deneme@korvala.test");
    static inline const QString kSeedPassword = QStringLiteral("Deneme.2026");
    static inline const QString kSeedShop = QStringLiteral("Deneme Bakkal");

    // Throws SqliteError when the data file cannot be opened.
    explicit CloudStandin(const QString& dataFile, QObject* parent = nullptr);
    ~CloudStandin() override;

    // The port asked for, or a free one when it is 0 or taken; none when nothing can be had.
    std::optional<quint16> listen(quint16 port);
    QString baseUrl() const { return cloud_.baseUrl(); }
    // Whether the file held a cloud already.
    bool wasFound() const { return wasFound_; }

    // Opens the known shop's account unless it exists.
    void seedShop();
    // Serves the file as the ready catalogue; false when it cannot be read.
    bool offerReadyCatalog(const QString& path);
    // The next `count` pushes are stored and their answers dropped, as a lost connection would.
    void dropPushAnswers(int count) { cloud_.sync().dropNextPushesUnanswered(count); }
    // Every push is stored, and `percent` of their answers are dropped, as `seed` draws them.
    void dropPushAnswersAtRate(int percent, quint32 seed) { cloud_.sync().dropPushAnswersAtRate(percent, seed); }

private:
    void answered(const testing::HttpRequestRecord& request, testing::ScriptedResponse& response);
    bool save();

    testing::FakeCloud cloud_;
    // Every answer file of the fake cloud; a new one is one line here.
    testing::FakeRegistration registration_{cloud_};
    testing::FakeRecovery recovery_{cloud_};
    testing::FakeRealtime realtime_{cloud_};
    testing::FakeHardwareProfile hardwareProfile_{cloud_};
    testing::FakeSharedHardware sharedHardware_{cloud_};
    testing::FakeUpkeepService upkeep_{cloud_};
    testing::FakeReadyCatalog readyCatalog_{cloud_};
    std::unique_ptr<CloudKeeper> keeper_;
    bool wasFound_ = false;
};

}  // namespace korvala::standin
