#pragma once

#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "presentation/controllers/label_template_editor_notifier.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QNetworkAccessManager;
class QScrollArea;

namespace korvala {

// The logo text decoded: a "data:image/" URI (Base64 after the first comma) or a local file.
// A null image when it does not decode; none for an http(s) address, which is fetched.
std::optional<QImage> decodeLabelLogo(const QString& logo);
bool isRemoteLogo(const QString& logo);

// The shop's logo fitted inside its box, or a shop-front sign in the accent green when the
// logo is missing or fails to load. Addresses are fetched once, with a time limit.
class LabelLogoImage final : public QWidget {
    Q_OBJECT
public:
    explicit LabelLogoImage(QWidget* parent = nullptr);
    void setLogo(const std::optional<QString>& logo);
    // Whether the fallback sign is shown.
    bool isFallback() const { return image_.isNull(); }
    const QImage& image() const { return image_; }

signals:
    void logoChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fetch(const QString& address);

    QString logo_;
    QImage image_;
    QPointer<QNetworkAccessManager> network_;
};

// One line a preview draws: its text (a box or rule has a tag in brackets) and size.
struct LabelPreviewLine {
    QString text;
    double pointSize = 0;
};

// The product label card: a top group (business, rule, brand, name) and a bottom group
// (bar code, digits, price and VAT), centred and scaled down to fit.
class LabelProductPreview final : public QFrame {
public:
    explicit LabelProductPreview(QWidget* parent = nullptr);
    void setContent(const LabelTemplateValues& values, const QString& businessName, const std::optional<QString>& logo);
    // What is drawn, in order.
    std::vector<LabelPreviewLine> lines() const;
    LabelLogoImage* logo() const { return logo_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LabelTemplateValues values_;
    QString businessName_;
    bool hasLogo_ = false;
    LabelLogoImage* logo_;
};

// The order label card: its lines from the top, scrolling inside the card when taller.
class LabelOrderPreview final : public QFrame {
public:
    explicit LabelOrderPreview(QWidget* parent = nullptr);
    void setContent(const LabelTemplateValues& values, const QString& businessName);
    std::vector<LabelPreviewLine> lines() const;

private:
    class Content;
    Content* content_;
    QScrollArea* scroll_;
};

// "Yazı Boyutu" and three segments; exactly one is checked.
class LabelFontSizeSelector final : public QFrame {
    Q_OBJECT
public:
    explicit LabelFontSizeSelector(QWidget* parent = nullptr);
    void setSize(const QString& size);
    QString size() const;
    QAbstractButton* segment(const QString& size) const;

signals:
    void sizeChosen(const QString& size);

private:
    QButtonGroup* group_;
};

// A bordered row: the bold title above the small grey subtitle, the switch at the right.
class LabelToggleTile final : public QFrame {
    Q_OBJECT
public:
    LabelToggleTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setValue(bool isOn);
    bool value() const;
    QCheckBox* toggle() const { return switch_; }
    QString title() const;

signals:
    void toggled(bool isOn);

private:
    QLabel* title_;
    QCheckBox* switch_;
};

}  // namespace korvala
