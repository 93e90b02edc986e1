/*
 * Gives the one catalogue state, built on first call and kept until exit.
 */
#include "catalog/catalog_state.h"

namespace orvane {

CatalogState& catalog() {
    static CatalogState part;
    return part;
}

}  // namespace orvane
