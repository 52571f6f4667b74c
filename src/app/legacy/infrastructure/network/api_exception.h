#pragma once

#include <QString>
#include <optional>

#include "domain/exceptions/cloud_error.h"

namespace korvala {

// Every failure of a cloud request the HTTP client makes; callers outside the network code
// catch it as the CloudError it is.
class ApiException : public CloudError {
public:
    using CloudError::CloudError;

    static ApiException sessionExpired();
    static ApiException timeout();
};

}  // namespace korvala
