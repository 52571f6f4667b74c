/*
 * Adds an application root and a notification host to the sales flow fixture, so that widget tests
 * get styled windows and a folder for their pictures.
 */
#pragma once

#include <QDir>
#include <memory>

#include "app/sales_flow/sales_flow_fixture.h"
#include "config/theme/my_app.h"
#include "presentation/widgets/app_notification_host.h"
#include "support/test_paths.h"

namespace korvala::testing {

// The sales layer over real files, with the application's root and style for the widgets.
class CheckoutWidgetTest : public SalesFlowTest {
protected:
    // The base comes first because container() is passed to the root; the host must exist before
    // the root, which gets a plain pointer to it. TearDown goes the other way.
    void SetUp() override {
        SalesFlowTest::SetUp();
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
    }
    void TearDown() override {
        root_.reset();
        notices_.reset();
        SalesFlowTest::TearDown();
    }
    static QString screenPath(const QString& name) {
        const QString folder = korvala::testing::buildPath(QStringLiteral("screens"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    // A top-level window of the page's colour.
    std::unique_ptr<QWidget> window(const QSize& size) {
        // The frame is a child of root_ but owned by the caller, so it must go before TearDown
        // destroys the root.
        auto frame = std::make_unique<QWidget>(root_.get(), Qt::Window);
        frame->setProperty("posRole", QStringLiteral("page"));
        frame->setAttribute(Qt::WA_StyledBackground);
        frame->resize(size);
        return frame;
    }

    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
};

}  // namespace korvala::testing
