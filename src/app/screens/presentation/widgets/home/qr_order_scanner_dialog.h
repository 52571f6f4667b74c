#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvala {

class ProviderContainer;
class QrOrderResolver;
struct AppNotice;

struct QrOrderScannerOptions {
    // Defaults: the order's details, the sale's page, the application's banner.
    std::function<void(const QString& orderId)> openOrder;
    std::function<void(const QString& saleId)> openSale;
    std::function<void(AppNotice)> notify;
};

// Opens an order, a sale or a product from a receipt's code: a hand scanner types into the
// focused field and ends with Enter, or the code is typed. The desktop has no camera, so the
// dialog stays in hand-scanner mode. Tab walks the field, "Bul & Aç" and "Kapat"; Esc closes.
class QrOrderScannerDialog final : public QDialog {
    Q_OBJECT
public:
    using Options = QrOrderScannerOptions;
    QrOrderScannerDialog(QWidget* parent, ProviderContainer& container, Options options = {});
    ~QrOrderScannerDialog() override;

    // Over a 65 % black backdrop; ends when the scanner closes.
    static QCoro::Task<> show(QWidget* context, ProviderContainer& container);
    using QDialog::show;

    QLineEdit* field() const { return field_; }
    QPushButton* findButton() const { return find_; }
    QLabel* errorLabel() const { return error_; }
    bool isBusy() const { return isBusy_; }
    bool isCameraOn() const { return isCameraOn_; }
    // Resolves the code after the screen has shown the busy state.
    void submit(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void resolveNow(const QString& code);
    void render();

    ProviderContainer& container_;
    Options options_;
    // Held apart: the resolver reads the product record, which the home page need not.
    const std::unique_ptr<QrOrderResolver> resolver_;
    QFrame* card_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* camera_ = nullptr;
    QFrame* errorBox_ = nullptr;
    QLabel* error_ = nullptr;
    bool isBusy_ = false;
    bool isCameraOn_ = false;
    bool isFocusedOnce_ = false;
};

}  // namespace korvala
