// The one process-wide record of the program's long-lived values, made of the
// parts that each subsystem owns: the window handles, the store, the session,
// the catalogue and selection, the cart, the downloads, the window's own
// values and the pending notification. A subsystem reaches only its own part
// (and what it is handed); the main window and the tests see the whole
// through state().
#pragma once

#include "account/session.h"
#include "app/window_state.h"
#include "catalog/catalog_state.h"
#include "commerce/commerce_state.h"
#include "download/download_state.h"
#include "net/store_state.h"
#include "notify/notify_state.h"
#include "platform/window_handles.h"

namespace orvane {

struct AgentState {
    WindowHandles& windows;
    StoreState& store;
    SessionState& session;
    CatalogState& catalog;
    CommerceState& commerce;
    DownloadsState& downloads;
    WindowState& window;
    NotifyState& notify;
};

AgentState& state();

// Puts every part back to its initial value (waits for a running worker).
void resetAgentState();

}  // namespace orvane
