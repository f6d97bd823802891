#pragma once

// The widgets and state of this part of the main window.
struct CaptionUi {
};
