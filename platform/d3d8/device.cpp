// device.cpp: the device's resources, scenes, Clear and Present.
#include "d3d8/device.h"

#include <algorithm>
#include <new>

#include "d3d8/hooks.h"
#include "d3d8/vertex.h"
#include "win32/present.h"

namespace d3d8 {

Device::Device(Direct3D* direct3D, HWND window, const D3DPRESENT_PARAMETERS& parameters)
    : direct3D_(direct3D), window_(window), parameters_(parameters) {
    // The device holds its own reference to its parent, given back as the destructor's last step.
    // The buffers are not made here but in Create, which can report their failure.
    direct3D_->AddRef();
}

Device::~Device() {
    // The references held by the bound state go first. A resource that survives this has other
    // owners, and if it is still linked the loop below cuts it loose.
    for (auto*& texture : state_.textures) {
        if (texture) texture->Release();
        texture = nullptr;
    }
    if (state_.stream) state_.stream->Release();
    if (state_.indices) state_.indices->Release();
    // Resources the program still holds outlive the device; they lose their tie to it.
    while (links_) {
        DeviceLink* link = links_;
        // The head moves on and the link's pointers are cleared before Cut runs, so a Detach of
        // this link from then on finds nothing to unhook.
        links_ = link->next_;
        link->previous_ = link->next_ = nullptr;
        link->Cut();
    }
    direct3D_->Release();
}

// On success the caller owns the device's first reference; on every failure *out stays null.
HRESULT Device::Create(Direct3D* direct3D, HWND window, int width, int height,
                       const D3DPRESENT_PARAMETERS& parameters, Device** out) {
    *out = nullptr;
    Device* device = new (std::nothrow) Device(direct3D, window, parameters);
    if (device == nullptr) return E_OUTOFMEMORY;
    D3DFORMAT format = parameters.BackBufferFormat;
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_X8R8G8B8;  // the desktop's
    const bool depth = parameters.EnableAutoDepthStencil != FALSE;
    if (!device->storage_.Create(width, height, format, depth, parameters.AutoDepthStencilFormat)) {
        // Releasing the only reference runs the destructor, which also returns the reference taken
        // on direct3D; a caller never sees a half-made device.
        device->Release();
        return D3DERR_INVALIDCALL;
    }
    // The stored parameters take the format and size really used, in place of what was asked for,
    // such as D3DFMT_UNKNOWN.
    device->parameters_.BackBufferFormat = format;
    device->parameters_.BackBufferWidth = static_cast<UINT>(width);
    device->parameters_.BackBufferHeight = static_cast<UINT>(height);
    device->SetDefaults();
    *out = device;
    return D3D_OK;
}

// Puts the link at the head of an intrusive list, which needs no allocation and so cannot fail.
// The link must not be in a list already, since its old neighbours are not updated.
void Device::Attach(DeviceLink* link) {
    link->previous_ = nullptr;
    link->next_ = links_;
    if (links_) links_->previous_ = link;
    links_ = link;
}

void Device::Detach(DeviceLink* link) {
    if (link->previous_) {
        // A link without a predecessor is either the head or in no list. Comparing with links_
        // tells the two apart, so detaching a link twice changes nothing.
        link->previous_->next_ = link->next_;
    } else if (links_ == link) {
        links_ = link->next_;
    }
    if (link->next_) link->next_->previous_ = link->previous_;
    link->previous_ = link->next_ = nullptr;
}

HRESULT WINAPI Device::GetDirect3D(IDirect3D8** direct3D) {
    if (direct3D == nullptr) return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and must release it.
    direct3D_->AddRef();
    *direct3D = direct3D_;
    return D3D_OK;
}

HRESULT WINAPI Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, IDirect3DTexture8** texture) {
    // The result is cleared before anything can fail, so a caller that ignores the error finds
    // null and not a stale pointer. An injected failure is returned ahead of the argument checks,
    // even for a call they would refuse.
    if (texture) *texture = nullptr;
    const HRESULT injected = InjectedFailure(testing::Call::CreateTexture, 0);
    if (FAILED(injected)) return injected;
    // The pools are numbered default, managed, system memory, scratch, so this comparison refuses
    // scratch and any value beyond it.
    if (texture == nullptr || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    // Textures are sampled, never drawn into.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    Texture* made = nullptr;
    const HRESULT result = Texture::Create(this, width, height, levels, usage, format, pool, &made);
    if (FAILED(result)) return result;
    *texture = made;
    return D3D_OK;
}

HRESULT WINAPI Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                          IDirect3DVertexBuffer8** vertexBuffer) {
    if (vertexBuffer) *vertexBuffer = nullptr;
    const HRESULT injected = InjectedFailure(testing::Call::CreateVertexBuffer, 0);
    if (FAILED(injected)) return injected;
    if (vertexBuffer == nullptr || length == 0 || pool > D3DPOOL_SYSTEMMEM) {
        return D3DERR_INVALIDCALL;
    }
    // A buffer made for a vertex format holds at least one such vertex.
    if (fvf != 0 && VertexSize(fvf) != 0 && length < static_cast<UINT>(VertexSize(fvf))) {
        return D3DERR_INVALIDCALL;
    }
    VertexBuffer* buffer = VertexBuffer::Create(this, length, usage, fvf, pool);
    if (buffer == nullptr) return D3DERR_OUTOFVIDEOMEMORY;
    *vertexBuffer = buffer;
    return D3D_OK;
}

HRESULT WINAPI Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                         IDirect3DIndexBuffer8** indexBuffer) {
    if (indexBuffer) *indexBuffer = nullptr;
    const HRESULT injected = InjectedFailure(testing::Call::CreateIndexBuffer, 0);
    if (FAILED(injected)) return injected;
    if (indexBuffer == nullptr || length == 0 || pool > D3DPOOL_SYSTEMMEM ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    IndexBuffer* buffer = IndexBuffer::Create(this, length, usage, format, pool);
    if (buffer == nullptr) return D3DERR_OUTOFVIDEOMEMORY;
    *indexBuffer = buffer;
    return D3D_OK;
}

HRESULT WINAPI Device::BeginScene() {
    // Scenes do not nest: a second BeginScene fails and leaves the open scene as it was. InScene
    // reports this flag to the font.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT WINAPI Device::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// Every argument is checked before the first pixel changes, so a refused call leaves both buffers
// untouched.
HRESULT WINAPI Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                             DWORD /*stencil*/) {
    RenderTarget& rt = target();
    constexpr DWORD kKnown = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if (flags == 0 || (flags & ~kKnown) != 0) return D3DERR_INVALIDCALL;
    // Naming a buffer the target does not have fails the whole call: nothing is cleared.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && rt.depth == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (flags & D3DCLEAR_STENCIL) {
        const D3DFORMAT f = rt.depthFormat;
        // These are the depth formats that carry stencil bits: 8, 1 and 4 of them.
        if (f != D3DFMT_D24S8 && f != D3DFMT_D15S1 && f != D3DFMT_D24X4S4) return D3DERR_INVALIDCALL;
    }
    if (count > 0 && rects == nullptr) return D3DERR_INVALIDCALL;

    const bool clearColour = (flags & D3DCLEAR_TARGET) != 0;
    const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
    // Both values are converted once to the form the buffers store, so the fills below copy them
    // without further work.
    const uint32_t pixel = rt.StoredColour(colour);
    const float depth = rt.depth ? rt.StoredDepth(z) : 0.0f;
    const D3DVIEWPORT8& v = state_.viewport;
    const PixelRect area{static_cast<int>(v.X), static_cast<int>(v.Y), static_cast<int>(v.X + v.Width),
                         static_cast<int>(v.Y + v.Height)};

    const bool whole = (count == 0 || rects == nullptr) && area.left == 0 && area.top == 0 &&
                       area.right == rt.width && area.bottom == rt.height;
    // DeferClear takes a colour and a depth together, so it serves only when both are to be
    // replaced. Clearing just the colour of a target that has a depth buffer goes through fill,
    // which leaves the depths alone.
    if (whole && clearColour && (clearDepth || rt.depth == nullptr)) {
        rt.DeferClear(pixel, depth);
        return D3D_OK;
    }

    auto fill = [&](PixelRect r) {
        // Rectangles are half-open and cut to the viewport: columns 600 to 700 in a viewport 640
        // wide become 600 to 640, which writes 600 through 639.
        r.left = std::max(r.left, area.left);
        r.top = std::max(r.top, area.top);
        r.right = std::min(r.right, area.right);
        r.bottom = std::min(r.bottom, area.bottom);
        // A clear still deferred for these rows must be settled before part of them is written, or
        // settling it later would cover the new pixels.
        rt.ResolveRows(r.top, r.bottom);
        if (r.left >= r.right) return;
        for (int y = r.top; y < r.bottom; ++y) {
            if (clearColour) {
                uint8_t* row = rt.ColourRow(y);
                if (rt.bytesPerPixel == 4) {
                    std::fill(reinterpret_cast<uint32_t*>(row) + r.left,
                              reinterpret_cast<uint32_t*>(row) + r.right, pixel);
                } else {
                    std::fill(reinterpret_cast<uint16_t*>(row) + r.left,
                              reinterpret_cast<uint16_t*>(row) + r.right, static_cast<uint16_t>(pixel));
                }
            }
            if (clearDepth) std::fill(rt.DepthRow(y) + r.left, rt.DepthRow(y) + r.right, depth);
        }
    };
    if (count == 0 || rects == nullptr) {
        fill(area);
    } else {
        // Rectangles may overlap, since each writes the same values.
        for (DWORD i = 0; i < count; ++i) {
            fill({static_cast<int>(rects[i].x1), static_cast<int>(rects[i].y1), static_cast<int>(rects[i].x2),
                  static_cast<int>(rects[i].y2)});
        }
    }
    return D3D_OK;
}

HRESULT WINAPI Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                               const RGNDATA* dirtyRegion) {
    // Only the whole back buffer into the whole client area.
    if (sourceRect || destRect || dirtyRegion) return D3DERR_INVALIDCALL;
    RenderTarget& rt = target();
    // The pixels are read straight from memory below, so deferred clears have to reach it first,
    // in every row.
    rt.ResolveAll();
    const HWND window = destWindowOverride ? destWindowOverride : window_;
    const bool wait = parameters_.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC;
    bool shown;
    if (rt.bytesPerPixel == 4) {
        // 32-bit targets keep the X byte 0: the pixels are already 0x00RRGGBB.
        shown = win32::PresentFrame(window, reinterpret_cast<const uint32_t*>(rt.colour), rt.width, rt.height,
                                    rt.colourPitch, wait);
    } else {
        // The converted frame lives in a member, so presenting again at the same size reuses its
        // memory. Its rows are packed without padding, hence a pitch of width * 4 bytes: 2560 for
        // 640 pixels.
        presentPixels_.resize(static_cast<size_t>(rt.width) * rt.height);
        uint32_t* out = presentPixels_.data();
        for (int y = 0; y < rt.height; ++y) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(rt.ColourRow(y));
            for (int x = 0; x < rt.width; ++x) *out++ = rt.PixelToXrgb(row[x]);
        }
        shown = win32::PresentFrame(window, presentPixels_.data(), rt.width, rt.height, rt.width * 4, wait);
    }
    return shown ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace d3d8
