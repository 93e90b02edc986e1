// The main window's view: the only code that writes template 1114's controls.
// It renders what the subsystems compute (the product list, the detail panel,
// the file status, the button rule) and implements the download flow's host.
#pragma once

#include <string>

namespace orvane {

// Sets every login and commerce control from the button rule.
void applyButtons();
// Sets Download File and Cancel from their rule: the file the panel shows
// (windowState().fileReady) and whether a download is under way.
void applyDownloadButtons();

// Checks the held login (opening the login dialog when needed) and shows the
// header.
enum class LoginOutcome { Greeted, NotLoggedIn, StoreUnreachable };
LoginOutcome refreshLogin();
// The header's greeting of a welcome name (the store's name of the account,
// at most 149 characters): one drawable line.
std::string welcomeHeader(const std::string& welcomeName);
// After the account dialog: the header greets the account by the name the
// store last gave it, when there is one.
void greetAccount();

// Rebuilds the list for a category filter, adds new categories to the box,
// and shows the first row in the detail panel.
void fillProductList(const std::string& filter);
// The category box changed: refill for the chosen entry.
void categoryChanged();

// Fills the panel from the selected list row.
void refreshDetailPanel();
// The selected product's picture has arrived (or its fetch ended): drawn
// when it is still the one the panel shows.
void productPictureArrived();
// The file box's selection changed.
void chooseFile();
// The status line of the chosen file, and which status line is shown.
void refreshFileStatus();
void showStatusLine();

// The Download File button and the poll timer.
void downloadFile();
void downloadTick();
// The main window's side of the download flow.
class DownloadHost;
DownloadHost& mainWindowDownloadHost();
// The main window's side of the cart commands, coupons, the cart dialog and checkout.
class CommerceHost;
CommerceHost& mainWindowCommerceHost();

}  // namespace orvane
