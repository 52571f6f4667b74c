#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"

namespace korvala {

struct TemplateProduct {
    QString name;
    std::optional<QString> barcode;
    MoneyCents price;
    double vatRate = 0.0;
    QString category;
    bool isWeighed = false;
    int stock = 0;

    bool operator==(const TemplateProduct&) const = default;
};

// A sector's starting product list, offered to a new shop by its business type.
struct IndustryTemplate {
    QString name;
    QStringList categories;
    std::vector<TemplateProduct> products;
};

class IndustryTemplateRegistry {
public:
    IndustryTemplateRegistry() = delete;

    // The four sectors; the first is the fallback. Built once, never changed.
    static const std::vector<IndustryTemplate>& templates();
    // By name (Turkish case rules, trimmed), or by the words "fındık" and "kuruyemiş" within it;
    // the first template when nothing matches.
    static const IndustryTemplate& getTemplate(const QString& businessType);
};

}  // namespace korvala
