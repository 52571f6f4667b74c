/*
 * Checks the cart's counting, texts and quantity rules as plain calls, then drives a CartPanel and
 * an AnimatedCartTab with simulated clicks, keys and drags. In the panel tests a click reaches a
 * callback, which writes to a log and passes the action to the sales flow; the flow's listener
 * then hands the new lines back to the panel. So a test can compare what was asked, what the flow
 * holds and what is on the screen. The window owns the panel, and show() has to run before a test
 * touches it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "app/checkout/checkout_widget_fixture.h"
#include "app/sales_flow/sales_flow_products.h"
#include "domain/repositories/product_entity.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/sales/animated_cart_tab.h"
#include "presentation/widgets/sales/cart_dialogs.h"
#include "presentation/widgets/sales/cart_line_view.h"
#include "presentation/widgets/sales/cart_panel.h"
#include "presentation/widgets/sales/cart_panel_model.h"

namespace korvala::testing {
namespace {

// Keeps the order of lineViews(), so a test can check the order of the lines as well as which ones
// are there.
std::vector<QString> idsOnScreen(const CartPanel& panel) {
    std::vector<QString> ids;
    for (const CartLineView* view : panel.lineViews()) ids.push_back(view->productId());
    return ids;
}

// A left-button drag along the line from its right part, `distance` pixels to the left.
void dragLeft(QWidget& line, int distance) {
    // Starts 20 pixels in from the right edge, at half height. A negative distance turns the whole
    // drag round to the right.
    const QPointF start(line.width() - 20, line.height() / 2.0);
    const QPointF end = start - QPointF(distance, 0);
    const QPointF global = line.mapToGlobal(start);
    QMouseEvent press(QEvent::MouseButtonPress, start, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&line, &press);
    for (int step = 1; step <= 4; ++step) {
        // Four equal steps: a distance of 100 puts the moves at 25, 50, 75 and 100 pixels, so the
        // last move already lies where the release happens. Dividing by 4.0 keeps fractions of a
        // pixel for other distances.
        const QPointF at = start - QPointF(distance * step / 4.0, 0);
        // Qt's rule for a move: no button changed, hence NoButton first, while the held left
        // button goes into the second argument. Without it the move would look like plain
        // hovering.
        QMouseEvent move(QEvent::MouseMove, at, line.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&line, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, end, line.mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers before it returns, so a caller can check the outcome of the drag at once.
    QCoreApplication::sendEvent(&line, &release);
}

TEST(CartPanelModelTest, CountOneForEachWeighedLineAndPiecesOtherwise) {
    ProductEntity tea;
    tea.id = QStringLiteral("TEA");
    ProductEntity nuts;
    nuts.id = QStringLiteral("NUT");
    nuts.saleType = QStringLiteral("weighed");
    const CartLines<ProductEntity> products{{tea.id, tea}, {nuts.id, nuts}};
    // Three pieces of tea and one weighed line make 4; the 750 grams don't enter the count.
    EXPECT_EQ(cartItemCount({{tea.id, 3}, {nuts.id, 750}}, products), 4);
    // A line whose product is not in the map is counted by pieces: 2 for the tea, 1 for GONE and 1
    // for the nuts give 4.
    EXPECT_EQ(cartItemCount({{tea.id, 2}, {QStringLiteral("GONE"), 1}, {nuts.id, 1250}}, products), 4);
    EXPECT_EQ(cartItemCount({}, products), 0);
    // Weighed quantities are whole grams shown as kilograms with three decimals, a comma before
    // them and a dot between thousands.
    EXPECT_EQ(cartQuantityText(nuts, 750), QStringLiteral("0,750 kg"));
    EXPECT_EQ(cartQuantityText(nuts, 1234567), QStringLiteral("1.234,567 kg"));
    nuts.price = 120;
    EXPECT_EQ(cartLineDetailText(nuts, 1250), QStringLiteral("₺120,00/kg × 1,250 kg"));
    // 120 per kilogram times 1,250 kg is 150.
    EXPECT_EQ(cartLineTotalText(nuts, 1250), QStringLiteral("₺150,00"));
    // What the line charges, to the kuruş: 4,6275 is 4,63 and 3,3267 is 3,33.
    nuts.price = 12.34;
    EXPECT_EQ(cartLineTotalText(nuts, 375), QStringLiteral("₺4,63"));
    nuts.price = 9.99;
    EXPECT_EQ(cartLineTotalText(nuts, 333), QStringLiteral("₺3,33"));
    tea.price = 12.5;
    // The same 1250 on a product not sold by weight means pieces, so it gets a thousands dot and
    // no unit.
    EXPECT_EQ(cartLineDetailText(tea, 1250), QStringLiteral("₺12,50 × 1.250"));
}

TEST(CartPanelModelTest, QuantityInputRefusesWhatCannotReachTheCart) {
    struct Case {
        const char* name;
        double stock;
        QString text;
        std::optional<QString> error;
    };
    // One message covers both numbers below 1 and text that is no whole number, so "2.5" is
    // refused with it although 2.5 lies within the stock of 5.
    const QString tooFew = QStringLiteral("En az 1 olmalı");
    // An empty error means the text is accepted. The stock itself is still allowed, one more is
    // not. A stock of 0 counts as unknown and sets no upper limit, and a fractional stock is named
    // unrounded in its message: 3 is over 2.5.
    const std::vector<Case> cases{
        {"within stock", 5, QStringLiteral("3"), std::nullopt},
        {"at stock", 5, QStringLiteral("5"), std::nullopt},
        {"over stock", 5, QStringLiteral("6"), QStringLiteral("Stok yetersiz (max 5)")},
        {"zero", 5, QStringLiteral("0"), tooFew},
        {"empty", 5, QString(), tooFew},
        {"letters", 5, QStringLiteral("üç"), tooFew},
        {"digits and letters", 5, QStringLiteral("3a"), tooFew},
        {"fraction", 5, QStringLiteral("2.5"), tooFew},
        {"negative", 5, QStringLiteral("-2"), tooFew},
        {"unknown stock has no limit", 0, QStringLiteral("9999"), std::nullopt},
        {"fractional stock", 2.5, QStringLiteral("3"), QStringLiteral("Stok yetersiz (max 2.5)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CartQuantityInput(c.stock).errorFor(c.text), c.error);
    }
    EXPECT_EQ(CartQuantityInput(5).stockLine(), QStringLiteral("Stokta: 5 adet"));
    EXPECT_EQ(CartQuantityInput(5).limitLine(), QStringLiteral("Maksimum: 5"));
    EXPECT_EQ(CartQuantityInput(0).stockLine(), QStringLiteral("Stok bilgisi yok"));
    EXPECT_EQ(CartQuantityInput(0).limitLine(), QString());
}

// The panel bound straight to the flow, as the page binds it once its guards let an action by.
class CartPanelTest : public CheckoutWidgetTest {
protected:
    // The order matters: the listener writes to panel_, so it goes before the frame that deletes
    // the panel. The base class takes down its own part last, when no widget of this fixture is
    // left.
    void TearDown() override {
        subscription_ = {};
        frame_.reset();
        CheckoutWidgetTest::TearDown();
    }
    // Callbacks that log and then act do so in that order, so the log shows a request even when
    // the flow leaves the cart as it was.
    CartPanel::Actions actions() {
        CartPanel::Actions a;
        a.onClearCart = [this] { log_.push_back(QStringLiteral("clear")), flow().clearCart(); };
        a.onDecrement = [this](const ProductEntity& p) { log_.push_back(QStringLiteral("minus ") + p.id), flow().removeFromCart(p); };
        a.onIncrement = [this](const ProductEntity& p) { log_.push_back(QStringLiteral("plus ") + p.id), flow().addToCart(p); };
        // Only logs; weighing again changes nothing in the flow here.
        a.onReweigh = [this](const ProductEntity& p) { log_.push_back(QStringLiteral("reweigh ") + p.id); };
        a.onRemoveLine = [this](const ProductEntity& p) {
            log_.push_back(QStringLiteral("remove ") + p.id);
            // With the flag set, the request is logged but the cart stays as it is, which is how a
            // refused removal looks to the panel.
            if (!isRemovalRefused_) flow().deleteFromCart(p);
        };
        a.onQuantityChanged = [this](const ProductEntity& p, std::int64_t q) {
            log_.push_back(QStringLiteral("set %1 %2").arg(p.id).arg(q));
            flow().updateQuantity(p, q);
        };
        return a;
    }
    CartPanel& show(QSize size = QSize(420, 640)) {
        frame_ = window(size);
        panel_ = new CartPanel(actions(), nullptr, frame_.get());
        panel_->setGeometry(QRect(QPoint(), size));
        // The panel gets its lines through this listener alone. An action that doesn't reach the
        // flow therefore changes no line on the screen.
        subscription_ = flow().addListener(
            [this](const SalesFlowState& s) { panel_->setLines(s.cartQuantities, s.cartProducts); });
        frame_->show();
        QCoreApplication::processEvents();
        return *panel_;
    }
    // Collects the flash count of each line by product id. Comparing whole maps also catches a
    // flash on a line that should have stayed quiet.
    std::map<QString, int> flashes() const {
        std::map<QString, int> runs;
        for (const CartLineView* view : panel_->lineViews()) runs[view->productId()] = view->highlightRuns();
        return runs;
    }
    // The product's quantity field is its stock, from which the quantity dialog takes its limit; 0
    // means that the stock is unknown.
    static ProductEntity stocked(const QString& id, double stock) {
        ProductEntity product = piece(id, 10);
        product.quantity = stock;
        return product;
    }

    std::unique_ptr<QWidget> frame_;
    // Owned by frame_ as its Qt parent, so the pointer is dead once the frame is reset.
    CartPanel* panel_ = nullptr;
    ListenerSubscription subscription_;
    std::vector<QString> log_;
    bool isRemovalRefused_ = false;
};

TEST_F(CartPanelTest, NewestFirstAndAChangedLineKeepsItsPlaceAndAloneFlashes) {
    CartPanel& panel = show();
    EXPECT_FALSE(panel.emptyState()->isHidden());
    EXPECT_TRUE(panel.countBadge()->isHidden());
    EXPECT_TRUE(panel.clearButton()->isHidden());

    flow().addToCart(piece(QStringLiteral("A"), 10, QStringLiteral("Çay")));
    flow().addToCart(piece(QStringLiteral("A"), 10, QStringLiteral("Çay")));
    flow().addToCart(piece(QStringLiteral("B"), 5, QStringLiteral("Şeker")));
    flow().addMeasuredToCart(weighed(QStringLiteral("W"), 120), 1250);
    // A was added twice, but the second piece only raised its line and did not move it to the top.
    // The badge reads 4: two pieces of A, one of B and one for the weighed line.
    EXPECT_THAT(idsOnScreen(panel), ::testing::ElementsAre(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("A")));
    EXPECT_EQ(panel.countBadge()->text(), QStringLiteral("4 ürün"));
    EXPECT_FALSE(panel.clearButton()->isHidden());
    const CartLineView* weighedLine = panel.lineView(QStringLiteral("W"));
    EXPECT_EQ(weighedLine->detailLabel()->toolTip(), QStringLiteral("₺120,00/kg × 1,250 kg"));
    EXPECT_EQ(weighedLine->plusButton(), nullptr);
    EXPECT_NE(weighedLine->reweighButton(), nullptr);
    EXPECT_EQ(panel.lineView(QStringLiteral("A"))->quantityButton()->text(), QStringLiteral("2"));

    // Taken after the lines were added, so flashes from adding them don't count against the click
    // that follows.
    const std::map<QString, int> before = flashes();
    // The click runs the whole circle before it returns: callback, flow, listener, setLines. That
    // is why the checks below need no turn of the event loop.
    panel.lineView(QStringLiteral("A"))->plusButton()->click();
    EXPECT_THAT(idsOnScreen(panel), ::testing::ElementsAre(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("A")));
    std::map<QString, int> expected = before;
    ++expected[QStringLiteral("A")];
    EXPECT_EQ(flashes(), expected);
    EXPECT_TRUE(panel.lineView(QStringLiteral("A"))->isHighlighting());
    EXPECT_EQ(panel.lineView(QStringLiteral("A"))->quantityButton()->text(), QStringLiteral("3"));
    EXPECT_EQ(panel.countBadge()->text(), QStringLiteral("5 ürün"));

    // A change elsewhere in the state (the customer, the method) flashes nothing.
    flow().setPaymentMethod(QStringLiteral("card"));
    EXPECT_EQ(flashes(), expected);
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame_->grab().save(screenPath(QStringLiteral("cart_panel_lines"))));
}

TEST_F(CartPanelTest, MinusOnTheLastPieceOfTheLastLineEmptiesTheCart) {
    CartPanel& panel = show();
    flow().addToCart(piece(QStringLiteral("A"), 10));
    CartLineView* line = panel.lineView(QStringLiteral("A"));
    ASSERT_NE(line, nullptr);
    // One piece less than one leaves no line. The view behind `line` is no longer among the
    // panel's views after this, so the checks go through the panel and the pointer is not used
    // again.
    line->minusButton()->click();
    EXPECT_TRUE(flow().state().cartQuantities.empty());
    EXPECT_TRUE(panel.lineViews().empty());
    EXPECT_FALSE(panel.emptyState()->isHidden());
    EXPECT_TRUE(panel.countBadge()->isHidden());
    EXPECT_TRUE(panel.clearButton()->isHidden());
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame_->grab().save(screenPath(QStringLiteral("cart_panel_empty"))));
}

TEST_F(CartPanelTest, TheQuantityDialogSetsOnlyAValidNumber) {
    CartPanel& panel = show();
    flow().addToCart(stocked(QStringLiteral("A"), 5));
    panel.lineView(QStringLiteral("A"))->quantityButton()->click();
    CartQuantityDialog* dialog = panel.quantityDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->stockLabel()->text(), QStringLiteral("Stokta: 5 adet"));
    // The field opens with the quantity that the cart holds now.
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog->hintLabel()->text(), QStringLiteral("Maksimum: 5"));
    QPushButton* apply = dialog->footer()->confirmButton();
    EXPECT_EQ(apply->text(), QStringLiteral("Güncelle"));

    for (const QString& text : {QStringLiteral("6"), QStringLiteral("0"), QString(), QStringLiteral("abc")}) {
        // For the empty text keyClicks types nothing, so clearing the field has to bring up the
        // error by itself.
        dialog->field()->clear();
        QTest::keyClicks(dialog->field(), text);
        EXPECT_FALSE(apply->isEnabled()) << text.toStdString();
        EXPECT_EQ(dialog->hintLabel()->text(), text == QLatin1String("6") ? QStringLiteral("Stok yetersiz (max 5)")
                                                                           : QStringLiteral("En az 1 olmalı"));
        // Enter does not get past a disabled "Güncelle" either.
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
    }
    // None of the refused texts, nor the Enter after each, got as far as the quantity callback.
    EXPECT_TRUE(log_.empty());
    ASSERT_TRUE(dialog->grab().save(screenPath(QStringLiteral("cart_quantity_dialog_error"))));
    dialog->field()->clear();
    QTest::keyClicks(dialog->field(), QStringLiteral("3"));
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("set A 3")));
    // The typed number replaces the quantity: one piece becomes 3, where adding would give 4.
    EXPECT_EQ(*findCartLine(flow().state().cartQuantities, QStringLiteral("A")), 3);
    // The dialog goes away on a later turn of the event loop, so the loop has to run before the
    // panel is asked for it.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.quantityDialog(), nullptr);
}

TEST_F(CartPanelTest, WithoutStockTheDialogHasNoLimitAndCancelChangesNothing) {
    CartPanel& panel = show();
    flow().addToCart(stocked(QStringLiteral("A"), 0));
    panel.showQuantityDialog(QStringLiteral("A"));
    CartQuantityDialog* dialog = panel.quantityDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->stockLabel()->text(), QStringLiteral("Stok bilgisi yok"));
    dialog->field()->setText(QStringLiteral("250"));
    EXPECT_TRUE(dialog->footer()->confirmButton()->isEnabled());
    dialog->footer()->cancelButton()->click();
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(*findCartLine(flow().state().cartQuantities, QStringLiteral("A")), 1);
    // Weighed lines have no quantity dialog.
    flow().addMeasuredToCart(weighed(QStringLiteral("W"), 100), 500);
    // Lets the cancelled dialog disappear first; a dialog found below could then only be one
    // opened for the weighed line.
    QCoreApplication::processEvents();
    panel.showQuantityDialog(QStringLiteral("W"));
    EXPECT_EQ(panel.quantityDialog(), nullptr);
}

TEST_F(CartPanelTest, ClearingAsksFirst) {
    CartPanel& panel = show();
    flow().addToCart(piece(QStringLiteral("A"), 10));
    panel.clearButton()->click();
    ASSERT_NE(panel.clearDialog(), nullptr);
    panel.clearDialog()->footer()->cancelButton()->click();
    EXPECT_EQ(flow().state().cartQuantities.size(), 1u);
    // The cancelled question needs a turn of the loop to go, so that the next click is answered by
    // a new dialog.
    QCoreApplication::processEvents();
    panel.clearButton()->click();
    ASSERT_NE(panel.clearDialog(), nullptr);
    EXPECT_EQ(panel.clearDialog()->footer()->confirmButton()->text(), QStringLiteral("Evet, Temizle"));
    ASSERT_TRUE(panel.clearDialog()->grab().save(screenPath(QStringLiteral("cart_clear_dialog"))));
    panel.clearDialog()->footer()->confirmButton()->click();
    // A single entry: cancelling the first question asked the flow for nothing.
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("clear")));
    EXPECT_TRUE(flow().state().cartQuantities.empty());
}

TEST_F(CartPanelTest, DraggingALineFarLeftAsksForItsRemoval) {
    CartPanel& panel = show();
    flow().addToCart(piece(QStringLiteral("A"), 10));
    flow().addToCart(piece(QStringLiteral("B"), 10));
    CartLineView* line = panel.lineView(QStringLiteral("A"));
    // The distance, in whole pixels, at which letting go asks for removal. The drags stop 10
    // pixels short of it or go 10 beyond, which keeps rounding out of the result.
    const int mark = static_cast<int>(line->width() * CartLineView::removeFraction);

    dragLeft(*line, mark - 10);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(line->dragOffset(), 0);
    // A drag to the right never removes.
    dragLeft(*line, -mark - 10);
    // The negative distance moves the pointer right by more than the mark, so the direction alone
    // decides here, not the length.
    EXPECT_TRUE(log_.empty());

    // A refused removal must leave the very same view, moved back to offset 0, not a rebuilt one.
    // The next drag relies on this, as it uses the same pointer.
    isRemovalRefused_ = true;
    dragLeft(*line, mark + 10);
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("remove A")));
    EXPECT_EQ(panel.lineView(QStringLiteral("A")), line);
    EXPECT_EQ(line->dragOffset(), 0);
    EXPECT_TRUE(line->isVisible());

    isRemovalRefused_ = false;
    dragLeft(*line, mark + 10);
    EXPECT_EQ(panel.lineView(QStringLiteral("A")), nullptr);
    EXPECT_THAT(idsOnScreen(panel), ::testing::ElementsAre(QStringLiteral("B")));
}

TEST_F(CartPanelTest, TheTabPopsOnlyWhenTheCountGrows) {
    flow().addToCart(piece(QStringLiteral("A"), 10));
    // Local, so the tab it owns is deleted at the end of the test, before TearDown takes the rest
    // apart.
    const auto frame = window(QSize(120, 60));
    // A restored cart pops once when the tab first shows.
    auto* tab = new AnimatedCartTab(container(), frame.get());
    EXPECT_EQ(tab->count(), 1);
    EXPECT_EQ(tab->popRuns(), 1);
    flow().addMeasuredToCart(weighed(QStringLiteral("W"), 100), 500);
    EXPECT_EQ(tab->count(), 2);
    EXPECT_EQ(tab->popRuns(), 2);
    // More grams on a weighed line, a payment change: the count stays, nothing pops.
    flow().addMeasuredToCart(weighed(QStringLiteral("W"), 100), 250);
    flow().setPaymentMethod(QStringLiteral("card"));
    EXPECT_EQ(tab->popRuns(), 2);
    flow().removeFromCart(piece(QStringLiteral("A"), 10));
    EXPECT_EQ(tab->count(), 1);
    EXPECT_EQ(tab->popRuns(), 2);
    // Only the weighed line is left, counting 1, so 119 pieces bring the tab to 120.
    for (int i = 0; i < 119; ++i) flow().addToCart(piece(QStringLiteral("B"), 1));
    EXPECT_EQ(tab->count(), 120);
    EXPECT_TRUE(tab->isPopping());
    frame->show();
    (void)QTest::qWaitFor([&] { return !tab->isPopping(); }, 60'000);
    // The wait ends as soon as the tab is still, with 60 seconds as its ceiling. Its result is
    // dropped because this line reports a timeout. At rest the scale must be exactly 1, or the
    // picture would show a tab caught in mid-pop.
    EXPECT_FALSE(tab->isPopping());
    EXPECT_DOUBLE_EQ(tab->scale(), 1.0);
    ASSERT_TRUE(frame->grab().save(screenPath(QStringLiteral("cart_tab_120"))));
}

}  // namespace
}  // namespace korvala::testing
