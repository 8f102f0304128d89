// A stand-in Direct3D 8 device that notes every call, in order, and makes chosen calls
// fail. Its buffers are plain memory, the index buffer starting out filled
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

// A buffer in plain memory that keeps the flags of every lock asked of it.
template <class Interface>
class FakeBuffer : public Recorded<Interface> {
public:
    FakeBuffer(CallLog* log, std::string name, UINT length, const LockFailures* failures, BYTE fill)
        : Recorded<Interface>(log, std::move(name)), bytes(length, fill), failures_(failures) {}
    D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT WINAPI Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        locks.push_back(flags);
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
        --lockDepth;
        return D3D_OK;
    }
    std::vector<BYTE> bytes;
    std::vector<DWORD> locks;  // the flags of each lock asked, granted or not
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

// What a buffer was made with.
struct BufferRequest {
    UINT length;
    DWORD usage;
    DWORD formatOrFvf;
    D3DPOOL pool;
};

// The device calls, in order, by name; the calls whose order or arguments a test checks
// (the draw, the frame, the lights, the releases) carry their arguments. Every call a
// system object may make is noted, so a test can also see that none was made.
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
    // The most recent buffers made, still owned by whoever made them, and what each
    // creation asked for.
    FakeVertexBuffer* lastVertexBuffer = nullptr;
    FakeIndexBuffer* lastIndexBuffer = nullptr;
    std::vector<BufferRequest> vertexBufferRequests;
    std::vector<BufferRequest> indexBufferRequests;
    // What SetMaterial, SetTransform and SetLight were given.
    D3DMATERIAL8 material = {};
    std::vector<D3DMATERIAL8> materials;
    std::vector<D3DMATRIX> transforms;
    D3DLIGHT8 light = {};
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
        log.Add("CreateVertexBuffer");
        vertexBufferRequests.push_back({length, usage, fvf, pool});
        *buffer = lastVertexBuffer =
            failCreateVertexBuffer ? nullptr : new FakeVertexBuffer(&log, length, &vertexLockFailures);
        return failCreateVertexBuffer ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    }
    HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer8** buffer) override {
        log.Add("CreateIndexBuffer");
        indexBufferRequests.push_back({length, usage, static_cast<DWORD>(format), pool});
        *buffer = lastIndexBuffer =
            failCreateIndexBuffer ? nullptr : new FakeIndexBuffer(&log, length, &indexLockFailures);
        return failCreateIndexBuffer ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    }

    HRESULT WINAPI BeginScene() override { return Note("BeginScene()"); }
    HRESULT WINAPI EndScene() override { return Note("EndScene()"); }
    HRESULT WINAPI Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                         DWORD stencil) override {
        return Note(Format("Clear(%u,%s,%u,0x%08X,%g,%u)", static_cast<unsigned>(count),
                           rects ? "rects" : "null", static_cast<unsigned>(flags),
                           static_cast<unsigned>(colour), z, static_cast<unsigned>(stencil)));
    }
    HRESULT WINAPI Present(const RECT* source, const RECT* dest, HWND window,
                           const RGNDATA* region) override {
        return Note(Format("Present(%s,%s,%s,%s)", source ? "rect" : "null", dest ? "rect" : "null",
                           window ? "window" : "null", region ? "region" : "null"));
    }
    HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        transforms.push_back(*matrix);
        return Note(Format("SetTransform(%d)", static_cast<int>(state)));
    }
    HRESULT WINAPI SetMaterial(const D3DMATERIAL8* newMaterial) override {
        material = *newMaterial;
        materials.push_back(*newMaterial);
        return Note("SetMaterial()");
    }
    HRESULT WINAPI SetLight(DWORD index, const D3DLIGHT8* newLight) override {
        light = *newLight;
        Note(Format("SetLight(%u)", static_cast<unsigned>(index)));
        return setLightResult;
    }
    HRESULT WINAPI LightEnable(DWORD index, BOOL enable) override {
        Note(Format("LightEnable(%u,%d)", static_cast<unsigned>(index), enable));
        return lightEnableResult;
    }
    HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        Note(Format("SetRenderState(%d,0x%X)", static_cast<int>(state), static_cast<unsigned>(value)));
        return renderStateResult;
    }
    HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
        return Note(Format("SetTexture(%u,%s)", static_cast<unsigned>(stage), texture ? "texture" : "null"));
    }
    HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        return Note(Format("SetTextureStageState(%u,%d,%u)", static_cast<unsigned>(stage),
                           static_cast<int>(type), static_cast<unsigned>(value)));
    }
    HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT startIndex,
                                        UINT primitives) override {
        return Note(Format("DrawIndexedPrimitive(%d,%u,%u,%u,%u)", static_cast<int>(type), minIndex, vertices,
                           startIndex, primitives));
    }
    HRESULT WINAPI SetVertexShader(DWORD handle) override {
        return Note(Format("SetVertexShader(0x%X)", static_cast<unsigned>(handle)));
    }
    HRESULT WINAPI SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
        return Note(Format("SetStreamSource(%u,%s,%u)", stream, Name(buffer), stride));
    }
    HRESULT WINAPI SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) override {
        return Note(Format("SetIndices(%s,%u)", Name(buffer), baseVertex));
    }

    // Calls the system's objects make but no test checks the arguments of: noted by name,
    // and refused.
    HRESULT WINAPI GetDirect3D(IDirect3D8** direct3D) override { return Refuse("GetDirect3D", direct3D); }
    HRESULT WINAPI CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                 IDirect3DTexture8** texture) override {
        return Refuse("CreateTexture", texture);
    }
    HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return Refuse("GetTransform"); }
    HRESULT WINAPI SetViewport(const D3DVIEWPORT8*) override { return Note("SetViewport"); }
    HRESULT WINAPI GetViewport(D3DVIEWPORT8*) override { return Refuse("GetViewport"); }
    HRESULT WINAPI GetMaterial(D3DMATERIAL8*) override { return Refuse("GetMaterial"); }
    HRESULT WINAPI GetLight(DWORD, D3DLIGHT8*) override { return Refuse("GetLight"); }
    HRESULT WINAPI GetLightEnable(DWORD, BOOL*) override { return Refuse("GetLightEnable"); }
    HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return Refuse("GetRenderState"); }
    HRESULT WINAPI GetTexture(DWORD, IDirect3DBaseTexture8**) override { return Refuse("GetTexture"); }
    HRESULT WINAPI GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override {
        return Refuse("GetTextureStageState");
    }
    HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return Note("DrawPrimitive"); }
    HRESULT WINAPI GetVertexShader(DWORD*) override { return Refuse("GetVertexShader"); }
    HRESULT WINAPI GetStreamSource(UINT, IDirect3DVertexBuffer8**, UINT*) override {
        return Refuse("GetStreamSource");
    }
    HRESULT WINAPI GetIndices(IDirect3DIndexBuffer8**, UINT*) override { return Refuse("GetIndices"); }

private:
    HRESULT Note(const std::string& call) {
        log.Add(call);
        return D3D_OK;
    }
    template <class Out = void>
    HRESULT Refuse(const char* call, Out** out = nullptr) {
        log.Add(call);
        if (out != nullptr) {
            *out = nullptr;
        }
        return D3DERR_INVALIDCALL;
    }
    const char* Name(const void* buffer) const {
        return buffer == nullptr            ? "null"
               : buffer == lastVertexBuffer ? "vertexBuffer"
               : buffer == lastIndexBuffer  ? "indexBuffer"
                                            : "other";
    }
};

}  // namespace testing_device
