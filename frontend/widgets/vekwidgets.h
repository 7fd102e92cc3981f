#pragma once

// The widget library: registers its own resource tree and loads the icon
// font (family "FontAwesome") that the QML screens draw their glyphs with.
// One is made at front-end start and kept; it holds nothing, and the font
// stays registered after it is gone.
class VekWidgets
{
public:
    VekWidgets();
    ~VekWidgets() {}

    static void loadFontAwesome();
};
