// A stand-in Direct3D 8 device that records every call, in order, as text, and makes
// chosen calls fail. Its buffers are plain memory, the index buffer starting out filled
// with a poison pattern so that a read of never-written indices shows. For the tests of
// what the system's objects ask of the device, independent of the software device.
#pragma once

#include <d3d8.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testing_device {

class CallLog {
public:
    void Add(const std::string& call) { calls.push_back(call); }
    std::vector<std::string> calls;
};

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

// Counts references and records its release under its name; frees itself at zero.
template <class Interface>
class Recorded : public Interface {
public:
    Recorded(CallLog* log, std::string name) : log_(log), name_(std::move(name)) {}
    ULONG WINAPI AddRef() override { return ++references_; }
    ULONG WINAPI Release() override {
        log_->Add("Release(" + name_ + ")");
        ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override {
        *device = nullptr;
        return D3DERR_INVALIDCALL;
    }

protected:
    CallLog* log_;
    std::string name_;
    ULONG references_ = 1;
};

class FakeTexture : public Recorded<IDirect3DTexture8> {
public:
    explicit FakeTexture(CallLog* log) : Recorded(log, "texture") {}
    D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD WINAPI GetLevelCount() override { return 1; }
    HRESULT WINAPI GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
};

// Lock failures by the flags passed: a test can fail the filling lock (flags 0) and let
// the read-back (D3DLOCK_READONLY) through, or the other way round.
struct LockFailures {
    bool writing = false;
    bool reading = false;
};

template <class Interface>
class FakeBuffer : public Recorded<Interface> {
public:
    FakeBuffer(CallLog* log, std::string name, UINT length, const LockFailures* failures, BYTE fill)
        : Recorded<Interface>(log, std::move(name)), bytes(length, fill), failures_(failures) {}
    D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT WINAPI Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        this->log_->Add(
            Format("%s.Lock(%u,%u,0x%x)", this->name_.c_str(), offset, size, static_cast<unsigned>(flags)));
        bool fails = (flags & D3DLOCK_READONLY) ? failures_->reading : failures_->writing;
        if (fails || offset + size > bytes.size()) {
            *data = nullptr;
            return D3DERR_INVALIDCALL;
        }
        *data = bytes.data() + offset;
        ++lockDepth;
        return D3D_OK;
    }
    HRESULT WINAPI Unlock() override {
        this->log_->Add(this->name_ + ".Unlock()");
        --lockDepth;
        return D3D_OK;
    }
    std::vector<BYTE> bytes;
    int lockDepth = 0;

private:
    const LockFailures* failures_;
};

class FakeVertexBuffer : public FakeBuffer<IDirect3DVertexBuffer8> {
public:
    FakeVertexBuffer(CallLog* log, UINT length, const LockFailures* failures)
        : FakeBuffer(log, "vertexBuffer", length, failures, 0xAB) {}
    HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC*) override { return D3DERR_INVALIDCALL; }
};

class FakeIndexBuffer : public FakeBuffer<IDirect3DIndexBuffer8> {
public:
    // 0xCDCD is no index of a 24-vertex mesh.
    FakeIndexBuffer(CallLog* log, UINT length, const LockFailures* failures)
        : FakeBuffer(log, "indexBuffer", length, failures, 0xCD) {}
    D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC*) override { return D3DERR_INVALIDCALL; }
};

class RecordingDevice : public IDirect3DDevice8 {
public:
    // What a test can make fail.
    bool failCreateVertexBuffer = false;
    bool failCreateIndexBuffer = false;
    LockFailures vertexLockFailures;
    LockFailures indexLockFailures;
    // What SetLight, LightEnable and SetRenderState answer.
    HRESULT setLightResult = D3D_OK;
    HRESULT lightEnableResult = D3D_OK;
    HRESULT renderStateResult = D3D_OK;

    CallLog log;
    // The most recent buffers made, still owned by whoever made them.
    FakeVertexBuffer* lastVertexBuffer = nullptr;
    FakeIndexBuffer* lastIndexBuffer = nullptr;
    // The material last given to SetMaterial.
    D3DMATERIAL8 material = {};
    std::vector<D3DMATERIAL8> materials;
    ULONG references = 1;

    std::vector<std::string>& Calls() { return log.calls; }
    void ClearCalls() { log.calls.clear(); }

    ULONG WINAPI AddRef() override {
        log.Add("AddRef(device)");
        return ++references;
    }
    ULONG WINAPI Release() override {
        log.Add("Release(device)");
        return --references;
    }

    HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer8** buffer) override {
        log.Add(Format("CreateVertexBuffer(%u,%u,0x%x,%d)", length, static_cast<unsigned>(usage),
                       static_cast<unsigned>(fvf), static_cast<int>(pool)));
        if (failCreateVertexBuffer) {
            *buffer = nullptr;
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        lastVertexBuffer = new FakeVertexBuffer(&log, length, &vertexLockFailures);
        *buffer = lastVertexBuffer;
        return D3D_OK;
    }
    HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer8** buffer) override {
        log.Add(Format("CreateIndexBuffer(%u,%u,%d,%d)", length, static_cast<unsigned>(usage),
                       static_cast<int>(format), static_cast<int>(pool)));
        if (failCreateIndexBuffer) {
            *buffer = nullptr;
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        lastIndexBuffer = new FakeIndexBuffer(&log, length, &indexLockFailures);
        *buffer = lastIndexBuffer;
        return D3D_OK;
    }

    HRESULT WINAPI GetDirect3D(IDirect3D8** direct3D) override {
        log.Add("GetDirect3D");
        *direct3D = nullptr;
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI Present(const RECT* source, const RECT* dest, HWND window,
                           const RGNDATA* region) override {
        log.Add(Format("Present(%s,%s,%s,%s)", source ? "rect" : "null", dest ? "rect" : "null",
                       window ? "window" : "null", region ? "region" : "null"));
        return D3D_OK;
    }
    HRESULT WINAPI CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                 IDirect3DTexture8** texture) override {
        log.Add("CreateTexture");
        *texture = nullptr;
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI BeginScene() override {
        log.Add("BeginScene()");
        return D3D_OK;
    }
    HRESULT WINAPI EndScene() override {
        log.Add("EndScene()");
        return D3D_OK;
    }
    HRESULT WINAPI Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                         DWORD stencil) override {
        log.Add(Format("Clear(%u,%s,%u,0x%08X,%g,%u)", static_cast<unsigned>(count), rects ? "rects" : "null",
                       static_cast<unsigned>(flags), static_cast<unsigned>(colour), z,
                       static_cast<unsigned>(stencil)));
        return D3D_OK;
    }
    HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        log.Add(Format("SetTransform(%d)", static_cast<int>(state)));
        transforms.push_back(*matrix);
        return D3D_OK;
    }
    std::vector<D3DMATRIX> transforms;
    HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override {
        log.Add("GetTransform");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI SetViewport(const D3DVIEWPORT8*) override {
        log.Add("SetViewport");
        return D3D_OK;
    }
    HRESULT WINAPI GetViewport(D3DVIEWPORT8*) override {
        log.Add("GetViewport");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI SetMaterial(const D3DMATERIAL8* newMaterial) override {
        log.Add("SetMaterial()");
        material = *newMaterial;
        materials.push_back(*newMaterial);
        return D3D_OK;
    }
    HRESULT WINAPI GetMaterial(D3DMATERIAL8*) override {
        log.Add("GetMaterial");
        return D3DERR_INVALIDCALL;
    }
    D3DLIGHT8 light = {};
    HRESULT WINAPI SetLight(DWORD index, const D3DLIGHT8* newLight) override {
        log.Add(Format("SetLight(%u)", static_cast<unsigned>(index)));
        light = *newLight;
        return setLightResult;
    }
    HRESULT WINAPI GetLight(DWORD, D3DLIGHT8*) override {
        log.Add("GetLight");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI LightEnable(DWORD index, BOOL enable) override {
        log.Add(Format("LightEnable(%u,%d)", static_cast<unsigned>(index), enable));
        return lightEnableResult;
    }
    HRESULT WINAPI GetLightEnable(DWORD, BOOL*) override {
        log.Add("GetLightEnable");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        log.Add(Format("SetRenderState(%d,0x%X)", static_cast<int>(state), static_cast<unsigned>(value)));
        return renderStateResult;
    }
    HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE, DWORD*) override {
        log.Add("GetRenderState");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI GetTexture(DWORD, IDirect3DBaseTexture8**) override {
        log.Add("GetTexture");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
        log.Add(Format("SetTexture(%u,%s)", static_cast<unsigned>(stage), texture ? "texture" : "null"));
        return D3D_OK;
    }
    HRESULT WINAPI GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override {
        log.Add("GetTextureStageState");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        log.Add(Format("SetTextureStageState(%u,%d,%u)", static_cast<unsigned>(stage), static_cast<int>(type),
                       static_cast<unsigned>(value)));
        return D3D_OK;
    }
    HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override {
        log.Add("DrawPrimitive");
        return D3D_OK;
    }
    HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT startIndex,
                                        UINT primitives) override {
        log.Add(Format("DrawIndexedPrimitive(%d,%u,%u,%u,%u)", static_cast<int>(type), minIndex, vertices,
                       startIndex, primitives));
        return D3D_OK;
    }
    HRESULT WINAPI SetVertexShader(DWORD handle) override {
        log.Add(Format("SetVertexShader(0x%X)", static_cast<unsigned>(handle)));
        return D3D_OK;
    }
    HRESULT WINAPI GetVertexShader(DWORD*) override {
        log.Add("GetVertexShader");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
        log.Add(Format("SetStreamSource(%u,%s,%u)", stream, Name(buffer), stride));
        return D3D_OK;
    }
    HRESULT WINAPI GetStreamSource(UINT, IDirect3DVertexBuffer8**, UINT*) override {
        log.Add("GetStreamSource");
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) override {
        log.Add(Format("SetIndices(%s,%u)", Name(buffer), baseVertex));
        return D3D_OK;
    }
    HRESULT WINAPI GetIndices(IDirect3DIndexBuffer8**, UINT*) override {
        log.Add("GetIndices");
        return D3DERR_INVALIDCALL;
    }

private:
    const char* Name(const void* buffer) const {
        if (buffer == nullptr) {
            return "null";
        }
        if (buffer == lastVertexBuffer) {
            return "vertexBuffer";
        }
        if (buffer == lastIndexBuffer) {
            return "indexBuffer";
        }
        return "other";
    }
};

}  // namespace testing_device
