#pragma once
// Keys as the platform reports them, turned into the scan codes the key table stores.
// The window system gives a key's hardware code; on Linux an X key code less 8 is the
// kernel's input code, which equals the scan code of the original keyboard interface
// for the main block and the keypad, while the extended keys (the right control and
// alt keys, the cursor block, the keypad's enter and slash, the media keys) carry
// their own codes there.

namespace launcher {

// The X key code's kernel input code (X key codes start at 8); -1 below that.
int InputCodeOfX11Keycode(int x11Keycode);
// The scan code the key table stores for a kernel input code; 0 for a key that has
// none.
int ScanCodeOfInputCode(int inputCode);

}  // namespace launcher
