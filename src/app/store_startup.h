// Store start-up: brings the main window from nothing to a browsable store.
#pragma once

#include <string>

namespace orvane {

// The identity arrays compiled into the program; every zero byte is removed.
std::string identityText(const char* bytes, std::size_t size);

// 1 success, -1 an argument fails its rule, 0 a failure inside.
int vendorLogin(const std::string& vendorName, const std::string& vendorId, const std::string& vendorPassword);

// The main window's title: "Orvane Tamo-Agent for " + the vendor + the version.
std::string mainWindowTitle();

// Fixes the store's identity and performs the vendor login (no request),
// and titles the window; false (after its message, with the quit request
// posted) when the store cannot be set up.
bool prepareStore();

// The program's first requests, which need no login, sent as soon as the
// store is known: the catalogue, the vendor logo and the notification.
void startStoreRequests();

// At the program's start: a usable login is held (remembered), so no dialog
// comes before the main window, which is shown before the login is checked.
bool windowComesFirst();

// Brings the main window to a browsable store: the login checked (the login
// dialog when needed), the catalogue listed. The first run, at the program's
// start, takes the requests startStoreRequests sent.
void runStoreStartup();

}  // namespace orvane
