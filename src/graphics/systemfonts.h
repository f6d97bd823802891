#pragma once

// Programs that draw text without showing a window (captionctl, the tests)
// run on Qt's offscreen platform. On Linux it finds the system's fonts through
// fontconfig; on Windows it looks only in QT_QPA_FONTDIR, or in a fonts folder
// beside Qt that an installed copy does not have. Call before the
// QGuiApplication is made: on Windows, QT_QPA_FONTDIR is set to the system's
// fonts folder unless it is already set. Nothing happens elsewhere.
void UseSystemFontFolder();
