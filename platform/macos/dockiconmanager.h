#pragma once

// The application's dock icon. Elsewhere there is no dock: nothing changes.
class DockIconManager
{
public:
    // 1 when the regular activation policy (dock icon and menu bar) was
    // taken, 0 otherwise.
    int showDockIcon();
    // Never hides the icon; always 0.
    int hideDockIcon();
};
