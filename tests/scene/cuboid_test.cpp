// What a Cuboid asks of the device and in the orders its behaviour fixes: the buffers it
// makes (the index buffer only after the vertex buffer), what they hold, its draw, its
// releases, and what it does when the device fails it. Through a stand-in device.
#include "scene/Cuboid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/CuboidGeometry.h"
#include "scene/recording_device.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_device::RecordingDevice;

// Runs a real Cuboid against a RecordingDevice and compares what the device saw with what the
// setter, draw or destructor under test should cause. The evidence comes from three places: the
// call log for creations, draws and releases, the lock flags kept by each fake buffer, and the
// bytes left in the buffers. Locks never enter the call log, so an empty log alone doesn't show
// that a buffer was left untouched. The device must outlive the cuboid, because released buffers
// still write to its log, and the lastVertexBuffer and lastIndexBuffer pointers are only good
// while the cuboid holds those buffers.
const DWORD kWrite = 0;
// The fake buffers pick which failure switch applies from this flag, and the lock lists are
// compared as whole values, so a lock with an additional flag would not match either constant.
const DWORD kRead = D3DLOCK_READONLY;

namespace {

// The division drops any incomplete vertex at the end; 768 bytes at 32 each give 24. The result is
// a copy, so it stays valid when the buffer is rewritten or freed.
std::vector<CuboidVertex> VerticesIn(const std::vector<BYTE>& bytes) {
    std::vector<CuboidVertex> vertices(bytes.size() / sizeof(CuboidVertex));
    std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(CuboidVertex));
    return vertices;
}

// The reference comes from the geometry function itself, so a match shows that the right centre
// and size reached the buffer. It says nothing about the shape being right, which the geometry
// tests check against a table written by hand.
std::vector<CuboidVertex> Expected(float x, float y, float z, float w, float h, float d) {
    std::vector<CuboidVertex> vertices(24);
    BuildCuboidVertices(x, y, z, w, h, d, kCuboidIndices, vertices.data());
    return vertices;
}

// The size test comes first so that memcmp never reads past the shorter vector. Comparing bytes is
// stricter than comparing floats: 0.0f and -0.0f count as different here.
bool SameVertices(const std::vector<CuboidVertex>& a, const std::vector<CuboidVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CuboidVertex)) == 0;
}

// Exact comparison, with no tolerance: colours should be stored as given, so any clamping or
// scaling has to show.
void ExpectColour(const D3DCOLORVALUE& c, float r, float g, float b, float a) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

// Compared with the whole log, so order matters and so does what is absent: there is no SetTexture
// here. SELECTARG2 takes only the second argument, CURRENT, which at stage 0 is the lit vertex
// colour.
const std::vector<std::string> kUntexturedDraw = {
    "SetStreamSource(0,vertexBuffer,32)",
    "SetVertexShader(0x112)",
    "SetTextureStageState(0,1,3)",  // COLOROP = SELECTARG2
    "SetTextureStageState(0,2,2)",  // COLORARG1 = TEXTURE
    "SetTextureStageState(0,3,1)",  // COLORARG2 = CURRENT
    "SetMaterial()",
    "SetIndices(indexBuffer,0)",
    "DrawIndexedPrimitive(4,0,24,0,12)",
};

// Differs from the untextured list in two places: the texture is bound first, and MODULATE
// multiplies the texture by the lit colour instead of ignoring it.
const std::vector<std::string> kTexturedDraw = {
    "SetStreamSource(0,vertexBuffer,32)",
    "SetVertexShader(0x112)",
    "SetTexture(0,texture)",
    "SetTextureStageState(0,1,4)",  // COLOROP = MODULATE
    "SetTextureStageState(0,2,2)",
    "SetTextureStageState(0,3,1)",
    "SetMaterial()",
    "SetIndices(indexBuffer,0)",
    "DrawIndexedPrimitive(4,0,24,0,12)",
};

}  // namespace

TEST(Cuboid, ConstructionMakesTheVertexBufferThenTheFilledIndexBufferThenTheVertices) {
    RecordingDevice device;
    Cuboid cuboid(&device, 1, 2, 3);
    EXPECT_THAT(device.Calls(), ElementsAre("CreateVertexBuffer", "CreateIndexBuffer"));
    ASSERT_EQ(device.vertexBufferRequests.size(), 1u);
    const testing_device::BufferRequest& vertices = device.vertexBufferRequests[0];
    // 24 vertices of 32 bytes each; the index buffer's 72 bytes below are 36 two-byte indices,
    // three for each of 12 triangles.
    EXPECT_EQ(vertices.length, 768u);
    EXPECT_EQ(vertices.usage, 0u);
    EXPECT_EQ(vertices.formatOrFvf, 0x112u);
    EXPECT_EQ(vertices.pool, D3DPOOL_DEFAULT);
    ASSERT_EQ(device.indexBufferRequests.size(), 1u);
    const testing_device::BufferRequest& indices = device.indexBufferRequests[0];
    EXPECT_EQ(indices.length, 72u);
    EXPECT_EQ(indices.usage, 0u);
    EXPECT_EQ(indices.formatOrFvf, static_cast<DWORD>(D3DFMT_INDEX16));
    // A managed buffer is backed by system memory and survives a device reset, whereas one in the
    // default pool, like the vertex buffer, has to be released before the reset and made again.
    EXPECT_EQ(indices.pool, D3DPOOL_MANAGED);

    // The index list written once, then read back for the normals; the vertices written.
    EXPECT_EQ(device.lastIndexBuffer->locks, (std::vector<DWORD>{kWrite, kRead}));
    EXPECT_EQ(device.lastVertexBuffer->locks, (std::vector<DWORD>{kWrite}));
    // The depth rises only for granted locks and falls with each Unlock, so zero means that each
    // granted lock was closed.
    EXPECT_EQ(device.lastIndexBuffer->lockDepth, 0);
    EXPECT_EQ(device.lastVertexBuffer->lockDepth, 0);
    std::vector<WORD> written(36);
    std::memcpy(written.data(), device.lastIndexBuffer->bytes.data(), 72);
    EXPECT_THAT(written, ElementsAreArray(kCuboidIndices));
    EXPECT_TRUE(SameVertices(VerticesIn(device.lastVertexBuffer->bytes), Expected(1, 2, 3, 5, 2, 5)));
}

TEST(Cuboid, NewCuboidIsAShownUntexturedFiveByTwoByFiveBox) {
    RecordingDevice device;
    Cuboid cuboid(&device, -4, 0.5f, 9);
    EXPECT_EQ(cuboid.width, 5.0f);
    EXPECT_EQ(cuboid.height, 2.0f);
    EXPECT_EQ(cuboid.depth, 5.0f);
    EXPECT_TRUE(cuboid.IsVisible());
    EXPECT_EQ(cuboid.texture, nullptr);
    EXPECT_EQ(cuboid.device, &device);
    ExpectColour(cuboid.material.Diffuse, 0, 0, 0, 0);
    ExpectColour(cuboid.material.Ambient, 0, 1, 0, 0);
    ExpectColour(cuboid.material.Specular, 0, 0, 0, 0);
    ExpectColour(cuboid.material.Emissive, 0, 0, 0, 0);
    EXPECT_EQ(cuboid.material.Power, 0.0f);
    // A borrowed device: no reference taken.
    EXPECT_EQ(device.references, 1u);
    // Drops the two creation calls from the log, so that the comparison below covers the draw
    // alone.
    device.ClearCalls();
    // Render returns the number of triangles drawn: six faces of two.
    EXPECT_EQ(cuboid.Render(), 12u);
    EXPECT_EQ(device.Calls(), kUntexturedDraw);
}

TEST(Cuboid, HiddenCuboidDrawsNothingAndCountsNothing) {
    RecordingDevice device;
    Cuboid cuboid(&device, 0, 0, 0);
    // The returned true reports success, not the new visibility, which is why hiding also returns
    // true.
    EXPECT_TRUE(cuboid.SetVisible(false));
    EXPECT_FALSE(cuboid.IsVisible());
    device.ClearCalls();
    EXPECT_EQ(cuboid.Render(), 0u);
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_TRUE(cuboid.SetVisible(true));
    EXPECT_EQ(cuboid.Render(), 12u);
}

TEST(Cuboid, TexturedDrawModulatesAndUntexturedLeavesTheBindingAlone) {
    RecordingDevice device;
    Cuboid cuboid(&device, 0, 0, 51);
    // The texture starts with one reference and the cuboid takes it over by plain assignment, with
    // no AddRef; whatever is left in this field is released by the destructor.
    cuboid.texture = new testing_device::FakeTexture(&device.log);
    device.ClearCalls();
    EXPECT_EQ(cuboid.Render(), 12u);
    EXPECT_EQ(device.Calls(), kTexturedDraw);

    // Without its texture the same cuboid selects the lit colour and binds nothing, so
    // whatever texture is bound stays bound but out of the colour.
    cuboid.texture->Release();
    // The Release above took the count from 1 to 0 and freed the texture, so the pointer must be
    // cleared before Render or the destructor uses it again.
    cuboid.texture = nullptr;
    device.ClearCalls();
    EXPECT_EQ(cuboid.Render(), 12u);
    EXPECT_EQ(device.Calls(), kUntexturedDraw);
}

TEST(Cuboid, DrawUsesTheCuboidsOwnMaterial) {
    RecordingDevice device;
    Cuboid cuboid(&device, 0, 0, 0);
    EXPECT_TRUE(cuboid.SetColour(0.5f, 0.25f, 1.0f, 1.0f));
    for (const D3DCOLORVALUE* c : {&cuboid.material.Diffuse, &cuboid.material.Ambient,
                                   &cuboid.material.Specular, &cuboid.material.Emissive}) {
        ExpectColour(*c, 0.5f, 0.25f, 1.0f, 1.0f);
    }
    EXPECT_EQ(cuboid.material.Power, 0.0f);
    cuboid.Render();
    // The device keeps its own copy of the material it was given. D3DMATERIAL8 holds nothing but
    // floats, with no padding between them, so a byte comparison is reliable.
    EXPECT_EQ(std::memcmp(&device.material, &cuboid.material, sizeof(D3DMATERIAL8)), 0);

    // Unclamped, as the backdrop relies on.
    EXPECT_TRUE(cuboid.SetColour(255, 255, 255, 255));
    ExpectColour(cuboid.material.Emissive, 255, 255, 255, 255);

    // Sixteen different values, so that two swapped colours or channels would show; the negative
    // ones also reveal clamping at zero.
    D3DCOLORVALUE d = {1, 2, 3, 4}, a = {5, 6, 7, 8}, s = {9, 10, 11, 12}, e = {-1, -2, -3, -4};
    EXPECT_TRUE(cuboid.SetMaterial(d, a, s, e, 7.5f));
    ExpectColour(cuboid.material.Diffuse, 1, 2, 3, 4);
    ExpectColour(cuboid.material.Ambient, 5, 6, 7, 8);
    ExpectColour(cuboid.material.Specular, 9, 10, 11, 12);
    ExpectColour(cuboid.material.Emissive, -1, -2, -3, -4);
    EXPECT_EQ(cuboid.material.Power, 7.5f);
}

TEST(Cuboid, SizeAndPlaceRebuildTheWholeVertexBuffer) {
    RecordingDevice device;
    Cuboid cuboid(&device, 0, 100, 0);
    device.ClearCalls();
    EXPECT_TRUE(cuboid.SetSize(16, 12, 1));
    EXPECT_TRUE(SameVertices(VerticesIn(device.lastVertexBuffer->bytes), Expected(0, 100, 0, 16, 12, 1)));
    EXPECT_TRUE(cuboid.SetPosition(-110, 80, 0));
    EXPECT_TRUE(SameVertices(VerticesIn(device.lastVertexBuffer->bytes), Expected(-110, 80, 0, 16, 12, 1)));
    // Each rebuild reads the indices back and writes the vertices; nothing is made anew.
    EXPECT_TRUE(device.Calls().empty());
    // Construction accounts for the first write and read; SetSize and SetPosition add one read
    // each. The vertex buffer likewise has one write from construction and one from each setter.
    EXPECT_EQ(device.lastIndexBuffer->locks, (std::vector<DWORD>{kWrite, kRead, kRead, kRead}));
    EXPECT_EQ(device.lastVertexBuffer->locks, (std::vector<DWORD>{kWrite, kWrite, kWrite}));
}

TEST(Cuboid, ReleasesTextureThenIndexBufferThenVertexBuffer) {
    RecordingDevice device;
    Cuboid* cuboid = new Cuboid(&device, 0, 0, 0);
    cuboid->texture = new testing_device::FakeTexture(&device.log);
    device.ClearCalls();
    // Deleted by hand so that the log can be read after the destructor has run and while the
    // device still exists.
    delete cuboid;
    EXPECT_THAT(device.Calls(),
                ElementsAre("Release(texture)", "Release(indexBuffer)", "Release(vertexBuffer)"));
    EXPECT_EQ(device.references, 1u);

    cuboid = new Cuboid(&device, 0, 0, 0);
    device.ClearCalls();
    delete cuboid;
    EXPECT_THAT(device.Calls(), ElementsAre("Release(indexBuffer)", "Release(vertexBuffer)"));
}

// What the device refuses, and what the cuboid then does and does not do: no index
// buffer without a vertex buffer, no vertices without filled indices, never-written
// indices never read.
struct FailureCase {
    // Also becomes the suffix of the generated test's name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    // Runs before the cuboid is constructed; the switches it sets stay on, so the later setters
    // meet the same failure.
    void (*arrange)(RecordingDevice*);
    bool makesIndexBuffer;              // asks for an index buffer
    // Not compared when the buffer was never made, since there is then no fake to ask.
    std::vector<DWORD> indexLocks;      // asked of the index buffer while constructing
    std::vector<DWORD> vertexLocks;     // asked of the vertex buffer while constructing
    std::vector<std::string> releases;  // what the destructor releases, in order
    // True when both buffers exist and the indices were written, even if no vertices could be.
    bool draws;
};

// GoogleTest finds this through the argument's namespace and prints the case's name instead of its
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class CuboidFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CuboidFailure, CuboidStillExistsAndNeverDrawsFromWhatIsMissing) {
    const FailureCase& c = GetParam();
    RecordingDevice device;
    c.arrange(&device);
    Cuboid* cuboid = new Cuboid(&device, 0, 0, 0);
    EXPECT_EQ(device.indexBufferRequests.size(), c.makesIndexBuffer ? 1u : 0u);
    if (device.lastIndexBuffer != nullptr) {
        EXPECT_EQ(device.lastIndexBuffer->locks, c.indexLocks);
    }
    if (device.lastVertexBuffer != nullptr) {
        EXPECT_EQ(device.lastVertexBuffer->locks, c.vertexLocks);
    }

    // The setters keep the values and report success whatever the rebuild gave.
    device.ClearCalls();
    // Taken before the setters run, so that any further lock, even a refused one, shows as a
    // longer list.
    size_t indexLocks = device.lastIndexBuffer != nullptr ? device.lastIndexBuffer->locks.size() : 0;
    size_t vertexLocks = device.lastVertexBuffer != nullptr ? device.lastVertexBuffer->locks.size() : 0;
    EXPECT_TRUE(cuboid->SetSize(16, 12, 1));
    EXPECT_TRUE(cuboid->SetPosition(-110, 80, 0));
    EXPECT_EQ(cuboid->width, 16.0f);
    EXPECT_EQ(cuboid->position.x, -110.0f);
    if (!c.draws) {
        // Nothing to rebuild into, or nothing sound to rebuild from.
        EXPECT_TRUE(device.Calls().empty());
        if (device.lastIndexBuffer != nullptr) {
            EXPECT_EQ(device.lastIndexBuffer->locks.size(), indexLocks);
        }
        if (device.lastVertexBuffer != nullptr) {
            EXPECT_EQ(device.lastVertexBuffer->locks.size(), vertexLocks);
        }
    }

    device.ClearCalls();
    EXPECT_EQ(cuboid->Render(), c.draws ? 12u : 0u);
    if (!c.draws) {
        EXPECT_TRUE(device.Calls().empty());
    }
    // Matters most when the vertex lock is refused: the read lock on the indices has been granted
    // by then and must still be closed.
    if (device.lastIndexBuffer != nullptr) {
        EXPECT_EQ(device.lastIndexBuffer->lockDepth, 0);
    }
    device.ClearCalls();
    delete cuboid;
    EXPECT_EQ(device.Calls(), c.releases);
}

// Each case gives its fields in the order of the struct. For IndexBufferNotFilled, the write lock
// is asked for and refused, so the index locks are {kWrite}; no vertex lock follows; both buffers
// exist and are released, but nothing is drawn.
INSTANTIATE_TEST_SUITE_P(
    Device, CuboidFailure,
    testing::Values(FailureCase{"VertexBufferNotMade",
                                [](RecordingDevice* d) { d->failCreateVertexBuffer = true; },
                                false,
                                {},
                                {},
                                {},
                                false},
                    FailureCase{"IndexBufferNotMade",
                                [](RecordingDevice* d) { d->failCreateIndexBuffer = true; },
                                true,
                                {},
                                {},
                                {"Release(vertexBuffer)"},
                                false},
                    FailureCase{"IndexBufferNotFilled",
                                [](RecordingDevice* d) { d->indexLockFailures.writing = true; },
                                true,
                                {kWrite},
                                {},
                                {"Release(indexBuffer)", "Release(vertexBuffer)"},
                                false},
                    // Indices are in place; only the read-back fails, so no vertices are written,
                    // but the buffers are sound and the draw goes ahead.
                    FailureCase{"IndicesNotReadable",
                                [](RecordingDevice* d) { d->indexLockFailures.reading = true; },
                                true,
                                {kWrite, kRead},
                                {},
                                {"Release(indexBuffer)", "Release(vertexBuffer)"},
                                true},
                    FailureCase{"VertexBufferNotWritable",
                                [](RecordingDevice* d) { d->vertexLockFailures.writing = true; },
                                true,
                                {kWrite, kRead},
                                {kWrite},
                                {"Release(indexBuffer)", "Release(vertexBuffer)"},
                                true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Cuboid, FailedVertexLockKeepsTheEarlierVertices) {
    RecordingDevice device;
    Cuboid cuboid(&device, 0, 0, 0);
    cuboid.SetSize(16, 12, 1);
    // A copy, not a reference, because the buffer's own bytes are what the next call might change.
    const std::vector<BYTE> before = device.lastVertexBuffer->bytes;
    // The buffers hold a pointer to these switches and read them at each lock, so a change affects
    // buffers already made.
    device.vertexLockFailures.writing = true;
    EXPECT_TRUE(cuboid.SetPosition(34, -124, 0));
    EXPECT_EQ(device.lastVertexBuffer->bytes, before);
    // The read-back was finished before the failing lock.
    EXPECT_EQ(device.lastIndexBuffer->lockDepth, 0);
    device.vertexLockFailures.writing = false;
    // The same position as in the failed call: the rebuild must not be skipped because the value
    // looks unchanged, or the old vertices would stay.
    EXPECT_TRUE(cuboid.SetPosition(34, -124, 0));
    EXPECT_TRUE(SameVertices(VerticesIn(device.lastVertexBuffer->bytes), Expected(34, -124, 0, 16, 12, 1)));
}
