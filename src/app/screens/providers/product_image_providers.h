#pragma once

#include <memory>

#include "platform/state/provider.h"
#include "presentation/widgets/product_image.h"

namespace korvala {

namespace product_image_providers_detail {
std::shared_ptr<const ProductImagePeerLookup> createPeerLookup(Ref& ref);
}

// The shared-picture rules of the picture exchange, for every product picture the screens show.
inline const Provider<const ProductImagePeerLookup> productImagePeerLookupProvider{
    QStringLiteral("productImagePeerLookupProvider"), product_image_providers_detail::createPeerLookup};

}  // namespace korvala
