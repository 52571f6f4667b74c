/*
 * Supplies the default batch lookup, which calls the virtual findById once per id and keeps
 * unanswered ids as empty slots.
 */
#include "domain/repositories/i_product_repository.h"

#include "domain/repositories/product_entity.h"

namespace korvala {

std::vector<std::optional<ProductEntity>> IProductRepository::findByIds(const std::vector<QString>& ids) {
    std::vector<std::optional<ProductEntity>> found;
    found.reserve(ids.size());
    for (const QString& id : ids) found.push_back(findById(id));
    return found;
}

}  // namespace korvala
