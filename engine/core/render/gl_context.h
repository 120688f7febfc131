// Whether GL can be called on this thread: the engine draws and uploads only when it can.
#pragma once

// True when a GL context is current and the extension entry points the engine calls (buffer
// objects among them) are loaded. Without a display, or before the display is opened, neither
// holds, and a draw or an upload would call into nothing.
bool GLContextReady();
