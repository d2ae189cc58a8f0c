// The llvmpipe side of the drawing benchmarks: an OSMesa context with one
// rasteriser thread (LP_NUM_THREADS=0) drawing into a 5-6-5 buffer with a
// 16-bit depth buffer, the Direct3D projection and texture layout carried
// over to GL, and the frame dump that lets both sides be compared.
//
// With BRANNOCH_BENCH_DUMP set to a folder, DumpFrame writes a frame there
// as "<name>-<width>.ppm".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/renderer/Renderer.h"
#include "platform/ddraw/D3D.h"

namespace bench {

inline void DumpFrame(const char* name, const uint16_t* pixels, int width, int height, int pitch, bool bottomUp)
{
    const char* folder = std::getenv("BRANNOCH_BENCH_DUMP");
    if (folder == nullptr)
        return;
    const std::string path = std::string(folder) + "/" + name + "-" + std::to_string(width) + ".ppm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                                (bottomUp ? height - 1 - y : y) * pitch);
        for (int x = 0; x < width; ++x) {
            const uint16_t p = row[x];
            const uint8_t rgb[3] = {static_cast<uint8_t>((p >> 11) << 3), static_cast<uint8_t>(((p >> 5) & 63) << 2),
                                    static_cast<uint8_t>((p & 31) << 3)};
            std::fwrite(rgb, 1, 3, file);
        }
    }
    std::fclose(file);
}

// a, then b (row vectors).
inline D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX out;
    Renderer::MultiplyMatrices(out, a, b);
    return out;
}

} // namespace bench

#if defined(BRANNOCH_HAVE_OSMESA)
#include <GL/gl.h>
#include <GL/osmesa.h>

namespace bench {

class OsMesaTarget
{
public:
    OsMesaTarget(int width, int height) : mWidth(width), mHeight(height)
    {
        // One rasteriser thread: the drawing happens on this thread.
        setenv("LP_NUM_THREADS", "0", 1);
        mContext = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (mContext == nullptr)
            return;
        mPixels.resize(static_cast<size_t>(width) * height);
        if (!OSMesaMakeCurrent(mContext, mPixels.data(), GL_UNSIGNED_SHORT_5_6_5, width, height))
            return;
        glViewport(0, 0, width, height);
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        name = renderer != nullptr ? renderer : "?";
        ok = true;
    }
    ~OsMesaTarget()
    {
        if (mContext != nullptr)
            OSMesaDestroyContext(mContext);
    }
    OsMesaTarget(const OsMesaTarget&) = delete;
    OsMesaTarget& operator=(const OsMesaTarget&) = delete;

    // A Direct3D projection (depth 0..w) as GL's (depth -w..w); row-vector
    // matrices load as GL's column-major ones.
    static void LoadProjection(const D3DMATRIX& projection)
    {
        D3DMATRIX toGl{};
        toGl._11 = toGl._22 = toGl._44 = 1.0f;
        toGl._33 = 2.0f;
        toGl._43 = -1.0f;
        const D3DMATRIX gl = MultiplyMatrices(projection, toGl);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&gl._11);
        glMatrixMode(GL_MODELVIEW);
    }

    // A square 5-6-5 texture with repeat wrapping.
    static GLuint UploadTexture(int width, int height, const std::vector<uint16_t>& texels, bool linear,
                                bool repeat = true)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        return texture;
    }

    // The device's pass: depth test, clockwise front faces culled at the
    // back, Gouraud colours modulating the texture, linear fog of that
    // colour, the view cleared to it.
    static void SetSceneStates(uint32_t fogColor, float fogStart, float fogEnd)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, fogStart);
        glFogf(GL_FOG_END, fogEnd);
        const GLfloat color[4] = {((fogColor >> 16) & 255) / 255.0f, ((fogColor >> 8) & 255) / 255.0f,
                                  (fogColor & 255) / 255.0f, 1.0f};
        glFogfv(GL_FOG_COLOR, color);
        glClearColor(color[0], color[1], color[2], 1.0f);
    }

    void Dump(const char* dumpName) const { DumpFrame(dumpName, mPixels.data(), mWidth, mHeight, mWidth * 2, true); }

    bool ok = false;
    std::string name;

private:
    int mWidth;
    int mHeight;
    OSMesaContext mContext = nullptr;
    std::vector<uint16_t> mPixels;
};

} // namespace bench
#endif
