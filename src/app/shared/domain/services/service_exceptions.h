/*
 * Gives failures of the domain services their own exception types, so a handler can catch one case
 * apart from the others. Constructors pass the finished message to the base class, and some types
 * also keep the values behind it for handlers to read.
 */
#pragma once

#include <QString>

#include "platform/errors.h"

namespace korvala {

// An invalid argument that also names the argument and the value it had, for logs and tests.
class NamedArgumentError : public ArgumentError {
public:
    NamedArgumentError(QString name, QString value, QString message)
        : ArgumentError(std::move(message)), name_(std::move(name)), value_(std::move(value)) {}
    // Seventeen significant digits identify a double exactly, so 0.1 is recorded as
    // 0.10000000000000001.
    NamedArgumentError(QString name, double value, QString message)
        : NamedArgumentError(std::move(name), QString::number(value, 'g', 17), std::move(message)) {}
    const QString& name() const noexcept { return name_; }
    const QString& value() const noexcept { return value_; }

private:
    QString name_;
    QString value_;
};

class SaleEmptyException : public AppError {
public:
    SaleEmptyException() : AppError(QStringLiteral("Sale must contain at least one item")) {}
};

class SaleNotFoundException : public AppError {
public:
    explicit SaleNotFoundException(const QString& saleId)
        : AppError(QStringLiteral("Sale ") + saleId + QStringLiteral(" not found")) {}
};

class ProductNotFoundException : public AppError {
public:
    explicit ProductNotFoundException(const QString& productId)
        : AppError(QStringLiteral("Ürün bulunamadı: ") + productId) {}
};

// Takes over the base constructors, so the thrower supplies the message.
class InsufficientStockException : public AppError {
public:
    using AppError::AppError;
};

class CreditLimitExceededException : public AppError {
public:
    // The base class is built first, so the message reads customerName before it is moved into the
    // field. The single arg() call fills all three markers in one pass, so a "%2" inside a
    // customer name stays as text. A limit of 1500 is shown as 1500.00.
    CreditLimitExceededException(QString customerName, double limit, double projectedDebt)
        : AppError(QStringLiteral("Kredi limiti aşıldı: %1 için tanımlı limit %2 ₺, işlem sonrası borç %3 ₺ olacaktır.")
                       .arg(customerName, QString::number(limit, 'f', 2), QString::number(projectedDebt, 'f', 2))),
          customerName_(std::move(customerName)),
          limit_(limit),
          projectedDebt_(projectedDebt) {}
    const QString& customerName() const noexcept { return customerName_; }
    double limit() const noexcept { return limit_; }
    double projectedDebt() const noexcept { return projectedDebt_; }

private:
    QString customerName_;
    double limit_;
    double projectedDebt_;
};

}  // namespace korvala
