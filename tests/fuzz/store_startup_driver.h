// Drives the real start-up and main window through the fakes, for the targets
// of the catalogue and purchases replies: a remembered login, a store that
// answers the purchases and catalogue requests (one of them with the fuzz
// input), then every listed row selected, every file of an owned product
// chosen and every category of the box picked, as a customer would.
#pragma once

#include <algorithm>
#include <string>

#include "account/remembered_login.h"
#include "app/main_window.h"
#include "app/store_startup.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "main_window_ids.h"
#include "store_replies.h"

namespace orvane::fuzz {

// The demo account's purchases: one file, several files, a bundle member
// and a voucher.
inline const char* const kPurchasesReply =
    "success*Dana Morgan*10452*0.0825*1|\n"
    "SkyFall*Skyfall Tactics*SkyfallSetup.exe*2.1*1048576*2023-11-02*tolstd*K1*1*US*USD*19.99*no*A10001|\n"
    "terrain*Terrain Atlas HD*Setup.exe:1048576/Manual.pdf:204800/Extras.zip:3145728*4.2*4399104*2024-01-15*tolstd*"
    "K2*1*US*USD*39.99*no*A10002|\n"
    "harbordlc1*Harbor DLC*HarborDLC1.zip*1.0*2048*2024-02-01*tolstd*K3*1*US*USD*4.99*no*A10003|\n"
    "diskmint*DiskMint*VOUCHER**0*2024-02-02*tolstd*K4*1*US*USD*0*no*A10004";

// A catalogue of the same products, a sale, a bundle offer and the bundle.
inline std::string catalogueOfPurchases() {
    using test::ProductRow;
    ProductRow skyfall{"skyfall", "Skyfall Tactics"};
    ProductRow terrain{"terrain", "Terrain Atlas HD", "39.99", "Maps,Games"};
    ProductRow harbor{"harbor", "Harbor", "10.00"};
    harbor.salePrice = "7.50";
    harbor.bundleOffer = "10|bndl-harbordlc";
    ProductRow dlc{"harbordlc1", "Harbor DLC", "4.99", "Games"};
    ProductRow bundle{"bndl-harbordlc", "Harbor Bundle", "7.48", "Bundles"};
    bundle.bundleOffer = "25|harbordlc1,harbordlc2";
    ProductRow voucher{"diskmint", "DiskMint", "14.95", "Utilities"};
    return test::catalogueReply({skyfall, terrain, harbor, dlc, bundle, voucher});
}

// Answers the purchases and catalogue requests, and pictures; nothing else.
inline void serveStore(Ports& ports, const std::string& purchases, const std::string& catalogue) {
    ports.remember("demo@orvane.test", "demopass1");
    ports.transport.responder = [purchases, catalogue](const test::FakeTransport::Request& r) -> std::string {
        if (startsWith(r.body, "action=getpurchases")) return purchases;
        if (startsWith(r.body, "action=catalog")) return catalogue;
        if (r.url.find(".jpg") != std::string::npos || r.url.find(".png") != std::string::npos) return "IMG";
        return {};
    };
    ports.ui.onListItemChanged = [](Window, int id) { mainWindowNotify(id, kLvnItemChanged); };
}

// Start-up, then every row (at most maxRows), file and category.
inline void browseEverything(Ports& ports, int maxRows = 64) {
    const Window w = test::FakeUi::kMain;
    runStoreStartup();
    const int categories = std::min(ports.ui.comboCount(w, IDC_CATEGORY_BOX), 16);
    for (int c = 0; c < categories; ++c) {
        ports.ui.comboSelect(w, IDC_CATEGORY_BOX, c);
        mainWindowCommand(IDC_CATEGORY_BOX, kCbnSelChange);
        const int rows = std::min(ports.ui.listCount(w, IDC_PRODUCT_LIST), maxRows);
        for (int row = 0; row < rows; ++row) {
            ports.ui.listSelect(w, IDC_PRODUCT_LIST, row);
            const int files = std::min(ports.ui.comboCount(w, IDC_FILE_BOX), 8);
            for (int f = 1; f < files; ++f) {
                ports.ui.comboSelect(w, IDC_FILE_BOX, f);
                mainWindowCommand(IDC_FILE_BOX, kCbnSelChange);
            }
        }
        // Every row stands for a product of the list.
        for (const auto& row : ports.ui.at(w, IDC_PRODUCT_LIST).rows) FUZZ_CHECK(row.size() == 3);
    }
}

}  // namespace orvane::fuzz
