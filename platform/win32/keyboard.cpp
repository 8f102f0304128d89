// The keyboard as the platform describes it: a US layout's set-1 scan codes and the
// characters of its keys, and what the desktop and a page call the same keys.
#include "win32/keyboard.h"

#include <SDL_scancode.h>
#include <X11/keysym.h>

#include <string>

namespace win32 {

namespace {

// The OEM punctuation keys, named by the US layout's characters.
const UINT kOemSemicolon = 0xBA;
const UINT kOemPlus = 0xBB;
const UINT kOemComma = 0xBC;
const UINT kOemMinus = 0xBD;
const UINT kOemPeriod = 0xBE;
const UINT kOemSlash = 0xBF;
const UINT kOemBackquote = 0xC0;
const UINT kOemOpenBracket = 0xDB;
const UINT kOemBackslash = 0xDC;
const UINT kOemCloseBracket = 0xDD;
const UINT kOemQuote = 0xDE;

// One row a physical key. A virtual key with two keys (left and right Ctrl, the two
// Enters) has two rows; the first is the one a virtual key alone stands for.
struct KeyRow {
    UINT virtualKey;
    BYTE scanCode;
    bool extended;
    char plain;  // what it types on a US layout, without and with Shift
    char shifted;
    int sdlScancode;       // SDL's name of the physical key (a USB usage)
    int linuxCode;         // the kernel's (an X server's keycode less 8 with evdev keycodes)
    unsigned long keysym;  // X's name of what the key produces on a US layout, unshifted
    const char* pageCode;  // a page's name of the physical key (KeyboardEvent.code)
};

const KeyRow kKeys[] = {
    {VK_ESCAPE, 0x01, false, 0x1B, 0x1B, SDL_SCANCODE_ESCAPE, 1, XK_Escape, "Escape"},
    {'1', 0x02, false, '1', '!', SDL_SCANCODE_1, 2, XK_1, "Digit1"},
    {'2', 0x03, false, '2', '@', SDL_SCANCODE_2, 3, XK_2, "Digit2"},
    {'3', 0x04, false, '3', '#', SDL_SCANCODE_3, 4, XK_3, "Digit3"},
    {'4', 0x05, false, '4', '$', SDL_SCANCODE_4, 5, XK_4, "Digit4"},
    {'5', 0x06, false, '5', '%', SDL_SCANCODE_5, 6, XK_5, "Digit5"},
    {'6', 0x07, false, '6', '^', SDL_SCANCODE_6, 7, XK_6, "Digit6"},
    {'7', 0x08, false, '7', '&', SDL_SCANCODE_7, 8, XK_7, "Digit7"},
    {'8', 0x09, false, '8', '*', SDL_SCANCODE_8, 9, XK_8, "Digit8"},
    {'9', 0x0A, false, '9', '(', SDL_SCANCODE_9, 10, XK_9, "Digit9"},
    {'0', 0x0B, false, '0', ')', SDL_SCANCODE_0, 11, XK_0, "Digit0"},
    {kOemMinus, 0x0C, false, '-', '_', SDL_SCANCODE_MINUS, 12, XK_minus, "Minus"},
    {kOemPlus, 0x0D, false, '=', '+', SDL_SCANCODE_EQUALS, 13, XK_equal, "Equal"},
    {VK_BACK, 0x0E, false, 0x08, 0x08, SDL_SCANCODE_BACKSPACE, 14, XK_BackSpace, "Backspace"},
    {VK_TAB, 0x0F, false, '\t', '\t', SDL_SCANCODE_TAB, 15, XK_Tab, "Tab"},
    {'Q', 0x10, false, 'q', 'Q', SDL_SCANCODE_Q, 16, XK_q, "KeyQ"},
    {'W', 0x11, false, 'w', 'W', SDL_SCANCODE_W, 17, XK_w, "KeyW"},
    {'E', 0x12, false, 'e', 'E', SDL_SCANCODE_E, 18, XK_e, "KeyE"},
    {'R', 0x13, false, 'r', 'R', SDL_SCANCODE_R, 19, XK_r, "KeyR"},
    {'T', 0x14, false, 't', 'T', SDL_SCANCODE_T, 20, XK_t, "KeyT"},
    {'Y', 0x15, false, 'y', 'Y', SDL_SCANCODE_Y, 21, XK_y, "KeyY"},
    {'U', 0x16, false, 'u', 'U', SDL_SCANCODE_U, 22, XK_u, "KeyU"},
    {'I', 0x17, false, 'i', 'I', SDL_SCANCODE_I, 23, XK_i, "KeyI"},
    {'O', 0x18, false, 'o', 'O', SDL_SCANCODE_O, 24, XK_o, "KeyO"},
    {'P', 0x19, false, 'p', 'P', SDL_SCANCODE_P, 25, XK_p, "KeyP"},
    {kOemOpenBracket, 0x1A, false, '[', '{', SDL_SCANCODE_LEFTBRACKET, 26, XK_bracketleft, "BracketLeft"},
    {kOemCloseBracket, 0x1B, false, ']', '}', SDL_SCANCODE_RIGHTBRACKET, 27, XK_bracketright, "BracketRight"},
    {VK_RETURN, 0x1C, false, '\r', '\r', SDL_SCANCODE_RETURN, 28, XK_Return, "Enter"},
    {VK_RETURN, 0x1C, true, '\r', '\r', SDL_SCANCODE_KP_ENTER, 96, XK_KP_Enter, "NumpadEnter"},
    {VK_CONTROL, 0x1D, false, 0, 0, SDL_SCANCODE_LCTRL, 29, XK_Control_L, "ControlLeft"},
    {VK_CONTROL, 0x1D, true, 0, 0, SDL_SCANCODE_RCTRL, 97, XK_Control_R, "ControlRight"},
    {'A', 0x1E, false, 'a', 'A', SDL_SCANCODE_A, 30, XK_a, "KeyA"},
    {'S', 0x1F, false, 's', 'S', SDL_SCANCODE_S, 31, XK_s, "KeyS"},
    {'D', 0x20, false, 'd', 'D', SDL_SCANCODE_D, 32, XK_d, "KeyD"},
    {'F', 0x21, false, 'f', 'F', SDL_SCANCODE_F, 33, XK_f, "KeyF"},
    {'G', 0x22, false, 'g', 'G', SDL_SCANCODE_G, 34, XK_g, "KeyG"},
    {'H', 0x23, false, 'h', 'H', SDL_SCANCODE_H, 35, XK_h, "KeyH"},
    {'J', 0x24, false, 'j', 'J', SDL_SCANCODE_J, 36, XK_j, "KeyJ"},
    {'K', 0x25, false, 'k', 'K', SDL_SCANCODE_K, 37, XK_k, "KeyK"},
    {'L', 0x26, false, 'l', 'L', SDL_SCANCODE_L, 38, XK_l, "KeyL"},
    {kOemSemicolon, 0x27, false, ';', ':', SDL_SCANCODE_SEMICOLON, 39, XK_semicolon, "Semicolon"},
    {kOemQuote, 0x28, false, '\'', '"', SDL_SCANCODE_APOSTROPHE, 40, XK_apostrophe, "Quote"},
    {kOemBackquote, 0x29, false, '`', '~', SDL_SCANCODE_GRAVE, 41, XK_grave, "Backquote"},
    {VK_SHIFT, 0x2A, false, 0, 0, SDL_SCANCODE_LSHIFT, 42, XK_Shift_L, "ShiftLeft"},
    {VK_SHIFT, 0x36, false, 0, 0, SDL_SCANCODE_RSHIFT, 54, XK_Shift_R, "ShiftRight"},
    {kOemBackslash, 0x2B, false, '\\', '|', SDL_SCANCODE_BACKSLASH, 43, XK_backslash, "Backslash"},
    {'Z', 0x2C, false, 'z', 'Z', SDL_SCANCODE_Z, 44, XK_z, "KeyZ"},
    {'X', 0x2D, false, 'x', 'X', SDL_SCANCODE_X, 45, XK_x, "KeyX"},
    {'C', 0x2E, false, 'c', 'C', SDL_SCANCODE_C, 46, XK_c, "KeyC"},
    {'V', 0x2F, false, 'v', 'V', SDL_SCANCODE_V, 47, XK_v, "KeyV"},
    {'B', 0x30, false, 'b', 'B', SDL_SCANCODE_B, 48, XK_b, "KeyB"},
    {'N', 0x31, false, 'n', 'N', SDL_SCANCODE_N, 49, XK_n, "KeyN"},
    {'M', 0x32, false, 'm', 'M', SDL_SCANCODE_M, 50, XK_m, "KeyM"},
    {kOemComma, 0x33, false, ',', '<', SDL_SCANCODE_COMMA, 51, XK_comma, "Comma"},
    {kOemPeriod, 0x34, false, '.', '>', SDL_SCANCODE_PERIOD, 52, XK_period, "Period"},
    {kOemSlash, 0x35, false, '/', '?', SDL_SCANCODE_SLASH, 53, XK_slash, "Slash"},
    {VK_MENU, 0x38, false, 0, 0, SDL_SCANCODE_LALT, 56, XK_Alt_L, "AltLeft"},
    {VK_MENU, 0x38, true, 0, 0, SDL_SCANCODE_RALT, 100, XK_Alt_R, "AltRight"},
    {VK_SPACE, 0x39, false, ' ', ' ', SDL_SCANCODE_SPACE, 57, XK_space, "Space"},
    {VK_CAPITAL, 0x3A, false, 0, 0, SDL_SCANCODE_CAPSLOCK, 58, XK_Caps_Lock, "CapsLock"},
    {VK_F1, 0x3B, false, 0, 0, SDL_SCANCODE_F1, 59, XK_F1, "F1"},
    {VK_F2, 0x3C, false, 0, 0, SDL_SCANCODE_F2, 60, XK_F2, "F2"},
    {VK_F3, 0x3D, false, 0, 0, SDL_SCANCODE_F3, 61, XK_F3, "F3"},
    {VK_F4, 0x3E, false, 0, 0, SDL_SCANCODE_F4, 62, XK_F4, "F4"},
    {VK_F5, 0x3F, false, 0, 0, SDL_SCANCODE_F5, 63, XK_F5, "F5"},
    {VK_F6, 0x40, false, 0, 0, SDL_SCANCODE_F6, 64, XK_F6, "F6"},
    {VK_F7, 0x41, false, 0, 0, SDL_SCANCODE_F7, 65, XK_F7, "F7"},
    {VK_F8, 0x42, false, 0, 0, SDL_SCANCODE_F8, 66, XK_F8, "F8"},
    {VK_F9, 0x43, false, 0, 0, SDL_SCANCODE_F9, 67, XK_F9, "F9"},
    {VK_F10, 0x44, false, 0, 0, SDL_SCANCODE_F10, 68, XK_F10, "F10"},
    {VK_PAUSE, 0x45, false, 0, 0, SDL_SCANCODE_PAUSE, 119, XK_Pause, "Pause"},
    {VK_HOME, 0x47, true, 0, 0, SDL_SCANCODE_HOME, 102, XK_Home, "Home"},
    {VK_UP, 0x48, true, 0, 0, SDL_SCANCODE_UP, 103, XK_Up, "ArrowUp"},
    {VK_PRIOR, 0x49, true, 0, 0, SDL_SCANCODE_PAGEUP, 104, XK_Prior, "PageUp"},
    {VK_LEFT, 0x4B, true, 0, 0, SDL_SCANCODE_LEFT, 105, XK_Left, "ArrowLeft"},
    {VK_RIGHT, 0x4D, true, 0, 0, SDL_SCANCODE_RIGHT, 106, XK_Right, "ArrowRight"},
    {VK_END, 0x4F, true, 0, 0, SDL_SCANCODE_END, 107, XK_End, "End"},
    {VK_DOWN, 0x50, true, 0, 0, SDL_SCANCODE_DOWN, 108, XK_Down, "ArrowDown"},
    {VK_NEXT, 0x51, true, 0, 0, SDL_SCANCODE_PAGEDOWN, 109, XK_Next, "PageDown"},
    {VK_INSERT, 0x52, true, 0, 0, SDL_SCANCODE_INSERT, 110, XK_Insert, "Insert"},
    {VK_DELETE, 0x53, true, 0, 0, SDL_SCANCODE_DELETE, 111, XK_Delete, "Delete"},
    {VK_F11, 0x57, false, 0, 0, SDL_SCANCODE_F11, 87, XK_F11, "F11"},
    {VK_F12, 0x58, false, 0, 0, SDL_SCANCODE_F12, 88, XK_F12, "F12"},
};

template <typename Matches>
const KeyRow* FindWhere(Matches matches) {
    for (const KeyRow& row : kKeys) {
        if (matches(row)) {
            return &row;
        }
    }
    return nullptr;
}

// The first row whose column `field` holds `value`.
template <typename Field, typename Value>
const KeyRow* FindBy(Field KeyRow::*field, Value value) {
    return FindWhere([&](const KeyRow& row) { return row.*field == value; });
}

KeyInfo InfoOf(const KeyRow* row) {
    return row == nullptr ? KeyInfo{0, false} : KeyInfo{row->scanCode, row->extended};
}

UINT VirtualKeyOf(const KeyRow* row) { return row == nullptr ? 0 : row->virtualKey; }

}  // namespace

KeyInfo KeyInfoOfScancode(int sdlScancode) { return InfoOf(FindBy(&KeyRow::sdlScancode, sdlScancode)); }

KeyInfo KeyInfoOfLinuxCode(int linuxCode) { return InfoOf(FindBy(&KeyRow::linuxCode, linuxCode)); }

UINT VirtualKeyOfLinuxCode(int linuxCode) { return VirtualKeyOf(FindBy(&KeyRow::linuxCode, linuxCode)); }

UINT VirtualKeyOfScancode(int sdlScancode) { return VirtualKeyOf(FindBy(&KeyRow::sdlScancode, sdlScancode)); }

UINT VirtualKeyOfKeysym(unsigned long keysym) {
    if (keysym >= XK_A && keysym <= XK_Z) {
        keysym += XK_a - XK_A;
    }
    return VirtualKeyOf(FindBy(&KeyRow::keysym, keysym));
}

PageKey KeyOfPage(const char* code, const char* key) {
    auto named = [](const std::string& name) {
        return FindWhere([&](const KeyRow& r) { return name == r.pageCode; });
    };
    const KeyRow* where = named(code);
    const KeyRow* produced = nullptr;
    if (key[0] != '\0' && key[1] == '\0') {
        // One character: a letter names the key; a digit or punctuation leaves it to where
        // it sits, as the platform keeps VK_1 on the French "&" key.
        const char c = key[0] >= 'a' && key[0] <= 'z' ? char(key[0] - 'a' + 'A') : key[0];
        if (c >= 'A' && c <= 'Z') produced = FindBy(&KeyRow::virtualKey, UINT(c));
    } else {
        // A named key is the key of that name; a modifier's ("Control") is its left one's.
        // (A character beyond ASCII, as the German "ß", is neither, and goes by position.)
        produced = named(key);
        if (produced == nullptr) produced = named(std::string(key) + "Left");
    }
    return PageKey{VirtualKeyOf(produced != nullptr ? produced : where), InfoOf(where)};
}

KeyInfo KeyInfoOf(UINT virtualKey) { return InfoOf(FindBy(&KeyRow::virtualKey, virtualKey)); }

char CharacterOf(UINT virtualKey, bool shift) {
    const KeyRow* row = FindBy(&KeyRow::virtualKey, virtualKey);
    if (row == nullptr) {
        return 0;
    }
    return shift ? row->shifted : row->plain;
}

LPARAM KeyLParam(KeyInfo info, bool down, bool wasDown, bool altDown) {
    uint32_t bits = 1;  // repeat count: each auto-repeat is its own message here
    bits |= static_cast<uint32_t>(info.scanCode) << 16;
    if (info.extended) {
        bits |= 1u << 24;
    }
    if (altDown) {
        bits |= 1u << 29;
    }
    if (!down || wasDown) {
        bits |= 1u << 30;  // a release always follows a press
    }
    if (!down) {
        bits |= 1u << 31;
    }
    // The 32 bits as the platform's LPARAM carries them: zero-extended, as a DWORD would be.
    return static_cast<LPARAM>(bits);
}

}  // namespace win32
