// The page's backend: the window is the page's canvas (#screen), its title the page's,
// and its keys the page's key events. The program's loop never waits of its own accord
// and a page draws nothing until the program gives the browser its turn, so every
// present returns at the browser's next frame (requestAnimationFrame): the call unwinds
// the program's stack through ASYNCIFY and rewinds it when the frame comes. That is the
// one place the program yields; between two frames it runs as it does on a desktop.
#include <emscripten.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/keyboard.h"
#include "win32/native_window.h"
#include "win32/present.h"
#include "win32/present_offscreen.h"

namespace win32 {

namespace {

// The page listens from the start, so that a key pressed while the program loads is
// not lost; each event waits in Module.stakkoKeys until the next PeekMessageA.
// preventDefault keeps keys the program takes (arrows, Space) from scrolling the page,
// but leaves the browser's own shortcuts alone.
EM_JS(void, ListenToKeys, (), {
    if (Module.stakkoKeys) return;
    Module.stakkoKeys = [];
    const queue = (down) => (event) => {
        if (event.ctrlKey || event.metaKey) return;
        Module.stakkoKeys.push({code: event.code, key: event.key, down: down, repeat: down && event.repeat});
        event.preventDefault();
    };
    window.addEventListener("keydown", queue(true));
    window.addEventListener("keyup", queue(false));
});

// The oldest waiting key event: its KeyboardEvent.code and .key into code and key
// (NUL-terminated, cut to size), *down and *repeat; false when none waits.
EM_JS(bool, NextKey, (char* code, char* key, int size, bool* down, bool* repeat), {
    const keys = Module.stakkoKeys;
    if (!keys || keys.length == 0) return false;
    const event = keys.shift();
    stringToUTF8(event.code, code, size);
    stringToUTF8(event.key, key, size);
    HEAP8[down] = event.down ? 1 : 0;
    HEAP8[repeat] = event.repeat ? 1 : 0;
    return true;
});

EM_JS(void, ShowCanvas, (const char* title, int width, int height), {
    document.title = UTF8ToString(title);
    const canvas = document.getElementById("screen");
    canvas.width = width;
    canvas.height = height;
});

// The canvas is the window's client area: it is shown, or hidden.
EM_JS(void, SetCanvasVisible, (bool visible), {
    document.getElementById("screen").style.visibility = visible ? "visible" : "hidden";
});

// RGBA pixels onto the canvas, which takes their size.
EM_JS(void, PutPixels, (const uint8_t* rgba, int width, int height), {
    const canvas = document.getElementById("screen");
    if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
    }
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
});

EM_ASYNC_JS(void, WaitForBrowserFrame, (), {
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
});

// The canvas keeps the frame as memory does, and shows it as ImageData, whose bytes are
// R, G, B, A: the 0x00RRGGBB words are turned into those on the way.
class CanvasPresenter : public MemoryPresenter {
public:
    CanvasPresenter() : MemoryPresenter([] { WaitForBrowserFrame(); }) {}

protected:
    bool EndFrame(std::string*) override {
        const std::vector<uint32_t>& pixels = Pixels();
        rgba_.resize(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            // 0x00RRGGBB, little-endian B G R 0, becomes R G B 255.
            const uint32_t pixel = pixels[i];
            rgba_[i] = 0xFF000000u | (pixel & 0x0000FF00u) | (pixel & 0xFFu) << 16 | (pixel >> 16 & 0xFFu);
        }
        PutPixels(reinterpret_cast<const uint8_t*>(rgba_.data()), Width(), Height());
        return true;
    }

private:
    std::vector<uint32_t> rgba_;
};

class CanvasWindow : public NativeWindow {
public:
    explicit CanvasWindow(HWND window) : window_(window) {}

    void SetVisible(bool visible) override {
        SetCanvasVisible(visible);
        if (visible) presenter_.Forget();
    }

    // Every present waits for the browser's frame, asked to or not: a page shows a frame
    // only when the program has given the browser its turn.
    bool Present(const uint32_t* pixels, int width, int height, int pitchBytes, bool) override {
        int clientWidth = 0;
        int clientHeight = 0;
        GetClientSize(window_, &clientWidth, &clientHeight);
        std::string why;
        return presenter_.Present(Frame{pixels, width, height, pitchBytes}, clientWidth, clientHeight, true, &why);
    }

private:
    HWND window_;
    CanvasPresenter presenter_;
};

std::unique_ptr<NativeWindow> CreateCanvasWindow(HWND window, const char* title, int, int, int clientWidth,
                                                 int clientHeight) {
    ListenToKeys();
    ShowCanvas(title, clientWidth, clientHeight);
    SetCanvasVisible(false);
    return std::make_unique<CanvasWindow>(window);
}

// The page's keys go to the first window (the page has one), as the desktop's do
// (KeyOfPage). A key the table does not know is dropped.
void PumpPageEvents() {
    char code[32], key[32];
    bool down = false, repeat = false;
    while (NextKey(code, key, sizeof code, &down, &repeat)) {
        const PageKey page = KeyOfPage(code, key);
        const HWND window = FirstWindowOf(WebBackend());
        if (page.virtualKey != 0 && window != nullptr) DeliverKey(window, page.virtualKey, page.scan, down, repeat);
    }
}

void PageLastWindowDestroyed() {}

}  // namespace

const Backend& WebBackend() {
    static const Backend backend = {"web", CreateCanvasWindow, PumpPageEvents, PageLastWindowDestroyed};
    return backend;
}

}  // namespace win32
