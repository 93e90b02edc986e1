// The main window's own values.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/panel_mode.h"
#include "platform/picture.h"

namespace orvane {

struct WindowState {
    bool listPrepared = false;  // the list's columns and the fixed categories are in place
    // While the list is being filled, its selection notifications do not
    // refresh the panel; the fill refreshes it once at the end.
    bool fillingList = false;
    bool notificationsChecked = false;
    std::string lastFileChoice;  // the file last chosen in the file box
    int panelRow = -1;           // the list row the detail panel read last
    // The panel shows an owned product with a file that can be downloaded
    // (one file, or a chosen entry of several): Download File may be used
    // when no download is under way.
    bool fileReady = false;
    PanelMode panelMode = PanelMode::Store;
    // The product each list row was filled from (index into the products):
    // a row leads to exactly its product, whatever the names.
    std::vector<int> rowProducts;
    // The category box's entries, kept beside it so that a fill asks no
    // control whether a category is there yet.
    std::set<std::string> categoriesShown;
    PictureRecord logoPicture;
    PictureRecord productPicture;
};

WindowState& windowState();

}  // namespace orvane
