#pragma once
// The catalogue the counter benches sell from: made-up Turkish names from syllables and
// 13-digit codes starting with 869, stored through the product repository as the product
// form stores them.
#include <QChar>
#include <QString>
#include <iterator>
#include <random>

#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"

namespace korvala::bench {

inline const char* const kSyllables[] = {"ka", "le", "mi", "şe", "ke", "ro", "de", "fe", "te", "sü", "pe", "yı",
                                         "fı", "nd", "ık", "ek", "me", "si", "lg", "ma", "za", "bi", "kü", "vi"};

inline QString wordFrom(std::mt19937& random, int syllables) {
    QString word;
    for (int i = 0; i < syllables; ++i) word += QString::fromUtf8(kSyllables[random() % std::size(kSyllables)]);
    word[0] = word[0].toUpper();
    return word;
}

// The product's id, which the counter also reads as its barcode.
inline QString barcodeOf(int i) { return QStringLiteral("869%1").arg(i, 10, 10, QChar(u'0')); }

// `count` products of 10 pieces each; the caller holds one transaction around it.
inline void createProducts(IProductRepository& products, int count, std::mt19937& random) {
    for (int i = 0; i < count; ++i) {
        ProductEntity product;
        product.id = barcodeOf(i);
        product.name = QStringLiteral("%1 %2 %3").arg(wordFrom(random, 3), wordFrom(random, 2)).arg(i % 300);
        product.price = static_cast<double>(random() % 10000) / 100.0;
        product.quantity = 10;
        products.create(product);
    }
}

}  // namespace korvala::bench
