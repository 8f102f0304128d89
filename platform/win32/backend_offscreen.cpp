// The offscreen backend: windows without a display, for the tools and the tests, chosen
// with STAKKO_WINDOW_BACKEND=offscreen. Input comes from the host (host/offscreen_host.h)
// or the testing controls, and each window keeps the last frame it was given.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/offscreen_host.h"
#include "testing/win32_testing.h"
#include "win32/native_window.h"
#include "win32/pacing.h"
#include "win32/present.h"
#include "win32/present_offscreen.h"

namespace win32 {

namespace {

// One queued piece of input. Only the fields its kind needs carry meaning (virtualKey and repeat
// for keys, width and height for Resize); Inject's callers fill the rest with zeros. They
// initialise it by position, so a reordered field changes what they pass.
struct InjectedEvent {
    enum class Kind { KeyDown, KeyUp, Close, Resize } kind;
    HWND window;
    UINT virtualKey;
    bool repeat;
    int width;
    int height;
};

// Shared by every offscreen window in the process. The two hooks are separate slots, so the host
// and a test can watch frames at once without displacing each other.
struct OffscreenState {
    std::vector<InjectedEvent> pending;
    std::function<void(HWND, int)> presentHook;        // the tests'
    std::function<void(const host::Frame&)> hostHook;  // the host's
    int presentCount = 0;
    int refreshHz = 0;  // 0: never wait
    RefreshClock clock;
};

OffscreenState& TheState() {
    // Never destroyed: windows left at exit (the platform removes them with the process)
    // must not be torn down by static destructors in an arbitrary order.
    static OffscreenState* state = new OffscreenState();
    return *state;
}

// Handed to each window's presenter as its way to wait. The rate is read at each call, so a change
// also reaches windows that already exist.
void PaceOffscreen() {
    OffscreenState& state = TheState();
    if (state.refreshHz > 0) {
        state.clock.WaitForNextRefresh(state.refreshHz);
    }
}

class OffscreenWindow : public NativeWindow {
public:
    explicit OffscreenWindow(HWND window) : window_(window), presenter_(PaceOffscreen) {}

    // Visibility is not recorded here and Present does not consult it, so frames given to a hidden
    // window are kept and counted too.
    void SetVisible(bool) override {}

    bool Present(const uint32_t* pixels, int width, int height, int pitchBytes,
                 bool waitForRefresh) override {
        OffscreenState& state = TheState();
        int clientWidth = 0;
        int clientHeight = 0;
        // Asked anew for each frame, so a resize delivered since the last one takes effect here.
        GetClientSize(window_, &clientWidth, &clientHeight);
        std::string why;
        presenter_.Present(Frame{pixels, width, height, pitchBytes}, clientWidth, clientHeight,
                           waitForRefresh, &why);
        // Set before the hooks run, so that a hook which reads this window back finds the frame
        // just presented.
        hasFrame_ = true;
        lastAskedToWait_ = waitForRefresh;
        // The local copy keeps this frame's number even if the host's hook presents again. The two
        // counts differ: when a second window shows its first frame after two frames of another,
        // the host's hook gets 1 and the tests' hook gets 3.
        int count = ++state.presentCount;
        ++framesShown_;
        if (state.hostHook) {
            // A copy: the hook may replace itself.
            auto hook = state.hostHook;
            // The frame carries a bare pointer to the pixels, so a hook that needs the image later
            // must copy it.
            hook(host::Frame{window_, framesShown_, presenter_.Pixels().data(), presenter_.Width(),
                             presenter_.Height()});
        }
        if (state.presentHook) {
            auto hook = state.presentHook;
            hook(window_, count);
        }
        return true;
    }

    HWND window_;
    MemoryPresenter presenter_;
    bool hasFrame_ = false;
    bool lastAskedToWait_ = false;
    int framesShown_ = 0;
};

std::unique_ptr<NativeWindow> CreateOffscreenWindow(HWND window, const char*, int, int, int, int) {
    return std::make_unique<OffscreenWindow>(window);
}

void PumpOffscreenEvents() {
    OffscreenState& state = TheState();
    std::vector<InjectedEvent> events;
    // Delivery can run window code that injects more input. Swapping the queue out first keeps
    // this loop's iterators valid and leaves the new events for the next pump, so a handler that
    // types a key in reply to each key cannot trap this call.
    events.swap(state.pending);
    for (const InjectedEvent& event : events) {
        switch (event.kind) {
        case InjectedEvent::Kind::KeyDown:
            DeliverKey(event.window, event.virtualKey, KeyInfoOf(event.virtualKey), true, event.repeat);
            break;
        case InjectedEvent::Kind::KeyUp:
            DeliverKey(event.window, event.virtualKey, KeyInfoOf(event.virtualKey), false, false);
            break;
        case InjectedEvent::Kind::Close:
            DeliverClose(event.window);
            break;
        case InjectedEvent::Kind::Resize:
            DeliverResize(event.window, event.width, event.height);
            break;
        }
    }
}

void OffscreenLastWindowDestroyed() {}

// Null both for an unknown handle and for a window of another backend, since the cast fails on
// either.
OffscreenWindow* FindOffscreen(HWND window) {
    return dynamic_cast<OffscreenWindow*>(FindNativeWindow(window));
}

void Inject(const InjectedEvent& event) { TheState().pending.push_back(event); }

}  // namespace

const Backend& OffscreenBackend() {
    static const Backend backend = {"offscreen", CreateOffscreenWindow, PumpOffscreenEvents,
                                    OffscreenLastWindowDestroyed};
    return backend;
}

namespace host {

void SetPresentHook(std::function<void(const Frame& frame)> hook) { TheState().hostHook = std::move(hook); }

// Only queues the pair; both reach the window, press first, in the same later pump.
void TypeKey(HWND window, UINT virtualKey) {
    Inject({InjectedEvent::Kind::KeyDown, window, virtualKey, false, 0, 0});
    Inject({InjectedEvent::Kind::KeyUp, window, virtualKey, false, 0, 0});
}

void ClickCloseBox(HWND window) { Inject({InjectedEvent::Kind::Close, window, 0, false, 0, 0}); }

}  // namespace host

namespace testing {

void InjectKeyDown(HWND window, UINT virtualKey, bool repeat) {
    Inject({InjectedEvent::Kind::KeyDown, window, virtualKey, repeat, 0, 0});
}

void InjectKeyUp(HWND window, UINT virtualKey) {
    Inject({InjectedEvent::Kind::KeyUp, window, virtualKey, false, 0, 0});
}

void InjectClose(HWND window) { Inject({InjectedEvent::Kind::Close, window, 0, false, 0, 0}); }

// The client size stays as it was until the next pump delivers the event.
void InjectResize(HWND window, int clientWidth, int clientHeight) {
    Inject({InjectedEvent::Kind::Resize, window, 0, false, clientWidth, clientHeight});
}

void SetPresentHook(std::function<void(HWND window, int presentCount)> hook) {
    TheState().presentHook = std::move(hook);
}

// Null out-pointers are skipped, and on false none is written.
bool GetPresentedFrame(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
    OffscreenWindow* native = FindOffscreen(window);
    if (native == nullptr || !native->hasFrame_) {
        return false;
    }
    if (pixels != nullptr) {
        // The top byte of a presented pixel is not colour; it is dropped here, on the
        // rare read, so that presenting stays one plain copy a row.
        const std::vector<uint32_t>& frame = native->presenter_.Pixels();
        pixels->resize(frame.size());
        // For example, 0xFF102030 is returned as 0x00102030.
        std::transform(frame.begin(), frame.end(), pixels->begin(),
                       [](uint32_t pixel) { return pixel & 0x00FFFFFFu; });
    }
    if (width != nullptr) {
        *width = native->presenter_.Width();
    }
    if (height != nullptr) {
        *height = native->presenter_.Height();
    }
    return true;
}

// A negative rate is stored as 0, which turns waiting off.
void SetOffscreenRefreshRate(int refreshHz) { TheState().refreshHz = std::max(refreshHz, 0); }

// False also when the window has shown nothing yet, so false alone does not prove that a frame was
// presented without waiting.
bool LastPresentAskedToWait(HWND window) {
    OffscreenWindow* native = FindOffscreen(window);
    return native != nullptr && native->hasFrame_ && native->lastAskedToWait_;
}

}  // namespace testing

}  // namespace win32
