/*
 * Builds the best-seller section of a report: a sort toggle and a search field above an area that
 * shows one state at a time. Input goes from the toggle and the search into the model, and the
 * model's changed signal leads back to render(), which swaps the area's content for an error card,
 * a loading card, an empty state or the ranking. Rows are not patched in place; a render that
 * shows the ranking makes new ones from the model's view. The local helpers draw a row, its badge
 * and the search icon.
 */
#include "presentation/pages/reports/products_tab.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/report_tabs_model.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/painted_box.h"
#include "presentation/widgets/product_image.h"
#include "presentation/widgets/reports/shared_report_widgets.h"

namespace korvala {

namespace {

// A best seller's row, on the hover colour while it has the focus.
class RankingRow final : public QFrame {
public:
    RankingRow(const QColor& focused, QWidget* parent) : QFrame(parent), focused_(focused) {}

protected:
    // The base paint is left out, so a row without the focus draws nothing and its parent's
    // background shows through.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.fillRect(rect(), focused_);
    }
    // paintEvent depends on hasFocus(), so both focus handlers ask for a repaint.
    void focusInEvent(QFocusEvent* event) override {
        QFrame::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QFrame::focusOutEvent(event);
        update();
    }

private:
    QColor focused_;
};

// The rank on a round badge with a ring of the surface colour.
class RankBadge final : public QLabel {
public:
    RankBadge(int rank, const QColor& fill, const QColor& ring, QWidget* parent)
        : QLabel(QString::number(rank), parent), fill_(fill), ring_(ring) {
        toneLabel(this, Qt::white, true, 11);
    }

protected:
    // The inner block ends this painter before QLabel opens its own, because a widget can have
    // only one active painter. The label then draws the number on top of the disc.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ring_, 2));
            painter.setBrush(fill_);
            // The 2 px pen is centred on the outline and reaches 1 px to either side. Inset by 1,
            // the ellipse in a 22 px badge is 20 px wide and its ring ends exactly at the edge.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        QLabel::paintEvent(event);
    }

private:
    QColor fill_;
    QColor ring_;
};

// Lays out the picture on the left and three lines on the right: name and revenue, caption and
// quantity, then the fraction bar. The names and captions take the spare width and elide, so the
// figures keep theirs. byQuantity only changes how the quantity looks here; the order of the rows
// comes from the caller.
QWidget* rankingRow(const report_tabs::BestSellerRow& row, bool byQuantity, const std::optional<QString>& supportFolder,
                    QWidget* parent) {
    const PosColorPalette& colors = posColors(parent);
    auto* widget = new RankingRow(colors.hover, parent);
    widget->setObjectName(QStringLiteral("bestSellerRow"));
    // Reached with Tab but not by clicking, so a mouse press does not put the focus colour on a
    // row.
    widget->setFocusPolicy(Qt::TabFocus);
    widget->setAccessibleName(QString::number(row.rank) + QStringLiteral(". ") + row.name);
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    line->addWidget(new RankedProductImage(row.rank, row.productId, row.imageReference, supportFolder, widget));
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    auto* name = new ElidedLabel(widget);
    name->setObjectName(QStringLiteral("productName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setFullText(row.name);
    auto* revenue = toneLabel(new QLabel(row.revenue, widget), colors.isDark ? QColor(0x47, 0xA1, 0x7F) : report_tabs::deepGreen,
                              true);
    revenue->setObjectName(QStringLiteral("productRevenue"));
    first->addWidget(name, 1);
    first->addWidget(revenue);
    auto* second = new QHBoxLayout;
    auto* caption = new ElidedLabel(widget);
    caption->setObjectName(QStringLiteral("productCaption"));
    toneLabel(caption, colors.textSecondary, false, 12);
    caption->setFullText(row.caption);
    auto* quantity = toneLabel(new QLabel(row.quantity, widget), byQuantity ? report_tabs::cardBlue : colors.textSecondary,
                               byQuantity, 12);
    quantity->setObjectName(QStringLiteral("productQuantity"));
    second->addWidget(caption, 1);
    second->addWidget(quantity);
    column->addLayout(first);
    column->addLayout(second);
    column->addWidget(new ReportFractionBar(row.fraction, row.bar, widget));
    line->addLayout(column, 1);
    return widget;
}

// Draws a magnifying glass. The circle has its centre at (13, 13) and a radius of 8, so its edge
// on the diagonal lies near 18.7 and the handle starting at (19, 19) touches it.
QIcon searchIcon(const QColor& colour) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(5, 5, 16, 16));
    painter.drawLine(QPointF(19, 19), QPointF(27, 27));
    // Painting must be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(picture);
}

}  // namespace

// The widget is 44 + 6 = 50 px square. The picture sits at (6, 6) and fills the rest, while the 22
// px badge starts at (0, 0) and so covers a 16 px corner of the picture.
RankedProductImage::RankedProductImage(int rank, const QString& productId, std::optional<QString> imageReference,
                                       std::optional<QString> supportFolder, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("rankedProductImage"));
    setFixedSize(side + 6, side + 6);
    badge_ = report_tabs::rankBadgeColour(rank, posColors(parent).textSecondary);
    auto* image = new ProductImage(std::move(imageReference), productId, side, std::move(supportFolder), this);
    image->setGeometry(6, 6, side, side);
    badgeLabel_ = new RankBadge(rank, badge_, posColors(parent).surface, this);
    badgeLabel_->setObjectName(QStringLiteral("rankBadge"));
    badgeLabel_->setAlignment(Qt::AlignCenter);
    badgeLabel_->setGeometry(0, 0, 22, 22);
    badgeLabel_->raise();
}

ProductsSection::ProductsSection(ProviderContainer& container, DateRange period, QWidget* parent)
    : QWidget(parent), container_(container), model_(container, period) {
    setObjectName(QStringLiteral("productsSection"));
    // Read once and kept, so later renders pass the same folder to the rows without asking the
    // container again.
    supportFolder_ = *container_.read(appDocumentsDirectoryProvider);
    toggle_ = new ReportSegmentedToggle({QStringLiteral("Ciroya Göre"), QStringLiteral("Adede Göre")}, 0);
    toggle_->setObjectName(QStringLiteral("productSortToggle"));
    auto* header = new ReportSectionHeader(QStringLiteral("En Çok Satanlar"), QStringLiteral("trophy"), toggle_, this);
    const PosColorPalette& colors = posColors(parent);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("bestSellerSearch"));
    search_->setPlaceholderText(QStringLiteral("Ürün adı veya kategori ara..."));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(36);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px; "
                                          "padding: 4px 10px; } QLineEdit:focus { border-color: %3; }")
                               .arg(colors.surface.name(), colors.border.name(), report_tabs::cashGreen.name()));
    search_->addAction(searchIcon(colors.textSecondary), QLineEdit::LeadingPosition);
    result_ = new QWidget(this);
    result_->setObjectName(QStringLiteral("bestSellerResult"));
    auto* resultLayout = new QVBoxLayout(result_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(header);
    layout->addWidget(search_);
    layout->addWidget(result_);
    // Tab goes from the second, last segment to the search. setTabOrder needs both widgets in one
    // window, so it comes after the header has been given the toggle.
    setTabOrder(toggle_->segment(1), search_);

    // Segment 1 is quantity and segment 0 is revenue; render() uses the same mapping in reverse.
    connect(toggle_, &ReportSegmentedToggle::pressed, this, [this](int index) { model_.setByQuantity(index == 1); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setSearch(text); });
    connect(&model_, &BestSellersModel::changed, this, &ProductsSection::render);
    // The first render is called directly, so the area has content without waiting for a change
    // from the model.
    render();
}

// render() leaves a single item in the layout, so the last item is the current piece. The result
// is null if the layout is empty.
QWidget* ProductsSection::shown() const {
    QLayout* layout = result_->layout();
    QLayoutItem* item = layout->count() > 0 ? layout->itemAt(layout->count() - 1) : nullptr;
    return item ? item->widget() : nullptr;
}

void ProductsSection::render() {
    toggle_->setSelected(model_.isByQuantity() ? 1 : 0);
    auto* layout = static_cast<QVBoxLayout*>(result_->layout());
    // takeAt hands over the layout item but not its widget, so the two are freed separately. The
    // widget goes through deleteLater because this call may come from a signal of that very
    // widget, such as the retry of the error card. It is hidden at once, since it remains a child
    // of the area until the event loop deletes it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const auto& value = model_.products();
    QWidget* next = nullptr;
    // The error is tested first, so it wins even when an earlier result is still available.
    if (value && value->hasError()) {
        next = new ReportErrorCard(QStringLiteral("Ürün performansı yüklenemedi."), [this] { model_.retry(); }, result_);
    } else if (!value || !value->latest()) {
        next = new ReportLoadingCard(360, result_);
    } else {
        const report_tabs::BestSellers view = model_.view();
        if (view.rows.empty()) {
            next = new ReportEmptyState(QStringLiteral("box"), view.emptyTitle, view.emptyText, result_);
        } else {
            auto* list = new QWidget;
            list->setObjectName(QStringLiteral("bestSellerRanking"));
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 4, 0, 4);
            rows->setSpacing(0);
            for (std::size_t i = 0; i < view.rows.size(); ++i) {
                rows->addWidget(rankingRow(view.rows[i], model_.isByQuantity(), supportFolder_, list));
                // Dividers go between rows only: three rows get two.
                if (i + 1 < view.rows.size()) {
                    rows->addWidget(reportDivider(list));
                }
            }
            next = new ReportPanel(list, 0, result_);
        }
    }
    layout->addWidget(next);
}

}  // namespace korvala
