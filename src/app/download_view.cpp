/*
 * Connects the main window to the download flow. MainWindowDownloadHost turns the flow's calls
 * into changes of the progress bar, the status lines, the buttons, the poll timer and message
 * boxes. downloadFile and downloadTick hand the flow this one host. A download starts in
 * startDownloadFlow with the selected product. After that, each tick of the IDT_DOWNLOAD_POLL
 * timer, set by startPolling, calls pollDownload until stopPolling kills the timer.
 */
#include "account/login.h"
#include "main_window_ids.h"
#include "app/main_view.h"
#include "catalog/catalog_state.h"
#include "download/download_state.h"
#include "download/flow.h"
#include "platform/diag_log.h"
#include "platform/message_box_styles.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {

// Timer period in milliseconds: the flow is polled twice a second.
constexpr unsigned kPollMs = 500;

// The main window's side of a download: its progress controls, buttons,
// timer and questions.
class MainWindowDownloadHost : public DownloadHost {
public:
    void showError(const char* text) override {
        ui().messageBox(w(), text, nullptr, kMbIconExclamation, nullptr);
    }
    // Only a Yes answer returns true. Any other answer keeps the existing file.
    bool askReplaceExisting() override {
        return ui().messageBox(w(),
                               "The selected file already exists. Do you wish to delete the existing file and "
                               "re-download?",
                               "File Already Exists", kMbYesNo, nullptr) == kIdYes;
    }
    void askForLogin() override { openLoginDialog(windows().dialogParent); }
    int chosenFileEntry() override { return ui().comboSelected(w(), IDC_FILE_BOX); }
    void showFetching(const std::string& statusText) override {
        // Writes into the single-file or the multi-file status line, whichever this product uses,
        // then makes sure that line is the one shown.
        ui().setText(w(), catalog().multiFile ? IDC_FILE_STATUS_MULTI : IDC_FILE_STATUS, statusText);
        showStatusLine();
    }
    void showStarting() override {
        ui().enable(w(), IDC_PROGRESS_BAR, true);
        // A range of 0 to 100 with a step of 1, so showProgress can pass a percentage as it is.
        ui().progressRange(w(), IDC_PROGRESS_BAR, 0, 100, 1);
        ui().progressPos(w(), IDC_PROGRESS_BAR, 0);
        ui().enable(w(), IDC_CANCEL_DOWNLOAD, true);
        ui().enable(w(), IDC_DOWNLOAD, false);
        ui().enable(w(), IDC_OPEN_FILE, false);
    }
    // While a download runs the product and its file cannot be changed: the
    // category box would refill the list and show another product, whose
    // Download File button would then be usable during this download.
    void lockProductChoice(bool locked) override {
        // The same flag drives all three controls. Passing false makes the list, the file box and
        // the category box usable again together.
        for (int id : {IDC_PRODUCT_LIST, IDC_FILE_BOX, IDC_CATEGORY_BOX}) ui().enable(w(), id, !locked);
    }
    void startPolling() override { ui().setTimer(w(), IDT_DOWNLOAD_POLL, kPollMs); }
    void stopPolling() override { ui().killTimer(w(), IDT_DOWNLOAD_POLL); }
    void showProgress(int percent, const std::string& label) override {
        ui().progressPos(w(), IDC_PROGRESS_BAR, percent);
        ui().setText(w(), IDC_PROGRESS_TEXT, label);
    }
    // Download File comes back for the file the panel shows (it may show
    // another product by now, one that is for sale).
    void showCanceled() override {
        ui().setText(w(), IDC_PROGRESS_TEXT, "Download Canceled");
        ui().progressPos(w(), IDC_PROGRESS_BAR, 0);
        applyDownloadButtons();
        ui().enable(w(), IDC_OPEN_FOLDER, false);
    }
    // A failure only resets the two download buttons. The progress bar and its label keep their
    // last values.
    void showFailed() override { applyDownloadButtons(); }
    void showCompleted() override {
        ui().progressPos(w(), IDC_PROGRESS_BAR, 100);
        ui().setText(w(), IDC_PROGRESS_TEXT, "Download Completed");
    }
    void showFinished() override {
        // Ends the download view: both download buttons go off, the bar is reset and disabled, and
        // Open Folder becomes usable to reach the saved file.
        ui().progressPos(w(), IDC_PROGRESS_BAR, 0);
        ui().enable(w(), IDC_DOWNLOAD, false);
        ui().enable(w(), IDC_CANCEL_DOWNLOAD, false);
        ui().enable(w(), IDC_OPEN_FOLDER, true);
        ui().enable(w(), IDC_PROGRESS_BAR, false);
    }
    void refreshFileStatus() override { orvane::refreshFileStatus(); }
    void openFile(const std::string& path) override {
        // A result of 32 or less counts as failure. It is only logged, with that result as its
        // code; the customer sees no message.
        const int opened = ui().shellOpen(w(), path);
        if (opened <= 32)
            logEvent(LogEvent::Failure,
                     {{"where", "open-file"}, {"what", "the downloaded file could not be opened"}, {"code", opened}});
    }

private:
    static Ui& ui() { return *platform().ui; }
    static Window w() { return windows().mainWindow; }
};

}  // namespace

// One host for the whole run, created on first use. The start of a download and every poll tick
// get this same object.
DownloadHost& mainWindowDownloadHost() {
    static MainWindowDownloadHost view;
    return view;
}

void downloadFile() {
    // downloadMode is set to 0 before each start from the button. The flow gets the selection and
    // the multi-file flag as the catalogue holds them at this moment.
    downloads().downloadMode = 0;
    startDownloadFlow(catalog().selected, catalog().multiFile, mainWindowDownloadHost());
}

void downloadTick() { pollDownload(mainWindowDownloadHost()); }

}  // namespace orvane
