#include "domain/printing/print_transport.h"

namespace korvala {

Json PrintTransportObservation::toJson() const {
    Json json = Json::object();
    json["transport"] = toStd(transport);
    json["acceptedAt"] = toStd(acceptedAt.toLocalIso());
    json["details"] = details;
    json["physicalConfirmationRequired"] = physicalConfirmationRequired;
    return json;
}

}  // namespace korvala
