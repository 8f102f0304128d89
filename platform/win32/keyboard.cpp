// The keyboard as the platform describes it: a US layout's set-1 scan codes and the
// characters of its keys, and what the desktop calls the same keys.
#include "win32/keyboard.h"

#include <SDL_scancode.h>
#include <X11/keysym.h>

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
    char plain;    // what it types on a US layout, without and with Shift
    char shifted;
    int sdlScancode;       // SDL's name of the physical key (a USB usage)
    unsigned long keysym;  // X's name of what the key produces on a US layout, unshifted
};

const KeyRow kKeys[] = {
    {VK_ESCAPE, 0x01, false, 0x1B, 0x1B, SDL_SCANCODE_ESCAPE, XK_Escape},
    {'1', 0x02, false, '1', '!', SDL_SCANCODE_1, XK_1},
    {'2', 0x03, false, '2', '@', SDL_SCANCODE_2, XK_2},
    {'3', 0x04, false, '3', '#', SDL_SCANCODE_3, XK_3},
    {'4', 0x05, false, '4', '$', SDL_SCANCODE_4, XK_4},
    {'5', 0x06, false, '5', '%', SDL_SCANCODE_5, XK_5},
    {'6', 0x07, false, '6', '^', SDL_SCANCODE_6, XK_6},
    {'7', 0x08, false, '7', '&', SDL_SCANCODE_7, XK_7},
    {'8', 0x09, false, '8', '*', SDL_SCANCODE_8, XK_8},
    {'9', 0x0A, false, '9', '(', SDL_SCANCODE_9, XK_9},
    {'0', 0x0B, false, '0', ')', SDL_SCANCODE_0, XK_0},
    {kOemMinus, 0x0C, false, '-', '_', SDL_SCANCODE_MINUS, XK_minus},
    {kOemPlus, 0x0D, false, '=', '+', SDL_SCANCODE_EQUALS, XK_equal},
    {VK_BACK, 0x0E, false, 0x08, 0x08, SDL_SCANCODE_BACKSPACE, XK_BackSpace},
    {VK_TAB, 0x0F, false, '\t', '\t', SDL_SCANCODE_TAB, XK_Tab},
    {'Q', 0x10, false, 'q', 'Q', SDL_SCANCODE_Q, XK_q},
    {'W', 0x11, false, 'w', 'W', SDL_SCANCODE_W, XK_w},
    {'E', 0x12, false, 'e', 'E', SDL_SCANCODE_E, XK_e},
    {'R', 0x13, false, 'r', 'R', SDL_SCANCODE_R, XK_r},
    {'T', 0x14, false, 't', 'T', SDL_SCANCODE_T, XK_t},
    {'Y', 0x15, false, 'y', 'Y', SDL_SCANCODE_Y, XK_y},
    {'U', 0x16, false, 'u', 'U', SDL_SCANCODE_U, XK_u},
    {'I', 0x17, false, 'i', 'I', SDL_SCANCODE_I, XK_i},
    {'O', 0x18, false, 'o', 'O', SDL_SCANCODE_O, XK_o},
    {'P', 0x19, false, 'p', 'P', SDL_SCANCODE_P, XK_p},
    {kOemOpenBracket, 0x1A, false, '[', '{', SDL_SCANCODE_LEFTBRACKET, XK_bracketleft},
    {kOemCloseBracket, 0x1B, false, ']', '}', SDL_SCANCODE_RIGHTBRACKET, XK_bracketright},
    {VK_RETURN, 0x1C, false, '\r', '\r', SDL_SCANCODE_RETURN, XK_Return},
    {VK_RETURN, 0x1C, true, '\r', '\r', SDL_SCANCODE_KP_ENTER, XK_KP_Enter},
    {VK_CONTROL, 0x1D, false, 0, 0, SDL_SCANCODE_LCTRL, XK_Control_L},
    {VK_CONTROL, 0x1D, true, 0, 0, SDL_SCANCODE_RCTRL, XK_Control_R},
    {'A', 0x1E, false, 'a', 'A', SDL_SCANCODE_A, XK_a},
    {'S', 0x1F, false, 's', 'S', SDL_SCANCODE_S, XK_s},
    {'D', 0x20, false, 'd', 'D', SDL_SCANCODE_D, XK_d},
    {'F', 0x21, false, 'f', 'F', SDL_SCANCODE_F, XK_f},
    {'G', 0x22, false, 'g', 'G', SDL_SCANCODE_G, XK_g},
    {'H', 0x23, false, 'h', 'H', SDL_SCANCODE_H, XK_h},
    {'J', 0x24, false, 'j', 'J', SDL_SCANCODE_J, XK_j},
    {'K', 0x25, false, 'k', 'K', SDL_SCANCODE_K, XK_k},
    {'L', 0x26, false, 'l', 'L', SDL_SCANCODE_L, XK_l},
    {kOemSemicolon, 0x27, false, ';', ':', SDL_SCANCODE_SEMICOLON, XK_semicolon},
    {kOemQuote, 0x28, false, '\'', '"', SDL_SCANCODE_APOSTROPHE, XK_apostrophe},
    {kOemBackquote, 0x29, false, '`', '~', SDL_SCANCODE_GRAVE, XK_grave},
    {VK_SHIFT, 0x2A, false, 0, 0, SDL_SCANCODE_LSHIFT, XK_Shift_L},
    {VK_SHIFT, 0x36, false, 0, 0, SDL_SCANCODE_RSHIFT, XK_Shift_R},
    {kOemBackslash, 0x2B, false, '\\', '|', SDL_SCANCODE_BACKSLASH, XK_backslash},
    {'Z', 0x2C, false, 'z', 'Z', SDL_SCANCODE_Z, XK_z},
    {'X', 0x2D, false, 'x', 'X', SDL_SCANCODE_X, XK_x},
    {'C', 0x2E, false, 'c', 'C', SDL_SCANCODE_C, XK_c},
    {'V', 0x2F, false, 'v', 'V', SDL_SCANCODE_V, XK_v},
    {'B', 0x30, false, 'b', 'B', SDL_SCANCODE_B, XK_b},
    {'N', 0x31, false, 'n', 'N', SDL_SCANCODE_N, XK_n},
    {'M', 0x32, false, 'm', 'M', SDL_SCANCODE_M, XK_m},
    {kOemComma, 0x33, false, ',', '<', SDL_SCANCODE_COMMA, XK_comma},
    {kOemPeriod, 0x34, false, '.', '>', SDL_SCANCODE_PERIOD, XK_period},
    {kOemSlash, 0x35, false, '/', '?', SDL_SCANCODE_SLASH, XK_slash},
    {VK_MENU, 0x38, false, 0, 0, SDL_SCANCODE_LALT, XK_Alt_L},
    {VK_MENU, 0x38, true, 0, 0, SDL_SCANCODE_RALT, XK_Alt_R},
    {VK_SPACE, 0x39, false, ' ', ' ', SDL_SCANCODE_SPACE, XK_space},
    {VK_CAPITAL, 0x3A, false, 0, 0, SDL_SCANCODE_CAPSLOCK, XK_Caps_Lock},
    {VK_F1, 0x3B, false, 0, 0, SDL_SCANCODE_F1, XK_F1},
    {VK_F2, 0x3C, false, 0, 0, SDL_SCANCODE_F2, XK_F2},
    {VK_F3, 0x3D, false, 0, 0, SDL_SCANCODE_F3, XK_F3},
    {VK_F4, 0x3E, false, 0, 0, SDL_SCANCODE_F4, XK_F4},
    {VK_F5, 0x3F, false, 0, 0, SDL_SCANCODE_F5, XK_F5},
    {VK_F6, 0x40, false, 0, 0, SDL_SCANCODE_F6, XK_F6},
    {VK_F7, 0x41, false, 0, 0, SDL_SCANCODE_F7, XK_F7},
    {VK_F8, 0x42, false, 0, 0, SDL_SCANCODE_F8, XK_F8},
    {VK_F9, 0x43, false, 0, 0, SDL_SCANCODE_F9, XK_F9},
    {VK_F10, 0x44, false, 0, 0, SDL_SCANCODE_F10, XK_F10},
    {VK_PAUSE, 0x45, false, 0, 0, SDL_SCANCODE_PAUSE, XK_Pause},
    {VK_HOME, 0x47, true, 0, 0, SDL_SCANCODE_HOME, XK_Home},
    {VK_UP, 0x48, true, 0, 0, SDL_SCANCODE_UP, XK_Up},
    {VK_PRIOR, 0x49, true, 0, 0, SDL_SCANCODE_PAGEUP, XK_Prior},
    {VK_LEFT, 0x4B, true, 0, 0, SDL_SCANCODE_LEFT, XK_Left},
    {VK_RIGHT, 0x4D, true, 0, 0, SDL_SCANCODE_RIGHT, XK_Right},
    {VK_END, 0x4F, true, 0, 0, SDL_SCANCODE_END, XK_End},
    {VK_DOWN, 0x50, true, 0, 0, SDL_SCANCODE_DOWN, XK_Down},
    {VK_NEXT, 0x51, true, 0, 0, SDL_SCANCODE_PAGEDOWN, XK_Next},
    {VK_INSERT, 0x52, true, 0, 0, SDL_SCANCODE_INSERT, XK_Insert},
    {VK_DELETE, 0x53, true, 0, 0, SDL_SCANCODE_DELETE, XK_Delete},
    {VK_F11, 0x57, false, 0, 0, SDL_SCANCODE_F11, XK_F11},
    {VK_F12, 0x58, false, 0, 0, SDL_SCANCODE_F12, XK_F12},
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

}  // namespace

UINT VirtualKeyOfScancode(int sdlScancode) {
    const KeyRow* row = FindWhere([&](const KeyRow& r) { return r.sdlScancode == sdlScancode; });
    return row == nullptr ? 0 : row->virtualKey;
}

UINT VirtualKeyOfKeysym(unsigned long keysym) {
    if (keysym >= XK_A && keysym <= XK_Z) {
        keysym += XK_a - XK_A;
    }
    const KeyRow* row = FindWhere([&](const KeyRow& r) { return r.keysym == keysym; });
    return row == nullptr ? 0 : row->virtualKey;
}

KeyInfo KeyInfoOf(UINT virtualKey) {
    const KeyRow* row = FindWhere([&](const KeyRow& r) { return r.virtualKey == virtualKey; });
    if (row == nullptr) {
        return KeyInfo{0, false};
    }
    return KeyInfo{row->scanCode, row->extended};
}

char CharacterOf(UINT virtualKey, bool shift) {
    const KeyRow* row = FindWhere([&](const KeyRow& r) { return r.virtualKey == virtualKey; });
    if (row == nullptr) {
        return 0;
    }
    return shift ? row->shifted : row->plain;
}

LPARAM KeyLParam(UINT virtualKey, bool down, bool wasDown, bool altDown) {
    KeyInfo info = KeyInfoOf(virtualKey);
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
