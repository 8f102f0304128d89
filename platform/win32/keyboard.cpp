// The keyboard as the platform describes it: a US layout's set-1 scan codes and the
// characters of its keys.
#include "win32/keyboard.h"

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

struct KeyRow {
    UINT virtualKey;
    BYTE scanCode;
    bool extended;
    char plain;
    char shifted;
};

const KeyRow kKeys[] = {
    {VK_ESCAPE, 0x01, false, 0x1B, 0x1B},
    {'1', 0x02, false, '1', '!'},
    {'2', 0x03, false, '2', '@'},
    {'3', 0x04, false, '3', '#'},
    {'4', 0x05, false, '4', '$'},
    {'5', 0x06, false, '5', '%'},
    {'6', 0x07, false, '6', '^'},
    {'7', 0x08, false, '7', '&'},
    {'8', 0x09, false, '8', '*'},
    {'9', 0x0A, false, '9', '('},
    {'0', 0x0B, false, '0', ')'},
    {kOemMinus, 0x0C, false, '-', '_'},
    {kOemPlus, 0x0D, false, '=', '+'},
    {VK_BACK, 0x0E, false, 0x08, 0x08},
    {VK_TAB, 0x0F, false, '\t', '\t'},
    {'Q', 0x10, false, 'q', 'Q'},
    {'W', 0x11, false, 'w', 'W'},
    {'E', 0x12, false, 'e', 'E'},
    {'R', 0x13, false, 'r', 'R'},
    {'T', 0x14, false, 't', 'T'},
    {'Y', 0x15, false, 'y', 'Y'},
    {'U', 0x16, false, 'u', 'U'},
    {'I', 0x17, false, 'i', 'I'},
    {'O', 0x18, false, 'o', 'O'},
    {'P', 0x19, false, 'p', 'P'},
    {kOemOpenBracket, 0x1A, false, '[', '{'},
    {kOemCloseBracket, 0x1B, false, ']', '}'},
    {VK_RETURN, 0x1C, false, '\r', '\r'},
    {VK_CONTROL, 0x1D, false, 0, 0},
    {'A', 0x1E, false, 'a', 'A'},
    {'S', 0x1F, false, 's', 'S'},
    {'D', 0x20, false, 'd', 'D'},
    {'F', 0x21, false, 'f', 'F'},
    {'G', 0x22, false, 'g', 'G'},
    {'H', 0x23, false, 'h', 'H'},
    {'J', 0x24, false, 'j', 'J'},
    {'K', 0x25, false, 'k', 'K'},
    {'L', 0x26, false, 'l', 'L'},
    {kOemSemicolon, 0x27, false, ';', ':'},
    {kOemQuote, 0x28, false, '\'', '"'},
    {kOemBackquote, 0x29, false, '`', '~'},
    {VK_SHIFT, 0x2A, false, 0, 0},
    {kOemBackslash, 0x2B, false, '\\', '|'},
    {'Z', 0x2C, false, 'z', 'Z'},
    {'X', 0x2D, false, 'x', 'X'},
    {'C', 0x2E, false, 'c', 'C'},
    {'V', 0x2F, false, 'v', 'V'},
    {'B', 0x30, false, 'b', 'B'},
    {'N', 0x31, false, 'n', 'N'},
    {'M', 0x32, false, 'm', 'M'},
    {kOemComma, 0x33, false, ',', '<'},
    {kOemPeriod, 0x34, false, '.', '>'},
    {kOemSlash, 0x35, false, '/', '?'},
    {VK_MENU, 0x38, false, 0, 0},
    {VK_SPACE, 0x39, false, ' ', ' '},
    {VK_CAPITAL, 0x3A, false, 0, 0},
    {VK_F1, 0x3B, false, 0, 0},
    {VK_F2, 0x3C, false, 0, 0},
    {VK_F3, 0x3D, false, 0, 0},
    {VK_F4, 0x3E, false, 0, 0},
    {VK_F5, 0x3F, false, 0, 0},
    {VK_F6, 0x40, false, 0, 0},
    {VK_F7, 0x41, false, 0, 0},
    {VK_F8, 0x42, false, 0, 0},
    {VK_F9, 0x43, false, 0, 0},
    {VK_F10, 0x44, false, 0, 0},
    {VK_PAUSE, 0x45, false, 0, 0},
    {VK_HOME, 0x47, true, 0, 0},
    {VK_UP, 0x48, true, 0, 0},
    {VK_PRIOR, 0x49, true, 0, 0},
    {VK_LEFT, 0x4B, true, 0, 0},
    {VK_RIGHT, 0x4D, true, 0, 0},
    {VK_END, 0x4F, true, 0, 0},
    {VK_DOWN, 0x50, true, 0, 0},
    {VK_NEXT, 0x51, true, 0, 0},
    {VK_INSERT, 0x52, true, 0, 0},
    {VK_DELETE, 0x53, true, 0, 0},
    {VK_F11, 0x57, false, 0, 0},
    {VK_F12, 0x58, false, 0, 0},
};

const KeyRow* Find(UINT virtualKey) {
    for (const KeyRow& row : kKeys) {
        if (row.virtualKey == virtualKey) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

KeyInfo KeyInfoOf(UINT virtualKey) {
    const KeyRow* row = Find(virtualKey);
    if (row == nullptr) {
        return KeyInfo{0, false};
    }
    return KeyInfo{row->scanCode, row->extended};
}

char CharacterOf(UINT virtualKey, bool shift) {
    const KeyRow* row = Find(virtualKey);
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
