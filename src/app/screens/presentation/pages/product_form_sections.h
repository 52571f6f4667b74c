#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "presentation/controllers/product_form_notifier.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace korvala {

class ProductImage;
class ProductImagePeerLookup;

// A labelled text field of the product form with its message line under it.
class ProductFormTextField final : public QWidget {
public:
    ProductFormTextField(const QString& label, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    QLineEdit* edit() const { return edit_; }
    QLabel* message() const { return message_; }
    void setMessage(const std::optional<QString>& text);

private:
    QLabel* label_;
    QLineEdit* edit_;
    QLabel* message_;
};

// Checkable pills in wrapping rows; the arrow keys move between them and Space takes one.
class ProductFormPillRow final : public QWidget {
    Q_OBJECT
public:
    explicit ProductFormPillRow(QWidget* parent = nullptr);
    // Replaces the pills when the labels changed; keeps them (and the focus) otherwise.
    void setPills(const std::vector<QString>& labels);
    void setSelected(const std::optional<QString>& label);
    QPushButton* pill(const QString& label) const;
    const std::vector<QPushButton*>& pills() const { return pills_; }

signals:
    void pillPressed(const QString& label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QString> labels_;
    std::vector<QPushButton*> pills_;
};

// Sale price and stock side by side from 360 px of the row's width, else price above stock.
class ProductPriceStockRow final : public QWidget {
public:
    static constexpr int sideBySideWidth = 360;

    ProductPriceStockRow(QWidget* price, QWidget* stock, QWidget* parent = nullptr);
    bool isSideBySide() const { return layout_->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_;
};

// The body of the product form: the card (name and photo, category, unit, price and stock)
// and the collapsible extras. It shows a ProductFormState and reports what the user does.
class ProductFormSections final : public QWidget {
    Q_OBJECT
public:
    explicit ProductFormSections(QWidget* parent = nullptr);

    // Shows the state; fields keep their cursor when their text did not change.
    void render(const ProductFormState& state, const std::vector<QString>& pool, const ProductFormErrors& errors,
                const std::optional<QString>& supportFolder);

    // The shared-picture rules the photo is shown with.
    void setPeerLookup(std::shared_ptr<const ProductImagePeerLookup> peers) { peers_ = std::move(peers); }

    ProductFormTextField* field(ProductFormField which) const { return fields_.at(which); }
    QToolButton* photoTile() const { return photoTile_; }
    ProductFormPillRow* categoryPills() const { return categoryPills_; }
    QPushButton* categoryPickerButton() const { return categoryPicker_; }
    QLabel* categoryLabel() const { return categoryLabel_; }
    QLabel* categoryMessage() const { return categoryMessage_; }
    ProductFormPillRow* unitPills() const { return unitPills_; }
    ProductFormPillRow* vatPills() const { return vatPills_; }
    ProductPriceStockRow* priceStockRow() const { return priceStockRow_; }
    QPushButton* extrasHeader() const { return extrasHeader_; }
    QLabel* extrasSubtitle() const { return extrasSubtitle_; }
    QWidget* extrasBody() const { return extrasBody_; }
    QToolButton* internalBarcodeButton() const { return internalBarcode_; }
    // The focusable widgets in reading order; the pills change, so the chain is set again.
    std::vector<QWidget*> focusChain() const;

signals:
    void textEdited(ProductFormField field, const QString& text);
    void unitChosen(const QString& key);
    void vatChosen(int rate);
    void categoryChosen(const QString& name);
    void categoryPickerRequested();
    void extrasToggled();
    void photoRequested();
    void internalBarcodeRequested();

private:
    QWidget* buildCard();
    QWidget* buildExtras();
    ProductFormTextField* addField(ProductFormField which, const QString& label, QWidget* parent);
    void renderPhoto(const ProductFormState& state, const std::optional<QString>& supportFolder);

    std::map<ProductFormField, ProductFormTextField*> fields_;
    QToolButton* photoTile_ = nullptr;
    QPointer<ProductImage> photo_;
    std::shared_ptr<const ProductImagePeerLookup> peers_;
    std::optional<QString> shownImage_;
    QLabel* categoryLabel_ = nullptr;
    QPushButton* categoryPicker_ = nullptr;
    ProductFormPillRow* categoryPills_ = nullptr;
    QLabel* categoryMessage_ = nullptr;
    ProductFormPillRow* unitPills_ = nullptr;
    ProductPriceStockRow* priceStockRow_ = nullptr;
    QPushButton* extrasHeader_ = nullptr;
    QLabel* extrasSubtitle_ = nullptr;
    QWidget* extrasBody_ = nullptr;
    ProductFormPillRow* vatPills_ = nullptr;
    QToolButton* internalBarcode_ = nullptr;
};

}  // namespace korvala
