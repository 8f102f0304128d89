// The faces of a build without fontconfig (the page): what fontconfig answered, on the
// machine that made the build, for each face the program asks for. Generated into the
// build tree (web/face_table.py). Internal to platform/d3dx8.
#pragma once

#include <cstddef>

namespace d3dx8 {

struct FaceRow {
    const char* family;  // lower-cased, as the cache keys requests
    int weight;          // FW_*
    bool italic;
    const char* file;
    int index;
    bool embolden;  // fontconfig's FC_EMBOLDEN
    bool slant;     // a matrix other than identity
    long matrix[4];  // fontconfig's FC_MATRIX in 16.16: xx, xy, yx, yy
};

extern const FaceRow kFaceTable[];
extern const size_t kFaceTableSize;

}  // namespace d3dx8
