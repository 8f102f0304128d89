// Our own wl_shm buffers on SDL's wl_surface: see present_wayland.h.
#include "win32/present_wayland.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "win32/frame_copy.h"
#include "win32/pacing.h"

namespace win32 {

namespace {

bool WaylandInfo(SDL_Window* window, wl_display** display, wl_surface** surface) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        return false;
    }
    *display = info.info.wl.display;
    *surface = info.info.wl.surface;
    return *display != nullptr && *surface != nullptr;
}

int64_t NowMs() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    int width = 0, height = 0;
    bool busy = false;
};

class ShmPresenter : public Presenter {
public:
    ShmPresenter(wl_display* display, wl_surface* surface) : display_(display) {
        queue_ = wl_display_create_queue(display_);
        // Our objects live on a queue of their own, so that SDL's dispatching of the
        // default queue never runs our listeners, nor ours SDL's.
        auto* displayWrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayWrapper), queue_);
        registry_ = wl_display_get_registry(displayWrapper);
        wl_proxy_wrapper_destroy(displayWrapper);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        surface_ = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(surface_), queue_);
        // The globals, then the outputs' scale events.
        wl_display_roundtrip_queue(display_, queue_);
        wl_display_roundtrip_queue(display_, queue_);
    }

    ~ShmPresenter() override {
        for (ShmBuffer& buffer : buffers_) {
            Release(buffer);
        }
        if (frame_ != nullptr) {
            wl_callback_destroy(frame_);
        }
        for (wl_output* output : outputs_) {
            wl_output_destroy(output);
        }
        if (shm_ != nullptr) {
            wl_shm_destroy(shm_);
        }
        wl_proxy_wrapper_destroy(surface_);
        wl_registry_destroy(registry_);
        wl_event_queue_destroy(queue_);
    }

    bool Ready() const { return shm_ != nullptr; }

    bool Lost() const override { return wl_display_get_error(display_) != 0; }

protected:
    void PixelSize(int targetWidth, int targetHeight, int* width, int* height) override {
        // What the compositor said meanwhile: buffers given back, the outputs' scale.
        wl_display_dispatch_queue_pending(display_, queue_);
        *width = targetWidth * Scale();
        *height = targetHeight * Scale();
    }

    void WaitForRefresh() override {
        wl_display_dispatch_queue_pending(display_, queue_);
        if (frame_ != nullptr) {
            // The compositor's pace; but a window it does not draw (hidden, on no
            // output) gets no callback, and then two periods are enough of a wait.
            int64_t deadline = NowMs() + 34;
            while (frame_ != nullptr && !Lost() && NowMs() < deadline) {
                WaitForEvents(static_cast<int>(std::max<int64_t>(deadline - NowMs(), 1)));
            }
        } else {
            // Nothing was sent last time, so no callback is coming: the clock paces.
            clock_.WaitForNextRefresh(0);
        }
    }

    uint32_t* BeginFrame(int width, int height, int* pitchBytes, std::string* why) override {
        // Both buffers still with the compositor: this frame is dropped, the next sent.
        current_ = FreeBuffer(width, height, why);
        if (current_ == nullptr) {
            return nullptr;
        }
        *pitchBytes = width * 4;
        return current_->pixels;
    }

    // libdecor's title bar and borders are subsurfaces: what it drew shows only with a
    // commit of the window's own surface. The buffer on screen stays.
    void Refresh() override {
        wl_surface_commit(surface_);
        wl_display_flush(display_);
    }

    bool EndFrame(std::string*) override {
        wl_surface_attach(surface_, current_->buffer, 0, 0);
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 3) {
            wl_surface_set_buffer_scale(surface_, Scale());
        }
        wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
        if (frame_ != nullptr) {
            wl_callback_destroy(frame_);
        }
        frame_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_, &kFrameListener, this);
        wl_surface_commit(surface_);
        current_->busy = true;
        wl_display_flush(display_);
        return true;
    }

private:
    // The largest scale of the compositor's outputs, at least 1.
    int Scale() const { return std::max(scale_, 1); }

    // Reads and dispatches what the compositor sent to our queue, waiting at most
    // timeoutMs for something to arrive.
    void WaitForEvents(int timeoutMs) {
        if (wl_display_prepare_read_queue(display_, queue_) != 0) {
            wl_display_dispatch_queue_pending(display_, queue_);
            return;
        }
        wl_display_flush(display_);
        struct pollfd ready = {wl_display_get_fd(display_), POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) > 0) {
            wl_display_read_events(display_);
        } else {
            wl_display_cancel_read(display_);
        }
        wl_display_dispatch_queue_pending(display_, queue_);
    }

    ShmBuffer* FreeBuffer(int width, int height, std::string* why) {
        why->clear();
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (ShmBuffer& buffer : buffers_) {
                if (buffer.busy) {
                    continue;
                }
                if (buffer.buffer != nullptr && (buffer.width != width || buffer.height != height)) {
                    Release(buffer);
                }
                if (buffer.buffer == nullptr && !Make(buffer, width, height, why)) {
                    return nullptr;
                }
                return &buffer;
            }
            // Both with the compositor: it gives one back once it has drawn the other.
            WaitForEvents(17);
        }
        return nullptr;
    }

    bool Make(ShmBuffer& buffer, int width, int height, std::string* why) {
        size_t stride = static_cast<size_t>(width) * 4;
        size_t bytes = stride * static_cast<size_t>(height);
        int fd = memfd_create("stakko-frame", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
            *why = std::string("no shared memory for a frame buffer: ") + std::strerror(errno);
            if (fd >= 0) {
                close(fd);
            }
            return false;
        }
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            *why = std::string("cannot map a frame buffer: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes));
        buffer.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int32_t>(stride),
                                                  WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
        buffer.pixels = static_cast<uint32_t*>(memory);
        buffer.bytes = bytes;
        buffer.width = width;
        buffer.height = height;
        buffer.busy = false;
        return true;
    }

    static void Release(ShmBuffer& buffer) {
        if (buffer.buffer != nullptr) {
            wl_buffer_destroy(buffer.buffer);
            munmap(buffer.pixels, buffer.bytes);
        }
        buffer = ShmBuffer();
    }

    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) {
        auto* self = static_cast<ShmPresenter*>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->shm_ == nullptr) {
            self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
            auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
            wl_output_add_listener(output, &kOutputListener, self);
            self->outputs_.push_back(output);
        }
    }
    static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

    static void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                           const char*, int32_t) {}
    static void OnMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
    static void OnDone(void*, wl_output*) {}
    static void OnScale(void* data, wl_output*, int32_t factor) {
        auto* self = static_cast<ShmPresenter*>(data);
        self->scale_ = std::max(self->scale_, static_cast<int>(factor));
    }

    static void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
        auto* self = static_cast<ShmPresenter*>(data);
        wl_callback_destroy(callback);
        if (self->frame_ == callback) {
            self->frame_ = nullptr;
        }
    }

    static void OnBufferRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }

    static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
    static constexpr wl_output_listener kOutputListener = {OnGeometry, OnMode,  OnDone,
                                                           OnScale,    nullptr, nullptr};
    static constexpr wl_callback_listener kFrameListener = {OnFrameDone};
    static constexpr wl_buffer_listener kBufferListener = {OnBufferRelease};

    wl_display* display_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_surface* surface_ = nullptr;  // a wrapper of SDL's, on our queue
    wl_shm* shm_ = nullptr;
    std::vector<wl_output*> outputs_;
    int scale_ = 1;
    wl_callback* frame_ = nullptr;
    ShmBuffer buffers_[2];
    ShmBuffer* current_ = nullptr;  // the one BeginFrame gave
    RefreshClock clock_;
};

}  // namespace

std::unique_ptr<Presenter> CreateWaylandPresenter(SDL_Window* window, std::string* why) {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    if (!WaylandInfo(window, &display, &surface)) {
        *why = "the window is not a Wayland window";
        return nullptr;
    }
    auto presenter = std::make_unique<ShmPresenter>(display, surface);
    if (!presenter->Ready()) {
        *why = "the compositor offers no shared-memory buffers (wl_shm)";
        return nullptr;
    }
    return presenter;
}

WaylandEventReader::WaylandEventReader(SDL_Window* window) {
    wl_surface* surface = nullptr;
    if (!WaylandInfo(window, &display_, &surface)) {
        display_ = nullptr;
        return;
    }
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        return;  // SDL reads as it dispatches, as without this
    }
    idle_ = wl_display_create_queue(display_);
    reader_ = std::thread([this] { Read(); });
}

WaylandEventReader::~WaylandEventReader() {
    if (reader_.joinable()) {
        uint64_t one = 1;
        ssize_t written = write(wake_, &one, sizeof(one));
        (void)written;
        reader_.join();
    }
    if (idle_ != nullptr) {
        wl_event_queue_destroy(idle_);
    }
    if (wake_ >= 0) {
        close(wake_);
    }
}

// libwayland's protocol for reading from several threads: each reader prepares (for a
// queue that is empty), waits for the socket, then reads or cancels; the read happens
// once every prepared reader has come to it, and each event goes to the queue of its
// object (SDL's default one, the presenter's), whichever thread read it.
void WaylandEventReader::Read() {
    struct pollfd ready[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (wl_display_prepare_read_queue(display_, idle_) != 0) {
            return;
        }
        int count = poll(ready, 2, -1);
        if (count < 0 && errno == EINTR) {
            wl_display_cancel_read(display_);
            continue;
        }
        if (count <= 0 || (ready[1].revents & POLLIN) != 0 || (ready[0].revents & POLLIN) == 0) {
            // Asked to end, or the connection is gone (Lost says so).
            wl_display_cancel_read(display_);
            return;
        }
        if (wl_display_read_events(display_) != 0) {
            return;
        }
    }
}

bool WaylandEventReader::EventsForSdl() {
    if (display_ == nullptr || wl_display_get_error(display_) != 0) {
        return false;
    }
    // The default queue cannot be prepared for reading while it holds events.
    if (wl_display_prepare_read(display_) != 0) {
        return true;
    }
    wl_display_cancel_read(display_);
    return false;
}

bool IsWaylandWindow(SDL_Window* window) {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    return WaylandInfo(window, &display, &surface);
}

bool WaylandConnectionLost(SDL_Window* window) {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    return WaylandInfo(window, &display, &surface) && wl_display_get_error(display) != 0;
}

}  // namespace win32
