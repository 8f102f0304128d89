// The desktop backend's parts, one concern a file: choosing the driver (sdl_video.cpp),
// the window and its presenter (sdl_window.cpp), the desktop's scale (sdl_scale.cpp),
// SDL's keys as virtual keys (sdl_keys.cpp), X11's auto-repeat and focus quirks
// (sdl_key_quirks.cpp), keys held down from elsewhere (sdl_held_keys.cpp), and the event
// pump (sdl_events.cpp). Internal to platform/win32.
#pragma once

#include <SDL.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win32/keyboard.h"
#include "win32/native_window.h"
#include "win32/pacing.h"
#include "win32/presenter.h"

namespace win32 {

class SdlWindow;
class WaylandEventReader;
struct X11KeyEvent;

struct SdlState {
    bool initialised = false;
    std::map<Uint32, HWND> windowsById;
    std::map<Uint32, SdlWindow*> nativeById;
    bool lossAnswered = false;  // the close that the lost display asks for was delivered
    Uint32 focusedId = 0;       // the window that last gained the keyboard
    // Keys that were down when the keyboard came to a window of ours: pressed elsewhere.
    // SDL drops their release (it never saw them go down), but on the platform the
    // window with the keyboard gets it, so the X server is asked until they are up.
    // Each as its keysym and its virtual key.
    std::vector<std::pair<unsigned long, UINT>> heldFromElsewhere;
};

SdlState& TheSdlState();

// Choosing the driver. Opens the desktop, or says in one line why it cannot. Idempotent.
bool InitialiseVideo();

// The window: one SDL window and the presenter that shows its frames.
class SdlWindow : public NativeWindow {
public:
    // scale: the desktop's whole scale on X11, by which the window is larger than the
    // client area the program knows of.
    SdlWindow(SDL_Window* window, int scale);
    ~SdlWindow() override;

    void SetVisible(bool visible) override;
    bool Present(const uint32_t* pixels, int width, int height, int pitchBytes, bool waitForRefresh) override;

    // What the window shows was lost or changed size: the next frame goes out whole.
    void Forget();

    int Scale() const { return scale_; }

    // Before SDL dispatches the desktop's events: when some came that may change what is
    // drawn around the frame (libdecor's decorations), the next present shows that.
    void NoteDesktopEvents();

    // The display connection behind the window's presenter broke.
    bool ConnectionLost() const { return presenter_ != nullptr && presenter_->Lost(); }

private:
    SDL_Window* window_;
    Uint32 id_;
    int scale_;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<WaylandEventReader> reader_;  // on Wayland
    std::string noPresenterWhy_;                  // when there is none
    bool failureSaid_ = false;
    RefreshClock clock_;  // the pace while there is nothing to present with
};

HWND WindowOf(Uint32 id);
SdlWindow* NativeOf(Uint32 id);

// The desktop's scale: applied to a new window, the scale it is shown at.
int ScaleToDesktop(SDL_Window* window, int x, int y, int clientWidth, int clientHeight);

// A key SDL reports, as the platform names it: the virtual key from what the key
// produces under the user's layout, the scan code from the physical key.
struct SdlKey {
    UINT virtualKey;
    KeyInfo scan;
};
SdlKey KeyOf(const SDL_Keysym& key);
SdlKey KeyOf(const X11KeyEvent& key);

// X11's quirks. A release that is half of an auto-repeat: the press that follows it is
// taken from the queue. A release SDL makes up as the window loses the keyboard.
bool TakeRepeatPress(const SDL_KeyboardEvent& release);
bool IsFocusLossRelease(const SDL_KeyboardEvent& release);

// Keys held from elsewhere: noted as a window gains the keyboard, released into it once
// the X server says they are up, and forgotten when SDL sees one go down after all.
void NoteKeysHeldFromElsewhere(Uint32 id);
void ReleaseKeysHeldFromElsewhere();
void SeenGoingDown(UINT virtualKey);

// The event pump.
void PumpSdlEvents();

}  // namespace win32
