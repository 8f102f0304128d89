// device_fixture.cpp: the shared fixture of the device tests.
#include "d3d8/device_fixture.h"

namespace d3d8test {
namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The lambda initialises a static, so it runs once, on the first call: the class is registered
// before the first window needs it, and later windows reuse it.
const char* WindowClass() {
    static const char* name = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = PlainWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "d3d8 test window";
        RegisterClassExA(&windowClass);
        return "d3d8 test window";
    }();
    return name;
}

}  // namespace

// A client area of 4 by 4 asks for an outer size of 20 by 43. The offscreen backend is selected
// before the window is created, so every fixture window comes from it.
HWND MakeWindow(int clientWidth, int clientHeight) {
    win32::testing::UseBackend(win32::testing::Backend::Offscreen);
    // An offscreen window's client area is its outer size less the frame and caption.
    return CreateWindowExA(0, WindowClass(), "", WS_OVERLAPPEDWINDOW, 0, 0, clientWidth + 16,
                           clientHeight + 39, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

std::string Rows(std::initializer_list<const char*> rows) {
    std::string text;
    for (const char* row : rows) {
        text += row;
        text += '\n';
    }
    return text;
}

void DeviceTest::SetUp() {
    // The count is taken just after a reset, and TearDown resets again before it compares, so both
    // counts are read from the same starting state.
    d3d8::testing::Reset();
    liveAtStart_ = d3d8::testing::LiveObjectCount();
}

void DeviceTest::TearDown() {
    // The fixture's own device and Direct3D object have to go before the count, or they would be
    // reported as leaks.
    ReleaseDevice();
    d3d8::testing::Reset();
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), liveAtStart_) << "objects of the layer leaked";
}

// Null members are skipped and all three end up null, so calling this twice is harmless. A test
// that gives up its reference itself must null the member, or it would be released a second time
// here.
void DeviceTest::ReleaseDevice() {
    if (device_) device_->Release();
    if (direct3D_) direct3D_->Release();
    if (window_) DestroyWindow(window_);
    device_ = nullptr;
    direct3D_ = nullptr;
    window_ = nullptr;
}

IDirect3DDevice8* DeviceTest::Make(int width, int height, const DeviceOptions& options) {
    // A second Make within one test replaces the first device, its window and its Direct3D object.
    ReleaseDevice();
    width_ = width;
    height_ = height;
    window_ = MakeWindow(width, height);
    direct3D_ = Direct3DCreate8(D3D_SDK_VERSION);
    if (window_ == nullptr || direct3D_ == nullptr) return nullptr;
    // The back buffer's width and height stay zero, which leaves the size to the client area of
    // the window.
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = options.format;
    parameters.SwapEffect = options.swapEffect;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = options.depth != D3DFMT_UNKNOWN;
    parameters.AutoDepthStencilFormat = options.depth;
    if (FAILED(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device_))) {
        device_ = nullptr;
    }
    return device_;
}

std::vector<ColouredVertex> DeviceTest::Quad(float left, float top, float right, float bottom, float z,
                                             DWORD colour) const {
    // Both triangles run clockwise on screen, so the default culling keeps them.
    return {At(left, top, z, colour), At(right, top, z, colour),    At(right, bottom, z, colour),
            At(left, top, z, colour), At(right, bottom, z, colour), At(left, bottom, z, colour)};
}

std::vector<uint32_t> DeviceTest::Pixels() {
    d3d8::RenderTarget& target = dynamic_cast<d3d8::Device*>(device_)->target();
    target.ResolveAll();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < target.height; ++y) {
        const uint8_t* row = target.ColourRow(y);
        for (int x = 0; x < target.width; ++x) {
            const uint32_t stored = target.bytesPerPixel == 4 ? reinterpret_cast<const uint32_t*>(row)[x]
                                                              : reinterpret_cast<const uint16_t*>(row)[x];
            pixels.push_back(target.PixelToXrgb(stored));
        }
    }
    return pixels;
}

std::string DeviceTest::Picture(const std::map<uint32_t, char>& legend) {
    const std::vector<uint32_t> pixels = Pixels();
    std::string text;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // Pixels are stored row by row: in a picture 4 wide, x = 1, y = 2 is element 2 * 4 + 1
            // = 9.
            const auto found = legend.find(pixels[static_cast<size_t>(y) * width_ + x]);
            text += found == legend.end() ? '?' : found->second;
        }
        text += '\n';
    }
    return text;
}

}  // namespace d3d8test
