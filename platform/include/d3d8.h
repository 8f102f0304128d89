// d3d8.h: Direct3D 8, as this program uses it, implemented in software by platform/d3d8.
// One adapter (ours), one device kind that draws with the fixed-function pipeline into
// a back buffer in memory and presents it into a window of platform/win32.
// Interfaces are abstract C++ classes with the platform's method names and arguments;
// every object counts references and is freed when Release brings the count to zero.
//
// What the device draws: triangle lists, strips and fans, indexed (16- or 32-bit) or
// not, from one stream of FVF vertices (position; normal, diffuse, specular, up to eight
// texture coordinate sets); the world (matrix 0), view and projection transforms; per-
// vertex lighting by directional lights, with the material or vertex colours as sources,
// specular highlights and normalising; clipping, culling by winding, and the depth test
// with any comparison and write, into 16-, 24- or 32-bit depth buffers; texture stage 0
// selecting or modulating the texture and the diffuse colour, point sampling level 0
// with wrap addressing, and the specular sum; alpha blending; back buffers of the
// formats without alpha (X8R8G8B8, R8G8B8 kept in 32 bits, R5G6B5, X1R5G5B5,
// X4R4G4B4). Every render and stage state is stored and reads back.
// A draw under a state it does not draw fails with D3DERR_INVALIDCALL and changes
// nothing: alpha test, flat shading, other stage operations or arguments, other
// addressing modes. Point and spot lights are kept but give no light; fog, filtering,
// mipmapping and stages above 0 are stored only.
// What is left out: vertex and pixel shaders (SetVertexShader takes a vertex format),
// cube and volume textures, swap chains, state blocks, Reset, stencil operations, other
// transforms. Methods without a use in this program answer D3DERR_INVALIDCALL or are
// absent.
#pragma once

#include <windows.h>

// Callers hand this constant to Direct3DCreate8, so it has to stay equal to the version that
// function accepts, or programs built on this header get null.
#define D3D_SDK_VERSION 220
#define D3DADAPTER_DEFAULT 0

// The top bit marks failure, so FAILED is true for these results. The code is ORed into the low 16
// bits and must fit there: 2156 is 0x86C, which makes D3DERR_INVALIDCALL 0x8876086C.
#define MAKE_D3DHRESULT(code) ((HRESULT)(0x88760000u | (code)))
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)

typedef DWORD D3DCOLOR;
// Each channel is cut to its low byte, not clamped, so 256 becomes 0. (255, 16, 32, 48) packs to
// 0xFF102030.
#define D3DCOLOR_ARGB(a, r, g, b) \
    ((D3DCOLOR)((((a)&0xff) << 24) | (((r)&0xff) << 16) | (((g)&0xff) << 8) | ((b)&0xff)))
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)

// Channels are floats with 1.0 as full intensity, and run r, g, b, a; a packed D3DCOLOR has alpha
// on top, so the two convert channel by channel, never by copying memory.
struct D3DCOLORVALUE {
    float r;
    float g;
    float b;
    float a;
};

struct D3DVECTOR {
    float x;
    float y;
    float z;
};

// Row-major; a point is a row vector multiplied from the left (v' = v * M), so the
// translation sits in _41, _42, _43.
struct D3DMATRIX {
    // Two views of the same sixteen floats. The named members count from one and m from zero, so
    // _41 is m[3][0]; D3DXMatrixMultiply loops over m while D3DXMatrixLookAtLH fills the names.
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

// Direct3D takes x2 and y2 as exclusive, so a rectangle from 0 to 640 covers columns 0 to 639.
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

// Maps clip space after the divide by w to pixels: x from -1..1 to X..X+Width, y the other way up
// because rows count downwards, and z from 0..1 to MinZ..MaxZ. With X 0 and Width 640, x = 0 lands
// at 320.
struct D3DVIEWPORT8 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    // Exponent of the specular highlight: a larger value gives a smaller, sharper spot.
    float Power;
};

enum D3DLIGHTTYPE {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
    // Not a light kind. The large value makes the enum at least 32 bits wide, so that it takes the
    // room of a DWORD in structures; the same entry closes the other enums for the same reason.
    D3DLIGHT_FORCE_DWORD = 0x7fffffff
};

struct D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    // The way the light travels, not the way to the light, so a surface is lit when its normal
    // points against this vector.
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    // The three attenuation factors divide a point or spot light's strength by A0 + A1 * d + A2 *
    // d * d at distance d. With 1, 0.5 and 0, a light two units away has half its strength.
    // Directional lights have no distance and ignore them.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

// Names list the channels from the highest bit down, so X8R8G8B8 is the number 0xXXRRGGBB, stored
// on a little-endian machine as blue, green, red, unused. D3DXCreateTextureFromFileA depends on
// this when it copies decoded 0xFFRRGGBB pixels without converting them.
enum D3DFORMAT {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_VERTEXDATA = 100,
    // The index format sets the size of one index: two bytes here, four for D3DFMT_INDEX32.
    // Sixteen bits reach indices 0 to 65535, so larger meshes need the wide format or a base
    // vertex index.
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    // Unlike the 0x7fffffff used in other enums, this does not fit a signed 32-bit int, so the
    // enum's underlying type may be unsigned; take care when comparing its values with signed
    // numbers.
    D3DFMT_FORCE_DWORD = 0xffffffff
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

enum D3DDEVTYPE {
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_FORCE_DWORD = 0xffffffff
};

enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_FORCE_DWORD = 0x7fffffff };

// Under DISCARD, Direct3D promises nothing about the back buffer's contents after Present, so a
// program must redraw the whole frame. COPY keeps them.
enum D3DSWAPEFFECT {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4,
    D3DSWAPEFFECT_FORCE_DWORD = 0xffffffff
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    // When this is TRUE, AutoDepthStencilFormat must name a depth format; when it is FALSE, that
    // field is not used.
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};

// In Direct3D, managed resources keep a copy in system memory and can be locked, while an ordinary
// texture in the default pool cannot. D3DXCreateTextureFromFileA asks for the managed pool and
// then fills the texture through LockRect.
enum D3DPOOL {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
    D3DPOOL_FORCE_DWORD = 0x7fffffff
};

enum D3DRESOURCETYPE {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
    D3DRTYPE_FORCE_DWORD = 0x7fffffff
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    UINT Width;
    UINT Height;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
};

struct D3DLOCKED_RECT {
    // Bytes from the start of one row to the start of the next, which may be more than the pixels
    // take: a row of five X8R8G8B8 pixels holds 20 bytes, but the next may begin later. Step by
    // Pitch, as D3DXCreateTextureFromFileA does, or the image comes out sheared.
    INT Pitch;
    void* pBits;
};

// Opaque: Present's dirty region must be null here.
struct RGNDATA;

#define D3DUSAGE_RENDERTARGET 0x00000001
#define D3DUSAGE_DEPTHSTENCIL 0x00000002
#define D3DUSAGE_WRITEONLY 0x00000008
#define D3DUSAGE_DYNAMIC 0x00000200

#define D3DLOCK_READONLY 0x00000010
// DISCARD gives up the buffer's old contents, so the caller must write again whatever it will
// draw; NOOVERWRITE is the caller's promise to leave alone data that earlier draws use.
#define D3DLOCK_DISCARD 0x00002000
#define D3DLOCK_NOOVERWRITE 0x00001000
#define D3DLOCK_NOSYSLOCK 0x00000800

#define D3DCREATE_FPU_PRESERVE 0x00000002
#define D3DCREATE_MULTITHREADED 0x00000004
#define D3DCREATE_PUREDEVICE 0x00000010
// Direct3D expects exactly one of the software, hardware and mixed vertex processing flags in
// CreateDevice's behaviour flags.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080

// These combine with OR in Clear's flags; color, z and stencil each matter only when the matching
// bit is set.
#define D3DCLEAR_TARGET 0x00000001
#define D3DCLEAR_ZBUFFER 0x00000002
#define D3DCLEAR_STENCIL 0x00000004

// Flexible vertex format bits.
#define D3DFVF_XYZ 0x002
// Excludes D3DFVF_XYZ: such positions are already in screen coordinates and carry 1/w, so Direct3D
// neither transforms nor lights them.
#define D3DFVF_XYZRHW 0x004
// The bits say which parts a vertex has, but their order in memory is fixed: position, normal,
// diffuse, specular, texture coordinates. XYZ with NORMAL and TEX1 is 12 + 12 + 8 = 32 bytes, and
// the caller's vertex structure and stride must agree.
#define D3DFVF_NORMAL 0x010
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_SPECULAR 0x080
// The number of texture coordinate sets is a count kept from bit 8 up, not a flag for each set:
// two sets are 0x200 and eight are 0x800.
#define D3DFVF_TEX1 0x100

enum D3DTRANSFORMSTATETYPE {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_FORCE_DWORD = 0x7fffffff
};
// World matrices are numbered from 256, clear of the view, projection and texture transforms. The
// cast is needed because C++ does not turn an integer into an enum by itself.
#define D3DTS_WORLDMATRIX(index) ((D3DTRANSFORMSTATETYPE)((index) + 256))
#define D3DTS_WORLD D3DTS_WORLDMATRIX(0)

// The kind decides how many vertices a primitive count uses: n triangles take 3n vertices as a
// list but n + 2 as a strip or fan, so two triangles need six or four.
enum D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    // Every second triangle of a strip has its winding reversed by the vertex order; Direct3D
    // allows for this when culling, so the whole strip faces one way.
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
    D3DPT_FORCE_DWORD = 0x7fffffff
};

enum D3DRENDERSTATETYPE {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Values travel as DWORDs, so float states such as the fog distances pass the float's bit
    // pattern, not a converted integer: 1.0f is 0x3F800000.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    // When this is off, lighting takes its colours from the material whatever the four material
    // source states say.
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_POINTSIZE = 154,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_FORCE_DWORD = 0x7fffffff
};

enum D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2, D3DZB_FORCE_DWORD = 0x7fffffff };
enum D3DFILLMODE {
    D3DFILL_POINT = 1,
    D3DFILL_WIREFRAME = 2,
    D3DFILL_SOLID = 3,
    D3DFILL_FORCE_DWORD = 0x7fffffff
};
enum D3DSHADEMODE {
    D3DSHADE_FLAT = 1,
    D3DSHADE_GOURAUD = 2,
    D3DSHADE_PHONG = 3,
    D3DSHADE_FORCE_DWORD = 0x7fffffff
};
// Names the winding that is thrown away, not the one kept: D3DCULL_CCW leaves the triangles that
// appear clockwise on the screen.
enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3, D3DCULL_FORCE_DWORD = 0x7fffffff };

// For depth, the new value is on the left: LESS passes when the new depth is less than the stored
// one. LESSEQUAL also lets a second pass at the same depth draw over the first.
enum D3DCMPFUNC {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
    D3DCMP_FORCE_DWORD = 0x7fffffff
};

// Factors for source * SRCBLEND + destination * DESTBLEND. With SRCALPHA and INVSRCALPHA, a source
// alpha of 0.25 gives a quarter of the new colour and three quarters of the old.
enum D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_FORCE_DWORD = 0x7fffffff
};

// COLOR1 is the vertex's diffuse colour and COLOR2 its specular colour, as given by the vertex
// format.
enum D3DMATERIALCOLORSOURCE {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
    D3DMCS_FORCE_DWORD = 0x7fffffff
};

enum D3DTEXTURESTAGESTATETYPE {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_FORCE_DWORD = 0x7fffffff
};

enum D3DTEXTUREOP {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    // Multiplies the arguments as fractions of one, so 0.5 by 0.5 gives 0.25 and white leaves the
    // other argument unchanged.
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_FORCE_DWORD = 0x7fffffff
};

// The low four bits choose the source and the bits above modify it, so mask before comparing: 0x12
// is the texture colour, complemented.
#define D3DTA_SELECTMASK 0x0000000f
#define D3DTA_DIFFUSE 0x00000000
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002
#define D3DTA_TFACTOR 0x00000003
#define D3DTA_SPECULAR 0x00000004
#define D3DTA_COMPLEMENT 0x00000010
#define D3DTA_ALPHAREPLICATE 0x00000020

// WRAP keeps the fractional part of a coordinate, so 1.25 samples at 0.25 and the texture repeats.
enum D3DTEXTUREADDRESS {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_FORCE_DWORD = 0x7fffffff
};

enum D3DTEXTUREFILTERTYPE {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_FORCE_DWORD = 0x7fffffff
};

class IDirect3DDevice8;
class IDirect3DResource8;
class IDirect3DBaseTexture8;
class IDirect3DTexture8;
class IDirect3DVertexBuffer8;
class IDirect3DIndexBuffer8;

// Only counting is offered: there is no QueryInterface, so code that expects full COM interfaces
// will not compile against this one.
class IUnknown {
public:
    virtual ULONG WINAPI AddRef() = 0;
    virtual ULONG WINAPI Release() = 0;

protected:
    // Protected, so that delete through an interface pointer does not compile and Release stays
    // the way to give an object up.
    virtual ~IUnknown() = default;
};

class IDirect3D8 : public IUnknown {
public:
    virtual UINT WINAPI GetAdapterCount() = 0;
    virtual UINT WINAPI GetAdapterModeCount(UINT adapter) = 0;
    // Modes are numbered from 0 to one less than GetAdapterModeCount returns.
    virtual HRESULT WINAPI EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                             DWORD usage, D3DRESOURCETYPE resourceType,
                                             D3DFORMAT checkFormat) = 0;
    virtual HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                        DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentationParameters,
                                        IDirect3DDevice8** returnedDevice) = 0;
};

class IDirect3DDevice8 : public IUnknown {
public:
    // By the COM rule, getters that hand out an interface add a reference, which the caller must
    // Release; this holds for GetTexture, GetStreamSource, GetIndices and GetDevice as well.
    virtual HRESULT WINAPI GetDirect3D(IDirect3D8** direct3D) = 0;
    virtual HRESULT WINAPI Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                   const RGNDATA* dirtyRegion) = 0;
    // In Direct3D, levels of 0 asks for the full mipmap chain down to 1 by 1;
    // D3DXCreateTextureFromFileA passes 1 to get a single level.
    virtual HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool, IDirect3DTexture8** texture) = 0;
    virtual HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                              IDirect3DVertexBuffer8** vertexBuffer) = 0;
    virtual HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DIndexBuffer8** indexBuffer) = 0;
    virtual HRESULT WINAPI BeginScene() = 0;
    virtual HRESULT WINAPI EndScene() = 0;
    // A count of 0 with null rects clears the whole viewport.
    virtual HRESULT WINAPI Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                 DWORD stencil) = 0;
    virtual HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT WINAPI SetViewport(const D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT WINAPI GetViewport(D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT WINAPI SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT WINAPI GetMaterial(D3DMATERIAL8* material) = 0;
    virtual HRESULT WINAPI SetLight(DWORD index, const D3DLIGHT8* light) = 0;
    virtual HRESULT WINAPI GetLight(DWORD index, D3DLIGHT8* light) = 0;
    virtual HRESULT WINAPI LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT WINAPI GetLightEnable(DWORD index, BOOL* enable) = 0;
    virtual HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT WINAPI GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
    virtual HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
    virtual HRESULT WINAPI GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
    virtual HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // minIndex and numVertices describe the range of vertices the indices touch, while startIndex
    // is the position in the index buffer where reading begins, counted in indices rather than
    // bytes.
    virtual HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                                UINT startIndex, UINT primitiveCount) = 0;
    // Takes a flexible vertex format (no programmable shaders here).
    virtual HRESULT WINAPI SetVertexShader(DWORD handle) = 0;
    virtual HRESULT WINAPI GetVertexShader(DWORD* handle) = 0;
    // The stride is in bytes and should match the size of the vertex format set with
    // SetVertexShader.
    virtual HRESULT WINAPI SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData,
                                           UINT stride) = 0;
    virtual HRESULT WINAPI GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData,
                                           UINT* stride) = 0;
    // baseVertexIndex is added to each index before the vertex is fetched: with a base of 100,
    // index 3 reads vertex 103. It belongs to this call, not to the draw.
    virtual HRESULT WINAPI SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) = 0;
    virtual HRESULT WINAPI GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) = 0;
};

class IDirect3DResource8 : public IUnknown {
public:
    virtual HRESULT WINAPI GetDevice(IDirect3DDevice8** device) = 0;
    virtual D3DRESOURCETYPE WINAPI GetType() = 0;
};

class IDirect3DBaseTexture8 : public IDirect3DResource8 {
public:
    virtual DWORD WINAPI GetLevelCount() = 0;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
public:
    virtual HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // A null rect locks the whole level. The pointer handed back is good only until UnlockRect for
    // the same level, so pair the calls on each path that locked successfully.
    virtual HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                                    DWORD flags) = 0;
    virtual HRESULT WINAPI UnlockRect(UINT level) = 0;
};

class IDirect3DVertexBuffer8 : public IDirect3DResource8 {
public:
    // Offset and size are in bytes; in Direct3D, 0 for both locks the whole buffer.
    virtual HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) = 0;
    virtual HRESULT WINAPI Unlock() = 0;
    virtual HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer8 : public IDirect3DResource8 {
public:
    virtual HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) = 0;
    virtual HRESULT WINAPI Unlock() = 0;
    virtual HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

typedef IDirect3D8* LPDIRECT3D8;
typedef IDirect3DDevice8* LPDIRECT3DDEVICE8;
typedef IDirect3DTexture8* LPDIRECT3DTEXTURE8;
typedef IDirect3DBaseTexture8* LPDIRECT3DBASETEXTURE8;
typedef IDirect3DVertexBuffer8* LPDIRECT3DVERTEXBUFFER8;
typedef IDirect3DIndexBuffer8* LPDIRECT3DINDEXBUFFER8;

// The Direct3D object for SDK version 220; null for any other version, or when the
// object cannot be made.
IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion);
