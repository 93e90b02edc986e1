/*
 * Keeps the single DownloadsState, created on the first call of downloads().
 */
#include "download/download_state.h"

namespace orvane {

DownloadsState& downloads() {
    static DownloadsState part;
    return part;
}

}  // namespace orvane
