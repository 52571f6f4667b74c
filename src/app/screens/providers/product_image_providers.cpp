/*
 * Gives the product picture widgets the peer service's URI rules behind an interface, by
 * forwarding to its static functions. The lookup holds no state, and its factory ignores the Ref,
 * so no other provider rebuilds it.
 */
#include "providers/product_image_providers.h"

#include "infrastructure/services/product_image_peer_service.h"

namespace korvala::product_image_providers_detail {

namespace {

class SharedPictureLookup final : public ProductImagePeerLookup {
public:
    bool isDeviceImageUri(const QString& text) const override { return ProductImagePeerService::isDeviceImageUri(text); }
    std::optional<QString> imageIdFromUri(const QString& text) const override {
        return ProductImagePeerService::imageIdFromUri(text);
    }
};

}  // namespace

std::shared_ptr<const ProductImagePeerLookup> createPeerLookup(Ref&) { return std::make_shared<SharedPictureLookup>(); }

}  // namespace korvala::product_image_providers_detail
