#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <iostream>
#include <unistd.h>

#include "sales_flow_fixture.h"

#include "app/sales_flow/sales_flow_products.h"
#include "domain/repositories/product_entity.h"

// A counter killed with SIGKILL comes back with the cart of its last write: the idle write, the
// write at the start of a payment, or the clear after a recorded sale. Each kill is a real child
// process (this program again, running only CartKillChild) killed by this one.

namespace korvala::testing {
namespace {

constexpr const char* kCartKillRoleVariable = "KORVALA_CART_KILL_ROLE";
const QString kChildReady = QStringLiteral("cart-child ready");

// The child's work; it then reports its key and waits, with no event loop, to be killed.
class CartKillChild : public SalesFlowTest {
protected:
    void sellTheCart() { sellTheCartAsItStands(); }
};

TEST_F(CartKillChild, RunsItsRole) {
    const QString role = qEnvironmentVariable(kCartKillRoleVariable);
    if (role.isEmpty()) GTEST_SKIP() << "runs as a child of the cart kill test";
    const ProductEntity tea = piece(QStringLiteral("TEA"), 12.5);
    const ProductEntity coffee = piece(QStringLiteral("COF"), 40.0, QStringLiteral("Kahve"));
    QString key;
    if (role == QLatin1String("idle")) {
        flow().addToCart(tea);
        settle();
        // Scanned after the idle write, and never written.
        flow().addToCart(tea);
        flow().addToCart(coffee);
        QCoreApplication::processEvents();
    } else if (role == QLatin1String("paying")) {
        flow().addToCart(tea);
        flow().addToCart(tea);
        flow().setSubmitting(true);
        key = flow().state().idempotencyKey;
    } else if (role == QLatin1String("sold")) {
        flow().addToCart(tea);
        flow().setSubmitting(true);
        sellTheCart();
        flow().setSubmitting(false);
        flow().clearCart();
        // The next customer's first scan, not written yet.
        flow().addToCart(coffee);
    } else if (role == QLatin1String("exit")) {
        for (int scan = 0; scan < 3; ++scan) flow().addToCart(tea);
        // The program ends normally before any idle moment.
        container_.reset();
    }
    std::cout << kChildReady.toStdString() << ' ' << key.toStdString() << std::endl;
    for (;;) pause();
}

class CartKillTest : public SalesFlowTest {};

TEST_F(CartKillTest, AKilledCounterResumesTheCartOfItsLastWrite) {
    addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 12.5, 100);
    struct Case {
        const char* role;
        CartLines<std::int64_t> resumedLines;
        SalesFlowStatus resumedStatus;
        bool resumesTheChildsKey;
        std::int64_t salesRecorded;
    };
    const std::vector<Case> cases{
        {"idle", {{QStringLiteral("TEA"), 1}}, SalesFlowStatus::paymentPending, false, 0},
        {"paying", {{QStringLiteral("TEA"), 2}}, SalesFlowStatus::failed, true, 0},
        {"sold", {}, SalesFlowStatus::idle, false, 1},
        {"exit", {{QStringLiteral("TEA"), 3}}, SalesFlowStatus::paymentPending, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        container_.reset();
        QFile::remove(preferencesPath());

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kCartKillRoleVariable), QString::fromLatin1(c.role));
        environment.insert(QString::fromLatin1(kChildFolderVariable), path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CartKillChild.*")});
        QString readyLine;
        QByteArray output;
        const bool isReady = QTest::qWaitFor(
            [&] {
                output += child.readAllStandardOutput();
                for (const QByteArray& line : output.split('\n')) {
                    if (line.startsWith(kChildReady.toUtf8())) readyLine = QString::fromUtf8(line).trimmed();
                }
                return !readyLine.isEmpty() || child.state() == QProcess::NotRunning;
            },
            120000);
        child.kill();
        child.waitForFinished(10000);
        ASSERT_TRUE(isReady && !readyLine.isEmpty()) << output.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        restartWithoutFlush();
        const SalesFlowState& resumed = flow().state();
        EXPECT_EQ(resumed.cartQuantities, c.resumedLines);
        EXPECT_EQ(resumed.status, c.resumedStatus);
        const QString childKey = readyLine.mid(kChildReady.size()).trimmed();
        if (c.resumesTheChildsKey) {
            EXPECT_EQ(resumed.idempotencyKey, childKey);
        }
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales")), c.salesRecorded);
    }
}

}  // namespace
}  // namespace korvala::testing
