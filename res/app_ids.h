// Ids of the resources that belong to no single dialog: the program's icon
// and the card logo that the checkout dialog paints.
#pragma once

#define IDI_APP_ICON 115
#define IDB_CARD_BITMAP 1142
