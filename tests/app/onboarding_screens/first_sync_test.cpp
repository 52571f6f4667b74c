/*
 * Checks the first sync and the texts and shapes shown around it. The fixture wires a
 * FirstSyncNotifier to a controller whose bootstrap is a scripted coroutine: progress reports and
 * thrown errors pass through the controller to the notifier, which turns them into state and, on
 * failure, an audit entry. The other tests call plain functions with fixed inputs for the error
 * text, the check mark, the summary rows and the step indicator.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTimer>

#include "infrastructure/services/audit_service.h"
#include "presentation/controllers/first_sync_notifier.h"
#include "presentation/controllers/onboarding_controller.h"
#include "presentation/widgets/onboarding/onboarding_header.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

struct AuditCall {
    QString entityType;
    QString eventType;
    AuditEventDetails details;
};

// A first sync whose outcome each run takes from `failures` (empty text: success), with the
// audit writes recorded.
class FirstSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        OnboardingController::Options options;
        // Reports 10 before it waits and 100 only on success, so a test can look at the state in
        // the middle of a run.
        options.runBootstrap = [this](OnboardingController::Progress progress) -> QCoro::Task<> {
            ++runs_;
            progress(10, QStringLiteral("Yetkili ilk senkronizasyon başlatılıyor..."));
            co_await gate();
            // Each run uses up one entry; once the list is empty, runs succeed, which is why the
            // retry needs no further setup.
            const QString failure = failures_.isEmpty() ? QString() : failures_.takeFirst();
            if (!failure.isEmpty()) throw AppError(failure);
            progress(100, QStringLiteral("Tüm veriler güvenli olarak eşitlendi"));
        };
        FirstSyncNotifier::Hooks hooks;
        hooks.controller = std::make_shared<OnboardingController>(std::move(options));
        hooks.audit = [this](const QString& entityType, const QString& eventType, const AuditEventDetails& details) {
            if (auditFails_) throw AppError(QStringLiteral("disk I/O error"));
            audits_.push_back({entityType, eventType, details});
        };
        notifier_ = std::make_shared<FirstSyncNotifier>(std::move(hooks));
    }

    // One turn of the event loop, so a second start can meet a running one.
    static QCoro::Task<> gate() {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(10);
        co_await timer;
    }

    std::shared_ptr<FirstSyncNotifier> notifier_;
    QStringList failures_;
    bool auditFails_ = false;
    int runs_ = 0;
    std::vector<AuditCall> audits_;
};

// startSync() runs up to the bootstrap's wait when it is called, so the state already shows 10
// while the first task is open. The second start meets that run and returns false without a
// bootstrap of its own, which runs_ == 1 confirms. The first one returns false as well, but
// because it failed.
TEST_F(FirstSyncTest, OneRunAtATimeAndARetryClearsTheError) {
    failures_ = {QStringLiteral("Exception:   Sunucuya ulaşılamadı")};
    EXPECT_EQ(notifier_->state().status, QStringLiteral("Başlatılıyor..."));
    QCoro::Task<bool> first = notifier_->startSync();
    EXPECT_TRUE(notifier_->state().isRunning);
    EXPECT_EQ(notifier_->state().progress, 10);
    EXPECT_FALSE(runTask(notifier_->startSync()));
    EXPECT_FALSE(runTask(std::move(first)));
    EXPECT_EQ(runs_, 1);
    EXPECT_FALSE(notifier_->state().isRunning);
    EXPECT_EQ(notifier_->state().errorText, QStringLiteral("Sunucuya ulaşılamadı"));
    ASSERT_EQ(audits_.size(), 1u);
    EXPECT_EQ(audits_[0].entityType, QStringLiteral("system"));
    EXPECT_EQ(audits_[0].eventType, QStringLiteral("bootstrap_sync_failed"));
    EXPECT_EQ(audits_[0].details.entityId, QStringLiteral("bootstrap"));
    // The audit keeps the failure's own text.
    EXPECT_EQ(audits_[0].details.newValue, QStringLiteral("Exception:   Sunucuya ulaşılamadı"));
    EXPECT_TRUE(audits_[0].details.notes->startsWith(
        QStringLiteral("Bootstrap senkronizasyonu başarısız: Exception:   Sunucuya ulaşılamadı\n")));

    // The retry: the error goes at once, the last percentage stays until the sync reports.
    QCoro::Task<bool> retry = notifier_->startSync();
    EXPECT_FALSE(notifier_->state().errorText);
    EXPECT_TRUE(notifier_->state().isRunning);
    EXPECT_TRUE(runTask(std::move(retry)));
    EXPECT_EQ(notifier_->state().progress, 100);
    EXPECT_EQ(notifier_->state().status, QStringLiteral("Tüm veriler güvenli olarak eşitlendi"));
    EXPECT_FALSE(notifier_->state().isRunning);
    EXPECT_EQ(audits_.size(), 1u);
}

// The audit write throws while the sync's failure is being handled. That second error must neither
// replace the first nor escape from startSync(), or the user would see the wrong text or none.
TEST_F(FirstSyncTest, AFailedAuditWriteStillShowsTheError) {
    auditFails_ = true;
    failures_ = {QStringLiteral("İlk senkronizasyon tamamlanamadı.")};
    EXPECT_FALSE(runTask(notifier_->startSync()));
    EXPECT_EQ(notifier_->state().errorText, QStringLiteral("İlk senkronizasyon tamamlanamadı."));
}

// The word "Exception:" is removed even inside a longer word or line, and only the ends of the
// whole text are trimmed. So "StateException:" leaves State behind, and the blank after the colon
// survives in the middle, as in the second line of the third case.
TEST(FirstSyncText, ExceptionWordsGoAndTheStackIsCutAt500) {
    struct Case {
        QString failure;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("Exception: bağlantı yok"), QStringLiteral("bağlantı yok")},
        {QStringLiteral("  StateException: ürün hatası  "), QStringLiteral("State ürün hatası")},
        {QStringLiteral("satır 1\nException: satır 2"), QStringLiteral("satır 1\n satır 2")},
        {QStringLiteral("Hata yok"), QStringLiteral("Hata yok")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.failure.toStdString());
        EXPECT_EQ(FirstSyncNotifier::shownError(item.failure), item.shown);
    }
    // The first 500 characters differ from the rest, so the check shows which part is kept as well
    // as how much.
    const QString stack = QString(500, QLatin1Char('a')) + QString(1500, QLatin1Char('b'));
    const QString notes = FirstSyncNotifier::auditNotes(QStringLiteral("x"), stack);
    EXPECT_EQ(notes, QStringLiteral("Bootstrap senkronizasyonu başarısız: x\n") + QString(500, QLatin1Char('a')));
    EXPECT_EQ(FirstSyncNotifier::auditNotes(QStringLiteral("x"), QStringLiteral("kısa")),
              QStringLiteral("Bootstrap senkronizasyonu başarısız: x\nkısa"));
    EXPECT_EQ(FirstSyncNotifier::stackOf(StateError(QStringLiteral("x"))), QStringLiteral("korvala::StateError"));
}

// The circle's radius is 60 times t throughout, while the stroke waits until t = 0.4. From there s
// = (t - 0.4) / 0.6 runs from 0 to 1, with A-B drawn in the first half and B-C in the second: t =
// 0.76 gives s = 0.6, a fifth of the way from B to C.
TEST(CheckMark, GeometryAtSeveralProgressValues) {
    const double w = 120;
    const double h = 120;
    const QPointF a(0.22 * w, 0.52 * h);
    const QPointF b(0.42 * w, 0.68 * h);
    const QPointF c(0.76 * w, 0.32 * h);
    struct Case {
        double t;
        double radius;
        std::vector<QPointF> stroke;
    };
    const Case cases[] = {
        {0.0, 0, {}},
        {0.2, 12, {}},
        {0.39, 23.4, {}},
        {0.4, 24, {a, a}},
        // s = 0.25: half way to B.
        {0.55, 33, {a, a + (b - a) * 0.5}},
        // s = 0.6: past B, a fifth along B-C.
        {0.76, 45.6, {a, b, b + (c - b) * 0.2}},
        // s = 0.75: half way along B-C.
        {0.85, 51, {a, b, b + (c - b) * 0.5}},
        {1.0, 60, {a, b, c}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.t);
        const CheckMarkGeometry geometry = checkMarkGeometry(item.t, w, h);
        EXPECT_EQ(geometry.centre, QPointF(60, 60));
        EXPECT_NEAR(geometry.circleRadius, item.radius, 1e-9);
        ASSERT_EQ(geometry.stroke.size(), item.stroke.size());
        for (std::size_t i = 0; i < item.stroke.size(); ++i) {
            EXPECT_NEAR(geometry.stroke[i].x(), item.stroke[i].x(), 1e-9);
            EXPECT_NEAR(geometry.stroke[i].y(), item.stroke[i].y(), 1e-9);
        }
        EXPECT_EQ(geometry.lineWidth, item.t < 0.4 ? 0 : 9.6);
    }
    // Not square: x follows the width, y the height.
    EXPECT_EQ(checkMarkGeometry(1.0, 200, 100).stroke.back(), QPointF(152, 32));
}

// An empty text becomes a dash instead of dropping its row, so the row indexes used below stay
// valid for a blank state and a filled one. Demo is the mode of an untouched state.
TEST(SuccessSummary, DashesForEmptyTextsAndTheModeChip) {
    const std::vector<SuccessSummaryRow> blank = successSummaryRows(OnboardingState{}, QString());
    ASSERT_EQ(blank.size(), 9u);
    EXPECT_EQ(blank[0].value, QStringLiteral("—"));
    EXPECT_EQ(blank[1].label, QStringLiteral("Tür"));
    EXPECT_EQ(blank[1].value, QStringLiteral("—"));
    EXPECT_EQ(blank[3].value, QStringLiteral("Demo"));
    EXPECT_EQ(blank[6].value, QStringLiteral("—"));
    EXPECT_EQ(blank[8].value, QStringLiteral("—"));
    int chips = 0;
    for (const SuccessSummaryRow& row : blank) chips += row.isChip;
    EXPECT_EQ(chips, 6);
    BusinessInfo business;
    business.businessName = QStringLiteral("Çınar");
    const OnboardingState standard = OnboardingState{}.withBusiness(business).withInitialData({SetupMode::standard});
    const std::vector<SuccessSummaryRow> rows = successSummaryRows(standard, QStringLiteral("1.5.3+411"));
    EXPECT_EQ(rows[0].value, QStringLiteral("Çınar"));
    EXPECT_EQ(rows[3].value, QStringLiteral("Standart"));
    EXPECT_EQ(rows[8].value, QStringLiteral("1.5.3+411"));
}

// With n steps there are n dots and n - 1 connectors: 5 items for three steps, 9 for five and a
// single dot for one. A connector is green only when the step before it is done; with the current
// step at 1, the first is green and the second is not.
TEST(StepIndicatorItems, CountAndColoursForEachCurrentStep) {
    using Item = StepIndicatorItem;
    const Item connector{false, 0, false, false, false, 0};
    const Item greenConnector{false, 0, false, false, true, 0};
    // A dot is coloured when its step is done or current, and the current one is larger, 32
    // against 26.
    auto dot = [](int number, bool isDone, bool isCurrent) {
        return Item{true, number, isDone, isCurrent, isDone || isCurrent, isCurrent ? 32 : 26};
    };
    struct Case {
        int current;
        std::vector<Item> items;
    };
    const Case cases[] = {
        {0, {dot(1, false, true), connector, dot(2, false, false), connector, dot(3, false, false)}},
        {1, {dot(1, true, false), greenConnector, dot(2, false, true), connector, dot(3, false, false)}},
        {2, {dot(1, true, false), greenConnector, dot(2, true, false), greenConnector, dot(3, false, true)}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.current);
        EXPECT_EQ(StepIndicator::items(3, item.current), item.items);
    }
    EXPECT_EQ(StepIndicator::items(1, 0).size(), 1u);
    EXPECT_EQ(StepIndicator::items(5, 2).size(), 9u);
}

}  // namespace
}  // namespace korvala::testing
