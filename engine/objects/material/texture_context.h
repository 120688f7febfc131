// The check that the object layer's texture loads make before they upload.
#pragma once

#include <string>

// Whether a texture loaded from the file can be uploaded: false, with a line on the debug log naming
// the file, when no GL context is current (no display, or none opened yet).
bool TextureContextReady(const std::string& url);
