// What the user sees of a download: the Download File button, the poll timer
// with its progress bar and label, the retry on the second mirror, Cancel,
// and the record and shell open of a finished file.
#pragma once

#include <string>

#include "catalog/selected.h"

namespace orvane {

// What the download flow needs of the window and the user. Implemented by
// the main window (app/download_view.cpp) and by the tests' fakes; used by
// startDownloadFlow and pollDownload.
class DownloadHost {
public:
    virtual ~DownloadHost() = default;
    // A message of the download (owner the main window, MB_ICONEXCLAMATION).
    virtual void showError(const char* text) = 0;
    // The existing-file question; true when the user answered Yes.
    virtual bool askReplaceExisting() = 0;
    // Opens the login dialog when no usable login is held.
    virtual void askForLogin() = 0;
    // The file box's selected entry (0 is the "Select File..." prompt).
    virtual int chosenFileEntry() = 0;
    // The status line of the file being fetched.
    virtual void showFetching(const std::string& statusText) = 0;
    // Progress bar from 0, Cancel usable, Download File and Open Downloaded File not.
    virtual void showStarting() = 0;
    // The product list, file box and category box are locked during a download.
    virtual void lockProductChoice(bool locked) = 0;
    virtual void startPolling() = 0;
    virtual void stopPolling() = 0;
    virtual void showProgress(int percent, const std::string& label) = 0;
    // "Download Canceled": bar at 0, Download File usable, Cancel and Open File Folder not.
    virtual void showCanceled() = 0;
    // Both mirrors failed, or the download could not start: Download File
    // usable again (for a file the panel shows), Cancel not.
    virtual void showFailed() = 0;
    // The transfer completed: bar at 100, "Download Completed".
    virtual void showCompleted() = 0;
    // The next tick: bar at 0 and disabled, Download File and Cancel off, Open File Folder on.
    virtual void showFinished() = 0;
    // Rebuilds the file status of the chosen file.
    virtual void refreshFileStatus() = 0;
    virtual void openFile(const std::string& path) = 0;
};

// Asks the store for the file id of a product reference (pid); the store's
// reply, at most 99 characters, goes to reply. Returns the reply length; -1
// when the pid has 3 characters or fewer or the store is not ready; -2 when
// no usable login is held even after the login dialog; 0 after an unexpected
// failure (reply empty then, as for -1 and -2).
int requestFileId(const std::string& pid, DownloadHost& host, std::string& reply);

// Starts a download of the chosen file (the product shown) on mirror 1
// (downloadMode 0, set by the Download File button) or, for the retry, on
// mirror 2 (downloadMode 1).
void startDownloadFlow(const SelectedProduct& shown, bool multiFile, DownloadHost& host);

// One tick of the poll timer (every 500 ms).
void pollDownload(DownloadHost& host);

// The Cancel button: clears the running flag; the worker stops by itself
// within a tick. However the transfer ends after this, the download ends as
// cancelled.
void cancelDownload();

// From a successful start until the flow has shown how the download ended
// (completed, cancelled or failed): the window keeps Cancel usable and
// Download File not meanwhile, whatever product it shows.
bool downloadUnderway();

}  // namespace orvane
