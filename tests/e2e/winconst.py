"""Windows constants that the tests use and that are not resource ids of the program: message-box
results and virtual keys."""

IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7
VK_RETURN, VK_ESCAPE = 0x0D, 0x1B
