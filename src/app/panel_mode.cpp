#include "app/panel_mode.h"

#include "main_window_ids.h"
#include "app/main_view.h"
#include "app/window_state.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane {

// The file area is usable only while an owned product is shown. The commerce
// buttons follow the button rule (applyButtons), which knows the mode too.
void setPanelMode(PanelMode mode) {
    Ui& ui = *platform().ui;
    const Window w = windows().mainWindow;
    const bool library = mode == PanelMode::Library;
    windowState().panelMode = mode;
    for (int id : {IDC_MANAGE_CAPTION, IDC_ORDER_LINK, IDC_FILE_STATUS, IDC_FOLDER_LABEL, IDC_FOLDER_TEXT,
                   IDC_OPEN_FOLDER, IDC_SELECT_FOLDER, IDC_PROGRESS_TEXT})
        ui.enable(w, id, library);
    // Until the panel says which file it shows, there is none to download;
    // a download under way keeps its Cancel.
    windowState().fileReady = false;
    applyDownloadButtons();
    ui.enable(w, IDC_OPEN_FILE, false);
}

}  // namespace orvane
