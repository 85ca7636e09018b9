#pragma once
// Ending the application's message loop.

// Posts the request to end the main event loop with exitCode; the loop ends when it gets to it.
void PostQuitMessage(int exitCode);
