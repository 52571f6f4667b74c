#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace korvala {

// The customer portal's requests to the cloud. Main thread.
class ICustomerPortalCloud {
public:
    virtual ~ICustomerPortalCloud() = default;

    // The full portal address of the customer's statement; none when the cloud refused it or
    // gave nothing usable. Throws when the cloud could not be reached.
    virtual QCoro::Task<std::optional<QString>> statementLink(QString customerId) = 0;
};

}  // namespace korvala
