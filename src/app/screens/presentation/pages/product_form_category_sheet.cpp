/*
 * Lets the user pick a category name from a fixed pool or type a new one. Each edit of the search
 * text runs refresh(), which rebuilds the match list and decides whether the add button is
 * offered. A picked row or the add button stores its name in chosen_ and accepts the dialog, so
 * the opener reads the answer once accepted is emitted. Showing the sheet places it against the
 * bottom edge of its host window.
 */
#include "presentation/pages/product_form_category_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "domain/utils/turkish_text.h"
#include "presentation/controllers/product_form_notifier.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/sales/catalog_icons.h"

namespace korvala {

ProductFormCategorySheet::ProductFormCategorySheet(std::vector<QString> pool, std::optional<QString> selected,
                                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      pool_(std::move(pool)),
      selected_(std::move(selected)),
      search_(new QLineEdit(this)),
      matches_(new QListWidget(this)),
      add_(new QPushButton(this)) {
    setObjectName(QStringLiteral("productCategorySheet"));
    setProperty("posRole", QStringLiteral("sheet"));
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(QStringLiteral("Kategori Seç veya Ekle"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Kategori Seç veya Ekle"), this);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    column->addWidget(title);
    search_->setPlaceholderText(QStringLiteral("Kategori ara veya yeni ad yaz..."));
    search_->addAction(QIcon(catalogIcon(CatalogIcon::search, posColors(this).iconMuted, 32)), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(36);
    column->addWidget(search_);
    add_->setIcon(QIcon(catalogIcon(CatalogIcon::plus, posColors(this).iconMuted, 32)));
    add_->setObjectName(QStringLiteral("addCategoryButton"));
    add_->setMinimumHeight(36);
    column->addWidget(add_);
    matches_->setFrameShape(QFrame::NoFrame);
    matches_->setObjectName(QStringLiteral("categoryMatches"));
    matches_->setStyleSheet(QStringLiteral("#categoryMatches::item { padding: 9px 6px; border-bottom: 1px solid rgba(128, 128, 128, 60); }"));
    column->addWidget(matches_, 1);

    connect(search_, &QLineEdit::textChanged, this, &ProductFormCategorySheet::refresh);
    connect(matches_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The name is stored before accept(), because listeners of accepted read chosenName()
        // while that signal is being delivered.
        chosen_ = item->text();
        accept();
    });
    connect(matches_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chosen_ = item->text();
        accept();
    });
    connect(add_, &QPushButton::clicked, this, [this] {
        chosen_ = canonicalTurkishCategoryName(search_->text());
        accept();
    });
    // Enter in the search field takes nothing: a wedge scan ends with one, and must not add a
    // category named by a barcode. Tab leads to the add button and the list.
    add_->setAutoDefault(false);
    add_->setDefault(false);
    // The text is still empty and no textChanged has fired, so the first list and the add button's
    // visibility have to be set by hand.
    refresh();
    search_->setFocus();
}

// The rows are rebuilt from nothing on each edit, so the mark on the selected category is put on
// again whenever its name is among the matches.
void ProductFormCategorySheet::refresh() {
    matches_->clear();
    for (const QString& name : product_form::pickerMatches(pool_, search_->text())) {
        auto* item = new QListWidgetItem(name, matches_);
        if (selected_ && name == *selected_) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setForeground(QColor(0x11, 0x87, 0x5D));
            item->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        }
    }
    // No label means there is nothing to add for this query, and the button is hidden.
    const std::optional<QString> label = product_form::pickerAddLabel(pool_, search_->text());
    add_->setText(label.value_or(QString()));
    add_->setVisible(label.has_value());
}

void ProductFormCategorySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    place();
    search_->setFocus();
}

// The sheet is a window of its own, so its geometry is in screen coordinates and the host's corner
// is mapped to global first. Without a parent the screen's free area serves instead.
void ProductFormCategorySheet::place() {
    const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = host ? QRect(host->mapToGlobal(QPoint(0, 0)), host->size())
                            : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
    const int width = std::min(area.width(), 680);
    // The share of the host's height is applied last and wins over the 320 floor: a host 400 high
    // gives 260. In a 1280 × 800 host at the origin, a size hint of 400 gives a sheet 680 × 400 at
    // x 300, y 400.
    const int height = std::min(std::max(sizeHint().height(), 320), int(area.height() * maximumHeightShare));
    setGeometry(area.x() + (area.width() - width) / 2, area.y() + area.height() - height, width, height);
}

}  // namespace korvala
