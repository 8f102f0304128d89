// resources.cpp: vertex and index buffers, textures.
#include "d3d8/resources.h"

#include <new>

#include "d3d8/device.h"
#include "d3d8/hooks.h"

namespace d3d8 {

// Vertex buffers, index buffers and textures keep their contents in plain memory and hand out
// pointers into it through Lock and Unlock. A resource attaches itself to its device when
// constructed and detaches when destroyed. The Create functions build the object first and
// allocate its bytes afterwards, so a failure in the second step has to release a half-built
// object. Drawing code gets a texture's largest level from View as 32-bit texels, for which 16-bit
// formats keep a widened copy, refreshed when that level is unlocked.
DeviceLink::DeviceLink(Device* device) : device_(device) {
    if (device_) device_->Attach(this);
}

DeviceLink::~DeviceLink() {
    if (device_) device_->Detach(this);
}

// The caller receives its own reference and must release it. With no device linked the call fails
// and leaves null in the output.
template <class Interface>
HRESULT WINAPI Resource<Interface>::GetDevice(IDirect3DDevice8** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = this->DeviceLink::device();
    if (*device == nullptr) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

// The template's body exists only in this source file, so each interface used with it needs an
// explicit instantiation here, or linking fails.
template class Resource<IDirect3DVertexBuffer8>;
template class Resource<IDirect3DIndexBuffer8>;
template class Resource<IDirect3DTexture8>;

namespace {

// The range a buffer Lock gives: size 0 means to the end.
bool LockRange(UINT length, UINT offset, UINT size, UINT* lockedSize) {
    // This test comes first because length - offset is unsigned and would wrap. Comparing size
    // with the remainder also avoids an overflowing offset + size. With length 100 and offset 40,
    // size 0 becomes 60 and size 61 is refused; offset 100 with size 0 succeeds with an empty
    // range.
    if (offset > length) return false;
    if (size == 0) size = length - offset;
    if (size > length - offset) return false;
    *lockedSize = size;
    return true;
}

}  // namespace

namespace {
// Incremented before use, so the first buffer gets 1. A serial tells apart two buffers that occupy
// the same address one after the other.
uint64_t g_vertexBufferSerials = 0;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Resource(device, D3DRTYPE_VERTEXBUFFER),
      serial_(++g_vertexBufferSerials),
      length_(length),
      usage_(usage),
      fvf_(fvf),
      pool_(pool) {}

VertexBuffer::~VertexBuffer() = default;

// Null means that either the object or its bytes could not be allocated.
VertexBuffer* VertexBuffer::Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
    VertexBuffer* buffer = new (std::nothrow) VertexBuffer(device, length, usage, fvf, pool);
    if (buffer && !buffer->bytes_.Allocate(length)) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

HRESULT WINAPI VertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) {
    // Cleared before any check, so every failing path leaves the caller a null pointer. An
    // injected failure returns before the counters move.
    if (data) *data = nullptr;
    const HRESULT injected = InjectedFailure(testing::Call::VertexBufferLock, flags);
    if (FAILED(injected)) return injected;
    UINT size;
    if (data == nullptr || !LockRange(length_, offsetToLock, sizeToLock, &size)) {
        return D3DERR_INVALIDCALL;
    }
    *data = bytes_.data() + offsetToLock;
    // Locks are counted, so several may be outstanding, each needing its own Unlock.
    ++locks_;
    // The version moves when a writable lock is granted, not at Unlock; a read-only lock leaves it
    // alone, so an unchanged version means no new writable lock.
    if (!(flags & D3DLOCK_READONLY)) ++version_;
    return D3D_OK;
}

HRESULT WINAPI VertexBuffer::Unlock() {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
}

HRESULT WINAPI VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = length_;
    desc->FVF = fvf_;
    return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Resource(device, D3DRTYPE_INDEXBUFFER), length_(length), usage_(usage), format_(format), pool_(pool) {}

IndexBuffer* IndexBuffer::Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    IndexBuffer* buffer = new (std::nothrow) IndexBuffer(device, length, usage, format, pool);
    if (buffer && !buffer->bytes_.Allocate(length)) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

// Works like the vertex buffer's Lock, but keeps no version: a read-only lock is treated like any
// other.
HRESULT WINAPI IndexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) {
    if (data) *data = nullptr;
    const HRESULT injected = InjectedFailure(testing::Call::IndexBufferLock, flags);
    if (FAILED(injected)) return injected;
    UINT size;
    if (data == nullptr || !LockRange(length_, offsetToLock, sizeToLock, &size)) {
        return D3DERR_INVALIDCALL;
    }
    *data = bytes_.data() + offsetToLock;
    ++locks_;
    return D3D_OK;
}

HRESULT WINAPI IndexBuffer::Unlock() {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
}

HRESULT WINAPI IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = length_;
    return D3D_OK;
}

Texture::Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Resource(device, D3DRTYPE_TEXTURE), usage_(usage), format_(format), pool_(pool) {}

bool Texture::IsSupportedFormat(D3DFORMAT format) { return ColourFormatBytes(format) != 0; }

HRESULT Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** texture) {
    *texture = nullptr;
    // At four bytes a texel the largest level takes 8192 * 8192 * 4 = 2^28 bytes, which keeps the
    // pitch and size arithmetic within 32 bits.
    constexpr UINT kMaxSize = 8192;
    if (width == 0 || height == 0 || width > kMaxSize || height > kMaxSize || !IsSupportedFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    UINT chain = 1;
    // Each side halves, rounding down, and stays at 1 once there: 8x2, 4x1, 2x1, 1x1 gives a chain
    // of 4. Zero levels asks for all of them.
    for (UINT w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        ++chain;
    }
    if (levels == 0) levels = chain;
    if (levels > chain) return D3DERR_INVALIDCALL;

    Texture* made = new (std::nothrow) Texture(device, usage, format, pool);
    if (made == nullptr) return E_OUTOFMEMORY;
    const int bytes = ColourFormatBytes(format);
    made->levels_.resize(levels);
    UINT w = width;
    UINT h = height;
    for (UINT i = 0; i < levels; ++i) {
        Level& level = made->levels_[i];
        level.width = w;
        level.height = h;
        level.pitch = static_cast<int>(w) * bytes;
        if (!level.bytes.Allocate(static_cast<size_t>(level.pitch) * h)) {
            made->Release();
            return E_OUTOFMEMORY;
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // Only level 0 gets a widened copy, four bytes a texel. Filling it now makes View agree with
    // the level's bytes even before the first lock.
    if (bytes == 2) {
        if (!made->widened_.Allocate(static_cast<size_t>(width) * height * 4)) {
            made->Release();
            return E_OUTOFMEMORY;
        }
        made->Widen();
    }
    *texture = made;
    return D3D_OK;
}

HRESULT WINAPI Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
    const Level& l = levels_[level];
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = static_cast<UINT>(l.pitch) * l.height;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = l.width;
    desc->Height = l.height;
    return D3D_OK;
}

HRESULT WINAPI Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD /*flags*/) {
    if (lockedRect == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    // Unlike the buffers, a level allows one lock at a time; different levels can be locked
    // together.
    if (l.locked) return D3DERR_INVALIDCALL;
    int x = 0;
    int y = 0;
    if (rect) {
        // The rectangle must be non-empty and inside the level. The sign tests come before the
        // casts, since a negative edge would turn into a huge unsigned value.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > l.width || static_cast<UINT>(rect->bottom) > l.height) {
            return D3DERR_INVALIDCALL;
        }
        x = rect->left;
        y = rect->top;
    }
    const int bytes = ColourFormatBytes(format_);
    // The pitch remains that of the whole level even for a partial lock. In a 16-bit level 16
    // texels wide the pitch is 32, so a rectangle starting at (3, 2) begins at byte 2 * 32 + 3 * 2
    // = 70.
    lockedRect->Pitch = l.pitch;
    lockedRect->pBits = l.bytes.data() + static_cast<ptrdiff_t>(y) * l.pitch + x * bytes;
    l.locked = true;
    return D3D_OK;
}

HRESULT WINAPI Texture::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    // The caller writes through the pointer until now, so the conversion has to wait for the
    // unlock. It redoes the whole level, whatever rectangle was locked.
    if (level == 0 && widened_.data()) Widen();
    return D3D_OK;
}

// Requires a 16-bit format and an allocated widened_. Output rows follow one another without
// padding, which is why out simply runs on.
void Texture::Widen() {
    PackedLayout layout;
    GetPackedLayout(format_, &layout);
    const Level& top = levels_[0];
    uint32_t* out = reinterpret_cast<uint32_t*>(widened_.data());
    for (UINT y = 0; y < top.height; ++y) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(top.bytes.data() + y * top.pitch);
        for (UINT x = 0; x < top.width; ++x) *out++ = UnpackFrom16(row[x], layout);
    }
}

// The view borrows the texture's memory and copies nothing. Its pitch counts texels, not bytes,
// and equals the width because both the widened copy and the 32-bit levels are tightly packed.
TextureView Texture::View() const {
    TextureView view;
    const Level& top = levels_[0];
    view.width = static_cast<int>(top.width);
    view.height = static_cast<int>(top.height);
    view.pitch = view.width;
    if (widened_.data()) {
        view.texels = reinterpret_cast<const uint32_t*>(widened_.data());
    } else {
        view.texels = reinterpret_cast<const uint32_t*>(top.bytes.data());
    }
    // Widened 16-bit texels already carry alpha 0xFF where the format has none.
    view.alphaOr = format_ == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    return view;
}

}  // namespace d3d8
