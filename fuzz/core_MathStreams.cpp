// Feeds arbitrary bytes to the text and binary readers of the math types.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/BoundingBox.h"
#include "core/Matrix3.h"
#include "core/Quat.h"
#include "core/Transform.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes);
        Vector2 v2(0, 0);
        Vector3 v3(0, 0, 0);
        Quat q;
        Matrix3 m;
        // Read until the input is used up; every reader takes at least one
        // character per pass or leaves the stream at its end.
        for (int i = 0; i < 64 && in.good(); ++i)
            in >> v2 >> v3 >> q >> m;
        std::ostringstream out;
        out << v2 << v3 << q << m;
    }
    {
        std::istringstream in(bytes);
        BoundingBox box;
        Transform t;
        Matrix3 m;
        Quat q;
        Vector3 v(0, 0, 0);
        while (in)
        {
            ReadBoundingBox(in, box);
            ReadTransform(in, t);
            ReadMatrix3Binary(in, m);
            ReadQuat(in, q);
            ReadVector3(in, v);
        }
    }
    return 0;
}
