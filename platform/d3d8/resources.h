// resources.h: vertex buffers, index buffers and textures: memory the application fills
// through Lock and the device reads when drawing. Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "d3d8/counted.h"
#include "d3d8/pipeline.h"
#include "d3d8/surface.h"

namespace d3d8 {

class Device;

// A resource's tie to its device. The device does not count it as a reference: that
// would make a cycle with the references the device holds on bound resources, and a
// program that releases its objects in any order would leak. Instead the device keeps
// a list of its resources and cuts the tie when it goes; GetDevice then fails.
class DeviceLink {
public:
    Device* device() const { return device_; }
    void Cut() { device_ = nullptr; }

protected:
    explicit DeviceLink(Device* device);
    ~DeviceLink();

private:
    friend class Device;
    Device* device_;
    DeviceLink* previous_ = nullptr;
    DeviceLink* next_ = nullptr;
};

template <class Interface>
class Resource : public Counted<Interface>, public DeviceLink {
public:
    HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE WINAPI GetType() override { return type_; }

protected:
    Resource(Device* device, D3DRESOURCETYPE type) : DeviceLink(device), type_(type) {}

private:
    D3DRESOURCETYPE type_;
};

class VertexBuffer final : public Resource<IDirect3DVertexBuffer8> {
public:
    // Null when the memory cannot be had.
    static VertexBuffer* Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
    HRESULT WINAPI Unlock() override;
    HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const uint8_t* data() const { return bytes_.data(); }
    UINT length() const { return length_; }
    // Counts the locks that could write: what was processed from an older version is stale.
    uint32_t version() const { return version_; }
    // Unique in the process, counted from 1 as buffers are made, never reused by a later
    // buffer at the same address.
    uint64_t serial() const { return serial_; }

private:
    VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~VertexBuffer() override;
    uint32_t version_ = 0;
    uint64_t serial_;
    AlignedStorage bytes_;
    UINT length_;
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
    int locks_ = 0;
};

class IndexBuffer final : public Resource<IDirect3DIndexBuffer8> {
public:
    // Null when the memory cannot be had.
    static IndexBuffer* Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
    HRESULT WINAPI Unlock() override;
    HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const uint8_t* data() const { return bytes_.data(); }
    UINT length() const { return length_; }
    D3DFORMAT format() const { return format_; }

private:
    IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    AlignedStorage bytes_;
    UINT length_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    int locks_ = 0;
};

class Texture final : public Resource<IDirect3DTexture8> {
public:
    // Levels 0 means the whole chain down to 1 by 1.
    static HRESULT Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Texture** texture);

    DWORD WINAPI GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT WINAPI UnlockRect(UINT level) override;

    // The top level as the sampler reads it. Formats of 16 bits a texel are widened into
    // a copy when level 0 is unlocked; 32-bit formats are read in place.
    TextureView View() const;

    // Supported texture formats.
    static bool IsSupportedFormat(D3DFORMAT format);

private:
    Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    void Widen();

    struct Level {
        UINT width;
        UINT height;
        int pitch;  // bytes
        AlignedStorage bytes;
        bool locked = false;
    };
    std::vector<Level> levels_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    AlignedStorage widened_;  // 16-bit formats only: 0xAARRGGBB of level 0
};

// The layer's own object behind an interface pointer, or null for null and for an object
// of any other implementation (which the device refuses). The classes are final, so the
// exact type decides: a comparison of type identities where a dynamic_cast would walk
// the class hierarchy, on every SetStreamSource and SetIndices of a frame.
template <class Ours, class Interface>
Ours* OwnObject(Interface* object) {
    static_assert(std::is_final_v<Ours> && std::is_base_of_v<Interface, Ours>);
    if (object == nullptr || typeid(*object) != typeid(Ours)) return nullptr;
    return static_cast<Ours*>(object);
}

}  // namespace d3d8
